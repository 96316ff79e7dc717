/*
 * Checks how a whole query becomes a period or a date, seen from the fixture's fixed moment.
 * periods_data() pairs each query with two expected texts, one for summaryPeriod() and one for
 * dateOnlyPeriod(), because the two accept different wordings. periods() turns both results into
 * text with periodText() and compares them. queryDates() covers single dates and the week in which
 * the clocks change.
 */
#include "tests/capture/rules/CaptureFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// "-" for none, as in civil(), so one string comparison covers both presence and bounds. The end
// is exclusive: a single day runs from its 00:00 to the next 00:00.
QString periodText(const std::optional<Period> &period)
{
    return period ? civil(period->start) + u" / "_s + civil(period->end) : u"-"_s;
}

} // namespace

class DateQueriesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void periods_data();
    void periods();
    void queryDates();
};

void DateQueriesTest::periods_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("dateOnly");

    const QString thursday = u"2025-03-13 00:00 / 2025-03-14 00:00"_s;
    const QString thisWeek = u"2025-03-10 00:00 / 2025-03-17 00:00"_s;
    const QString nextWeek = u"2025-03-17 00:00 / 2025-03-24 00:00"_s;
    const QString today = u"2025-03-12 00:00 / 2025-03-13 00:00"_s;
    const auto row = [](const QString &query, const QString &summary, const QString &dateOnly) {
        QTest::newRow(query.toUtf8().constData()) << query << summary << dateOnly;
    };
    row(u"что завтра"_s, thursday, thursday);
    // The week runs from Monday the 10th to Monday the 17th, so it includes days already past.
    row(u"мои планы на неделю"_s, thisWeek, u"-"_s);
    row(u"schedule next week"_s, nextWeek, nextWeek);
    row(u"купить хлеб"_s, u"-"_s, u"-"_s);
    row(u"  Tomorrow "_s, thursday, thursday);
    // This row and the next differ only in the first word, yet this one gives no period and the
    // other gives one from dateOnlyPeriod() alone.
    row(u"встреча завтра"_s, u"-"_s, u"-"_s);
    row(u"позвонить завтра"_s, u"-"_s, thursday);
    // Accepted as a summary query, but "my week" is not read as a week, so the period is today
    // alone.
    row(u"my week"_s, today, u"-"_s);
    row(u"agenda nächste woche"_s, today, u"-"_s);
    row(u"расписание на следующей неделе"_s, nextWeek, nextWeek);
    row(u"in 3 days"_s, u"2025-03-15 00:00 / 2025-03-16 00:00"_s, u"2025-03-15 00:00 / 2025-03-16 00:00"_s);
    row(u"пятница"_s, u"2025-03-14 00:00 / 2025-03-15 00:00"_s, u"2025-03-14 00:00 / 2025-03-15 00:00"_s);
    row(u"agenda 28 марта"_s, u"2025-03-28 00:00 / 2025-03-29 00:00"_s, u"2025-03-28 00:00 / 2025-03-29 00:00"_s);
    row(u""_s, u"-"_s, u"-"_s);
}

void DateQueriesTest::periods()
{
    QFETCH(QString, query);
    QFETCH(QString, summary);
    QFETCH(QString, dateOnly);
    const CaptureParser parser;
    // The moment is passed in, so the expected dates hold on whatever day the test runs.
    QCOMPARE(periodText(parser.summaryPeriod(query, captureNow())), summary);
    QCOMPARE(periodText(parser.dateOnlyPeriod(query, captureNow())), dateOnly);
}

void DateQueriesTest::queryDates()
{
    const CaptureParser parser;
    QCOMPARE(civil(parser.queryDate(u"через 2 дня", captureNow())), u"2025-03-14 14:20"_s);
    // Without a date in the text the answer is the given moment itself, so only containsDate()
    // tells "no date" from "now".
    QCOMPARE(civil(parser.queryDate(u"ничего", captureNow())), u"2025-03-12 14:20"_s);
    QVERIFY(parser.containsDate(u"next week", captureNow()));
    QVERIFY(!parser.containsDate(u"купить хлеб", captureNow()));
    const Date beforeSpring = at(2025, 3, 26, 12);
    const std::optional<Period> week = parser.summaryPeriod(u"what's my week", beforeSpring);
    QCOMPARE(periodText(week), u"2025-03-26 00:00 / 2025-03-27 00:00"_s);
    // The week of the change to summer time is 7 calendar days, one hour short.
    const std::optional<Period> springWeek = parser.summaryPeriod(u"agenda this week", beforeSpring);
    QCOMPARE(periodText(springWeek), u"2025-03-24 00:00 / 2025-03-31 00:00"_s);
    // 7 * 86400 - 3600 is 601200 seconds. Adding a full 604800 seconds to the start would end at
    // 01:00 on the 31st, so the end has to be found by calendar days.
    QCOMPARE(springWeek->end.secondsSince(springWeek->start), 7 * 86400.0 - 3600);
}

TALVOR_TEST_MAIN(DateQueriesTest)
#include "tst_datequeries.moc"
