/*
 * Checks how Localization picks a language, resolves texts and formats, names its locale, and
 * stores and announces a choice. Most tests build a Fixture, whose instance works on a temporary
 * defaults file, a recording diagnostics object, small sample tables and a preferred-language list
 * the test can change while the instance lives. The byte-count tests instead go through the shared
 * instance, because byteCountText is given no language. Three things outlive a single call and
 * have to be put back by the test that changes them: the shared instance's language, the LC_ALL
 * variable and the installed text resolver.
 */
#include "core/ByteCountText.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "localization/Localization.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace talvor;
using namespace Qt::StringLiterals;

using Language = Localization::Language;

namespace {

using test::RecordingDiagnostics;

// Counts the recorded successful settings changes. The total grows over a test, so callers compare
// it with a running number: 1 after the first choice, 2 after the second, 3 after the third.
int settingsChanges(const RecordingDiagnostics &diagnostics)
{
    return int(diagnostics.calls.count(u"feature settings/settings_change/success"_s));
}

// The gaps in these rows are part of the tests: a language without a cell must fall back to
// English, so filling one in changes what several data rows below expect.
Localization::TranslationTables sampleTables()
{
    Localization::TranslationTables tables;
    // "Save" has no Japanese cell and "System" has German alone. Russian appears nowhere, since
    // callers pass the Russian text themselves.
    tables.texts = {
        {u"Save"_s, {{Language::Chinese, u"保存"_s}, {Language::German, u"Sichern"_s}, {Language::Spanish, u"Guardar"_s}}},
        {u"System"_s, {{Language::German, u"Systemsprache"_s}}},
    };
    // The German "%d von %@" takes the number first while the English takes the string first. The
    // Spanish cell keeps the English order, so the two languages show the refused and the accepted
    // case of the same key.
    tables.formats = {
        {u"Hello, %@!"_s, {{Language::Chinese, u"%@，你好！"_s}, {Language::German, u"Hallo, %@!"_s}}},
        {u"%.1f h"_s, {{Language::German, u"%.1f Std."_s}}},
        {u"%@ of %d"_s, {{Language::German, u"%d von %@"_s}, {Language::Spanish, u"%@ de %d"_s}}},
    };
    // Stands in for messages whose middle varies and which therefore cannot be keys of the text
    // table. It answers for Spanish alone; std::nullopt means no translation, and the caller then
    // shows the English.
    tables.translatePatternMessage = [](const QString &english, Language language) -> std::optional<QString> {
        const QString start = u"Recording stopped: "_s;
        const QString end = u" The audio was kept for recovery."_s;
        if (language != Language::Spanish || !english.startsWith(start) || !english.endsWith(end))
            return std::nullopt;
        // Cuts out what lies between the fixed start and end. For "Recording stopped: the
        // microphone was disconnected. The audio was kept for recovery." that is 84 - 19 - 33 = 32
        // characters from position 19: "the microphone was disconnected."
        const QString middle = english.mid(start.size(), english.size() - start.size() - end.size());
        return u"Grabación detenida: "_s + middle + u" El audio se conservó para recuperarlo."_s;
    };
    return tables;
}

// Member order matters: defaults takes its path from root, so root must be constructed first.
// Destruction runs in reverse, so the directory is removed after the object that uses a file in
// it.
struct Fixture {
    QTemporaryDir root;
    UserDefaults defaults{root.filePath(u"defaults.json"_s)};
    RecordingDiagnostics diagnostics;
    QStringList preferred{u"en-US"_s};

    // The lambda captures the fixture and returns its current list, so a test can assign preferred
    // later and the instance sees it. The fixture must therefore outlive the instance, which holds
    // in the tests because they declare it first. Calling make() again gives a second instance
    // over the same defaults, as a restart would.
    std::unique_ptr<Localization> make()
    {
        return std::make_unique<Localization>(defaults, diagnostics, sampleTables(), [this] { return preferred; });
    }
};

} // namespace

// Qt Test runs a slot once for each row that the slot with the same name plus "_data" adds. Column
// names and types there must match the QFETCH and QTEST calls in the slot.
class LocalizationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void systemChoiceFollowsFirstPreferredLanguage_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<Language>("effective");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("save");

        // The region of the preferred tag does not reach localeIdentifier: de-CH selects German,
        // and the identifier is German's own de_DE.
        QTest::newRow("de-CH") << QStringList{u"de-CH"_s, u"en"_s} << Language::German << u"de_DE"_s << u"Sichern"_s;
        // Portuguese is not offered, and the German in second place is not tried: the result is
        // English.
        QTest::newRow("pt-BR") << QStringList{u"pt-BR"_s, u"de"_s} << Language::English << u"en_US"_s << u"Save"_s;
        // Script and region are passed over when the language is matched, so a Traditional Chinese
        // tag still gives Chinese with zh_CN.
        QTest::newRow("zh-Hant-TW") << QStringList{u"zh-Hant-TW"_s} << Language::Chinese << u"zh_CN"_s << u"保存"_s;
        // The tag is matched whatever its case. The expected text comes from the Russian argument,
        // not from a table.
        QTest::newRow("RU") << QStringList{u"RU"_s} << Language::Russian << u"ru_RU"_s << u"Сохранить"_s;
        // The language is Japanese although the text is English, because the sample row for "Save"
        // has no Japanese cell. Choosing a language and finding a text are separate steps.
        QTest::newRow("ja-JP") << QStringList{u"ja-JP"_s} << Language::Japanese << u"ja_JP"_s << u"Save"_s;
        QTest::newRow("es-419") << QStringList{u"es-419"_s} << Language::Spanish << u"es_ES"_s << u"Guardar"_s;
        QTest::newRow("only the first counts") << QStringList{u"fr-FR"_s, u"ru-RU"_s} << Language::English
                                               << u"en_US"_s << u"Save"_s;
        QTest::newRow("none") << QStringList{} << Language::English << u"en_US"_s << u"Save"_s;
    }

    void systemChoiceFollowsFirstPreferredLanguage()
    {
        QFETCH(QStringList, preferred);
        Fixture fixture;
        fixture.preferred = preferred;
        const auto localization = fixture.make();

        // Nothing is stored in the new defaults file, so the choice stays System and
        // effectiveLanguage() has to work it out from the preferred list.
        QCOMPARE(localization->language(), Language::System);
        QTEST(localization->effectiveLanguage(), "effective");
        QTEST(localization->localeIdentifier(), "locale");
        QTEST(localization->localizedText(u"Сохранить"_s, u"Save"_s), "save");
    }

    // Dates and numbers follow the language in the formats of the user's region: English in
    // the United Kingdom writes 13:00, while a region the language has no formats for keeps the
    // language's own.
    void theLocaleIsTheLanguageInTheRegion_data()
    {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("locale");
        QTest::newRow("English in the UK") << Language::English << u"en_GB.UTF-8"_s << u"en_GB"_s;
        QTest::newRow("English in Germany") << Language::English << u"de_DE.UTF-8"_s << u"en_DE"_s;
        QTest::newRow("German in Switzerland") << Language::German << u"de_CH.UTF-8"_s << u"de_CH"_s;
        // There are no Russian formats for the United Kingdom, so the language keeps its own
        // region.
        QTest::newRow("Russian in the UK") << Language::Russian << u"en_GB.UTF-8"_s << u"ru_RU"_s;
        // Taiwan's Chinese formats go with Traditional script, while this interface is in
        // Simplified, so the region is not taken over.
        QTest::newRow("Chinese in Taiwan keeps its script") << Language::Chinese << u"zh_TW.UTF-8"_s << u"zh_CN"_s;
        // The C locale names no region that could be combined with English.
        QTest::newRow("C") << Language::English << u"C.UTF-8"_s << u"en_US"_s;
    }

    void theLocaleIsTheLanguageInTheRegion()
    {
        QFETCH(Language, language);
        QFETCH(QString, region);
        const QByteArray before = qgetenv("LC_ALL");
        // Set before the fixture and the instance exist, so that whatever they read from the
        // environment already sees the row's region.
        qputenv("LC_ALL", region.toLatin1());
        Fixture fixture;
        const auto localization = fixture.make();
        localization->setLanguage(language);
        const QString name = localization->locale().name();
        // Restored before the comparison: QTEST returns from the slot when it fails, and a restore
        // placed after it would be skipped, leaving the row's region to later tests.
        qputenv("LC_ALL", before);
        QTEST(name, "locale");
    }

    // Byte counts take each language's plural, "0" for nothing, and decimal units.
    void byteCountsFollowTheLanguage_data()
    {
        QTest::addColumn<Language>("language");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("en 0") << Language::English << qint64(0) << u"0 bytes"_s;
        QTest::newRow("en 1") << Language::English << qint64(1) << u"1 byte"_s;
        QTest::newRow("en 83") << Language::English << qint64(83) << u"83 bytes"_s;
        QTest::newRow("en 1.5 KB") << Language::English << qint64(1'500) << u"1.5 KB"_s;
        // 999,960 bytes are 999.96 KB, which would round to "1000.0 KB" with one decimal. The unit
        // has to be chosen with rounding in mind, giving "1.0 MB".
        QTest::newRow("en 999.96 KB") << Language::English << qint64(999'960) << u"1.0 MB"_s;
        QTest::newRow("en 4.7 GB") << Language::English << qint64(4'700'000'000) << u"4.7 GB"_s;
        QTest::newRow("ru 0") << Language::Russian << qint64(0) << u"0 байт"_s;
        QTest::newRow("ru 1") << Language::Russian << qint64(1) << u"1 байт"_s;
        // Russian picks the form by the last digits: 83 ends in 3 and takes "байта", while 12
        // below takes "байт" although it ends in 2, because 11 to 14 are an exception.
        QTest::newRow("ru 83") << Language::Russian << qint64(83) << u"83 байта"_s;
        QTest::newRow("ru 12") << Language::Russian << qint64(12) << u"12 байт"_s;
        QTest::newRow("ru 25") << Language::Russian << qint64(25) << u"25 байт"_s;
        QTest::newRow("ru 1,5 КБ") << Language::Russian << qint64(1'500) << u"1,5 КБ"_s;
    }

    void byteCountsFollowTheLanguage()
    {
        QFETCH(Language, language);
        QFETCH(qint64, bytes);
        // byteCountText takes no Localization, so the language has to be set on the shared
        // instance. It goes back to System before QTEST, which leaves the slot on a failure and
        // would otherwise let one row's language leak into the next tests.
        Localization::shared().setLanguage(language);
        const QString text = byteCountText(bytes);
        Localization::shared().setLanguage(Language::System);
        QTEST(text, "text");
    }

    // Memory counts in binary units, whole figures without a decimal.
    void memorySizesCountInBinaryUnits_data()
    {
        QTest::addColumn<Language>("language");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The conversion to qint64 comes before the shift, since 16 << 30 does not fit a 32-bit
        // int. The value is 16 × 2^30 bytes.
        QTest::newRow("en 16 GB") << Language::English << (qint64(16) << 30) << u"16 GB"_s;
        // 3 × 2^29 is 1.5 × 2^30, so here the decimal is kept.
        QTest::newRow("en 1.5 GB") << Language::English << (qint64(3) << 29) << u"1.5 GB"_s;
        // One thousand is still below the binary step of 1024, so the count stays in bytes; the
        // next row is the first value that changes unit.
        QTest::newRow("en 1000 bytes") << Language::English << qint64(1000) << u"1000 bytes"_s;
        QTest::newRow("en 1 KB") << Language::English << qint64(1024) << u"1 KB"_s;
        QTest::newRow("ru 4 ГБ") << Language::Russian << (qint64(4) << 30) << u"4 ГБ"_s;
    }

    void memorySizesCountInBinaryUnits()
    {
        QFETCH(Language, language);
        QFETCH(qint64, bytes);
        Localization::shared().setLanguage(language);
        const QString text = byteCountText(bytes, ByteCountStyle::Memory);
        Localization::shared().setLanguage(Language::System);
        QTEST(text, "text");
    }

    // Uses one instance throughout: a list cached at construction or at the first call would still
    // answer English after the change to de-AT.
    void preferredLanguagesAreReadAtEveryCall()
    {
        Fixture fixture;
        const auto localization = fixture.make();
        QCOMPARE(localization->effectiveLanguage(), Language::English);
        fixture.preferred = {u"de-AT"_s};
        QCOMPARE(localization->effectiveLanguage(), Language::German);
    }

    void storedChoiceIsReadExactly_data()
    {
        QTest::addColumn<std::optional<DefaultsValue>>("stored");
        QTest::addColumn<Language>("language");

        QTest::newRow("absent") << std::optional<DefaultsValue>() << Language::System;
        QTest::newRow("russian") << std::optional<DefaultsValue>(u"russian"_s) << Language::Russian;
        QTest::newRow("german") << std::optional<DefaultsValue>(u"german"_s) << Language::German;
        QTest::newRow("system") << std::optional<DefaultsValue>(u"system"_s) << Language::System;
        // The stored names are lower case and compared as they are, so "German" is not recognised
        // and counts as System.
        QTest::newRow("capitals") << std::optional<DefaultsValue>(u"German"_s) << Language::System;
        QTest::newRow("not offered") << std::optional<DefaultsValue>(u"portuguese"_s) << Language::System;
        // A value of another type must lead to System too, not to the language at that position in
        // the enumeration.
        QTest::newRow("not a string") << std::optional<DefaultsValue>(2) << Language::System;
    }

    void storedChoiceIsReadExactly()
    {
        QFETCH(std::optional<DefaultsValue>, stored);
        Fixture fixture;
        // The "absent" row writes nothing, so the key is truly missing instead of holding an empty
        // value. The other rows write before make(), so the instance finds the value when it is
        // built.
        if (stored)
            QVERIFY(fixture.defaults.set(u"appLanguage"_s, *stored).hasValue());
        QTEST(fixture.make()->language(), "language");
    }

    void textsResolveThroughTables_data()
    {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("ru");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("expected");

        const QString stopped = u"Recording stopped: the microphone was disconnected. The audio was kept for recovery."_s;
        // For Russian the first argument is returned as it is, even though the English text has a
        // row.
        QTest::newRow("russian ignores tables") << Language::Russian << u"Сохранить"_s << u"Save"_s << u"Сохранить"_s;
        QTest::newRow("english") << Language::English << u"Сохранить"_s << u"Save"_s << u"Save"_s;
        QTest::newRow("german from table") << Language::German << u"Сохранить"_s << u"Save"_s << u"Sichern"_s;
        QTest::newRow("row without the language") << Language::Japanese << u"Сохранить"_s << u"Save"_s << u"Save"_s;
        // The key is the exact English text: "save" does not find the row of "Save" and comes back
        // unchanged.
        QTest::newRow("key is case-sensitive") << Language::German << u"сохранить"_s << u"save"_s << u"save"_s;
        QTest::newRow("missing text stays english") << Language::Spanish << u"Отмена"_s << u"Cancel"_s << u"Cancel"_s;
        // The whole sentence is no key of the text table, so it goes on to
        // translatePatternMessage, which keeps the English middle between the Spanish ends. In the
        // German row below the function returns std::nullopt and the sentence stays English as a
        // whole.
        QTest::newRow("composite message") << Language::Spanish << u"Запись остановлена"_s << stopped
                                           << u"Grabación detenida: the microphone was disconnected. El audio se "
                                              "conservó para recuperarlo."_s;
        QTest::newRow("composite message, other language") << Language::German << u"Запись остановлена"_s << stopped
                                                            << stopped;
    }

    void textsResolveThroughTables()
    {
        QFETCH(Language, language);
        QFETCH(QString, ru);
        QFETCH(QString, en);
        Fixture fixture;
        const auto localization = fixture.make();
        localization->setLanguage(language);
        QTEST(localization->localizedText(ru, en), "expected");
    }

    void formatsUseTheLanguagesLocale_data()
    {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("ru");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QList<FormatArgument>>("arguments");
        QTest::addColumn<QString>("expected");

        const QList<FormatArgument> oneAndAHalf{1.5};
        const QList<FormatArgument> name{u"Ana"_s};
        // "%.1f" has no row, so the English form is used, yet the number is still written with the
        // German comma. Words and number format are chosen independently.
        QTest::newRow("german decimal") << Language::German << u"%.1f ч"_s << u"%.1f"_s << oneAndAHalf << u"1,5"_s;
        QTest::newRow("english decimal") << Language::English << u"%.1f ч"_s << u"%.1f"_s << oneAndAHalf << u"1.5"_s;
        QTest::newRow("russian form") << Language::Russian << u"%.1f ч"_s << u"%.1f h"_s << oneAndAHalf << u"1,5 ч"_s;
        QTest::newRow("german table") << Language::German << u"%.1f ч"_s << u"%.1f h"_s << oneAndAHalf
                                      << u"1,5 Std."_s;
        QTest::newRow("chinese table") << Language::Chinese << u"Привет, %@!"_s << u"Hello, %@!"_s << name
                                       << u"Ana，你好！"_s;
        // A translation that takes its arguments otherwise would show them wrongly: English stands.
        QTest::newRow("german arguments swapped") << Language::German << u"%@ из %d"_s << u"%@ of %d"_s
                                                  << QList<FormatArgument>{u"Ana"_s, qint64(3)} << u"Ana of 3"_s;
        QTest::newRow("spanish same arguments") << Language::Spanish << u"%@ из %d"_s << u"%@ of %d"_s
                                                << QList<FormatArgument>{u"Ana"_s, qint64(3)} << u"Ana de 3"_s;
        // The same split with a word in the format: "h" stays English for want of a Spanish cell,
        // and 1.5 becomes "1,5" by the Spanish locale.
        QTest::newRow("spanish without entry") << Language::Spanish << u"%.1f ч"_s << u"%.1f h"_s << oneAndAHalf
                                               << u"1,5 h"_s;
    }

    void formatsUseTheLanguagesLocale()
    {
        QFETCH(Language, language);
        QFETCH(QString, ru);
        QFETCH(QString, en);
        QFETCH(QList<FormatArgument>, arguments);
        Fixture fixture;
        const auto localization = fixture.make();
        localization->setLanguage(language);
        QTEST(localization->localizedFormat(ru, en, arguments), "expected");
    }

    // Views read dates in the interface's locale through the installed resolver: it follows
    // every change of the language, and English (United States) stands without a resolver.
    void localizedLocaleFollowsTheInstalledResolver()
    {
        Fixture fixture;
        const auto localization = fixture.make();
        // Starts from a known state, since the resolver is global and does not belong to this
        // fixture.
        installTextResolver(nullptr);
        QCOMPARE(localizedLocale().name(), u"en_US"_s);

        // Passes a plain pointer while the unique_ptr keeps ownership. The resolver must be taken
        // out again before localization is destroyed at the end of the slot, which the last
        // installTextResolver(nullptr) does.
        installTextResolver(localization.get());
        localization->setLanguage(Language::Russian);
        QCOMPARE(localizedLocale().name(), u"ru_RU"_s);
        localization->setLanguage(Language::German);
        QCOMPARE(localizedLocale().name(), u"de_DE"_s);
        // The new list shows once System is chosen again; until then the explicit German choice
        // decides.
        fixture.preferred = {u"ja-JP"_s};
        localization->setLanguage(Language::System);
        QCOMPARE(localizedLocale().name(), u"ja_JP"_s);

        installTextResolver(nullptr);
        QCOMPARE(localizedLocale().name(), u"en_US"_s);
    }

    // Separates three effects of setLanguage: the write and the diagnostics record happen at each
    // call here, whereas languageChanged is emitted only when the choice differs from the current
    // one.
    void choosingALanguageWritesAndRecordsEveryTime()
    {
        Fixture fixture;
        const auto localization = fixture.make();
        QSignalSpy changed(localization.get(), &Localization::languageChanged);

        localization->setLanguage(Language::German);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(fixture.defaults.string(u"appLanguage"_s), std::optional(u"german"_s));
        QCOMPARE(settingsChanges(fixture.diagnostics), 0); // recorded after the setter returns
        // QTRY_COMPARE runs the event loop until the count arrives, which the deferred record
        // needs. The plain comparison with 0 has to come before it.
        QTRY_COMPARE(settingsChanges(fixture.diagnostics), 1);

        // Removing the key makes the next write visible: choosing German again must restore
        // "german" although the signal count stays at 1.
        QVERIFY(fixture.defaults.remove(u"appLanguage"_s).hasValue());
        localization->setLanguage(Language::German);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(fixture.defaults.string(u"appLanguage"_s), std::optional(u"german"_s));
        QTRY_COMPARE(settingsChanges(fixture.diagnostics), 2);

        // System is stored as the word "system"; the key is not removed.
        localization->setLanguage(Language::System);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(fixture.defaults.string(u"appLanguage"_s), std::optional(u"system"_s));
        QTRY_COMPARE(settingsChanges(fixture.diagnostics), 3);

        QCOMPARE(fixture.make()->language(), Language::System);
    }

    // Starts without tables and with Japanese preferred, so texts and formats fall back to
    // English. Tables given later through setTranslationTables must work on the same instance,
    // without building a new one.
    void emptyTablesLeaveTranslatedLanguagesInEnglish()
    {
        QTemporaryDir root;
        UserDefaults defaults(root.filePath(u"defaults.json"_s));
        DiagnosticsCenter diagnostics;
        Localization localization(defaults, diagnostics, {}, [] { return QStringList{u"ja"_s}; });
        QCOMPARE(localization.localizedText(u"Сохранить"_s, u"Save"_s), u"Save"_s);
        QCOMPARE(localization.localizedFormat(u"%.1f"_s, u"%.1f"_s, {1.5}), u"1.5"_s);

        localization.setTranslationTables(sampleTables());
        localization.setLanguage(Language::Chinese);
        QCOMPARE(localization.localizedText(u"Сохранить"_s, u"Save"_s), u"保存"_s);
    }

    void pickerTitles()
    {
        Fixture fixture;
        const auto localization = fixture.make();
        // System plus English, Russian, Chinese, Japanese, Spanish and German.
        QCOMPARE(Localization::allLanguages().size(), 7);
        QCOMPARE(Localization::allLanguages().first(), Language::System);

        localization->setLanguage(Language::Russian);
        // The title of System follows the interface language, while a language's title is its own
        // name: Chinese stays "中文" under Russian. The German title comes from the "System" row of
        // the sample texts.
        QCOMPARE(localization->title(Language::System), u"Системный"_s);
        QCOMPARE(localization->title(Language::Chinese), u"中文"_s);
        localization->setLanguage(Language::German);
        QCOMPARE(localization->title(Language::System), u"Systemsprache"_s);
        QCOMPARE(localization->title(Language::Russian), u"Русский"_s);
        QCOMPARE(localization->title(Language::Spanish), u"Español"_s);
    }

    void mergingKeepsTheEarlierRowWhole()
    {
        const Localization::TranslationTable first{
            {u"Done"_s, {{Language::German, u"Fertig"_s}}},
        };
        const Localization::TranslationTable second{
            {u"Done"_s, {{Language::German, u"Erledigt"_s}, {Language::Spanish, u"Hecho"_s}}},
            {u"Open"_s, {{Language::Spanish, u"Abrir"_s}}},
        };
        // Rows are not merged cell by cell. The first "Done" row wins with its single German cell,
        // and the Spanish "Hecho" of the later one is dropped; "Open" exists only in the second
        // table and is taken over.
        const auto merged = Localization::mergeSubTables({first, second});
        QCOMPARE(merged.size(), 2);
        QCOMPARE(merged.value(u"Done"_s), first.value(u"Done"_s));
        QCOMPARE(merged.value(u"Open"_s), second.value(u"Open"_s));
    }
};

// The include that follows brings in the moc output, needed because a Q_OBJECT class is declared
// in a .cpp file.
TALVOR_TEST_MAIN(LocalizationTest)
#include "tst_localization.moc"
