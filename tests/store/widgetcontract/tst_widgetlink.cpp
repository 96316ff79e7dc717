/*
 * Checks the links that WidgetLink builds: where their scheme comes from, their exact encoded
 * text, and that an item identifier full of reserved characters comes back unchanged when the link
 * is parsed. A slot whose name ends in `_data` fills a table, and Qt Test runs the slot of the
 * same name once for each row of it.
 */
#include "store/widgetcontract/WidgetLink.h"
#include "tests/support/TestMain.h"

#include <QJsonObject>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using talvor::BundleInfo;
using talvor::Date;
using talvor::WidgetLink;
using talvor::WidgetTask;

class TestWidgetLink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void schemeComesFromTheBundle_data()
    {
        QTest::addColumn<QJsonObject>("dictionary");
        QTest::addColumn<QString>("scheme");

        QTest::newRow("set") << QJsonObject{{u"TalvorWidgetURLScheme"_s, u"talvor-dev"_s}} << u"talvor-dev"_s;
        QTest::newRow("missing") << QJsonObject() << u"talvor"_s;
        // A value of the wrong JSON type counts as no value, so the scheme falls back just as for
        // a missing key.
        QTest::newRow("not a string") << QJsonObject{{u"TalvorWidgetURLScheme"_s, true}} << u"talvor"_s;
    }

    void schemeComesFromTheBundle()
    {
        QFETCH(QJsonObject, dictionary);
        QFETCH(QString, scheme);
        QCOMPARE(WidgetLink::urlScheme(BundleInfo(dictionary)), scheme);
    }

    void theCompiledBundleHasItsScheme()
    {
        QCOMPARE(WidgetLink::urlScheme(), u"talvor"_s);
    }

    void linksAreWrittenAsTheProgramReadsThem()
    {
        QCOMPARE(WidgetLink::newTask(u"talvor"_s).toString(QUrl::FullyEncoded), u"talvor://new-task"_s);
        // The date goes in as seconds with a fraction even when whole, so 1741944600 is written
        // `1741944600.0`.
        QCOMPARE(WidgetLink::calendar(u"talvor"_s, Date::fromUnixSeconds(1'741'944'600)).toString(QUrl::FullyEncoded),
                 u"talvor://calendar?date=1741944600.0"_s);

        WidgetTask reminder;
        reminder.isReminder = true;
        reminder.itemIdentifier = u"x-apple-reminder://A1"_s;
        QCOMPARE(WidgetLink::item(u"talvor"_s, reminder).toString(QUrl::FullyEncoded),
                 u"talvor://item?id=x-apple-reminder://A1&kind=reminder"_s);
        // A default row is an event without an identifier. The link still carries the `id` key,
        // with neither `=` nor a value.
        WidgetTask event;
        QCOMPARE(WidgetLink::item(u"talvor"_s, event).toString(QUrl::FullyEncoded),
                 u"talvor://item?id&kind=event"_s);
    }

    void itemIdentifiersSurviveTheLink()
    {
        WidgetTask row;
        // Unescaped, `&` and `=` would split the query and `#` would end it, and the identifier
        // would come back cut short.
        row.itemIdentifier = u"a&b=c#d+e%f g/h?é"_s;
        // The written text is parsed anew, since that is what a receiver of the link gets.
        const QUrl link(WidgetLink::item(u"talvor"_s, row).toString(QUrl::FullyEncoded));
        const QUrlQuery query(link);
        QCOMPARE(query.queryItemValue(u"id"_s, QUrl::FullyDecoded), *row.itemIdentifier);
        QCOMPARE(query.queryItemValue(u"kind"_s), u"event"_s);
        QCOMPARE(link.host(), u"item"_s);
    }

    void decimalsAlwaysHaveAFraction_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");

        QTest::newRow("whole") << 1741944600.0 << u"1741944600.0"_s;
        QTest::newRow("half") << 1741944600.5 << u"1741944600.5"_s;
        QTest::newRow("shortest digits") << 1741944600.123 << u"1741944600.123"_s;
        QTest::newRow("zero") << 0.0 << u"0.0"_s;
        QTest::newRow("before 1970") << -86400.25 << u"-86400.25"_s;
    }

    void decimalsAlwaysHaveAFraction()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(WidgetLink::decimalWithFraction(value), text);
        // The text must also parse back to the very same double, so shortening may not cost
        // precision.
        QCOMPARE(text.toDouble(), value);
    }
};

TALVOR_TEST_MAIN(TestWidgetLink)
#include "tst_widgetlink.moc"
