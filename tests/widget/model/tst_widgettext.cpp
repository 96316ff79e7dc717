/*
 * Checks the widget's text table from two sides: which language a language code selects, and
 * whether each key has a text of its own in each supported language. Data rows drive the first
 * check. The second takes raw key names through key() and then text().
 */
#include "tests/support/TestMain.h"
#include "widget/model/WidgetText.h"

using namespace Qt::StringLiterals;
using talvor::WidgetText;
using Key = WidgetText::Key;

class TestWidgetText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theLanguageIsTheFirstTwoCharacters_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("today");

        QTest::newRow("ru_RU") << u"ru_RU"_s << u"Сегодня"_s;
        QTest::newRow("en_US") << u"en_US"_s << u"Today"_s;
        QTest::newRow("ja_JP") << u"ja_JP"_s << u"今日"_s;
        QTest::newRow("zh-Hans_CN") << u"zh-Hans_CN"_s << u"今天"_s;
        QTest::newRow("de_CH") << u"de_CH"_s << u"Heute"_s;
        QTest::newRow("es") << u"es"_s << u"Hoy"_s;
        // Codes with fewer than two characters cannot name a language and fall back to English.
        QTest::newRow("empty") << QString() << u"Today"_s;
        QTest::newRow("one letter") << u"d"_s << u"Today"_s;
        QTest::newRow("upper case") << u"EN_us"_s << u"Today"_s;
        // German shows that case counts. The row above cannot, because English is also the
        // fallback.
        QTest::newRow("upper-case German") << u"DE_de"_s << u"Today"_s;
        QTest::newRow("fr_FR") << u"fr_FR"_s << u"Today"_s;
    }

    void theLanguageIsTheFirstTwoCharacters()
    {
        QFETCH(QString, language);
        QFETCH(QString, today);
        QCOMPARE(WidgetText::text(Key::Today, language), today);
    }

    void everyKeyHasATextInEveryLanguage()
    {
        const QStringList raw{u"today"_s, u"tasks"_s, u"add"_s,     u"empty"_s, u"open"_s,
                              u"access"_s, u"stale"_s, u"pending"_s, u"retry"_s};
        for (const QString &language : {u"en"_s, u"ru"_s, u"de"_s, u"es"_s, u"ja"_s, u"zh"_s}) {
            // A set drops repeats, so its size equals the number of names only when no two keys
            // share a text.
            QSet<QString> texts;
            for (const QString &name : raw) {
                const std::optional<Key> key = WidgetText::key(name);
                QVERIFY2(key, qPrintable(name));
                texts.insert(WidgetText::text(*key, language));
            }
            QVERIFY(!texts.contains(QString()));
            QCOMPARE(texts.size(), raw.size());
        }
        // Key names are case-sensitive: "today" is a key above, "Today" is not.
        QCOMPARE(WidgetText::key(u"Today"_s), std::nullopt);
        QCOMPARE(WidgetText::key(u"later"_s), std::nullopt);
        QCOMPARE(WidgetText::text(Key::Pending, u"zh_CN"_s), u"正在保存\u2026"_s);
        QCOMPARE(WidgetText::text(Key::Retry, u"de_DE"_s), u"Abschließen erneut versuchen"_s);
    }
};

TALVOR_TEST_MAIN(TestWidgetText)
#include "tst_widgettext.moc"
