/*
 * Checks the translation tables that ship with the program, the parser that reads such tables from
 * tab-separated text, and the rebuilding of messages with a variable middle. Parser tests pass
 * small byte strings to TranslationSubTable::parse and look at two results: the rows it accepted
 * and the problems it listed. Pattern tests call translatePatternMessage directly, with the
 * shipped texts or with a table built on the spot. The last test joins these parts in a
 * Localization instance switched to the built-in tables.
 */
#include "localization/BuiltInTranslations.h"
#include "localization/Localization.h"
#include "localization/PatternMessages.h"
#include "localization/TranslationSubTable.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>

using namespace talvor;
using namespace Qt::StringLiterals;

using Language = Localization::Language;
using Kind = TranslationSubTable::Kind;

class TranslationTablesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The shipped rows are written by hand: any fault fails here instead of reaching a user.
    void theShippedTablesHaveNoFaults()
    {
        // Comes first because it names the faulty rows in its output, while the checks below
        // merely show that something is off.
        QCOMPARE(builtInTranslationProblems(), QStringList());
        const Localization::TranslationTables &tables = builtInTranslationTables();
        // Lower bounds, not exact counts: without them an empty table would pass, as the loop
        // would have no row to look at.
        QVERIFY(tables.texts.size() > 150);
        QVERIFY(tables.formats.size() > 20);
        for (const Localization::TranslationTable *table : {&tables.texts, &tables.formats}) {
            // Four cells are Chinese, Japanese, Spanish and German. English is the key, and
            // Russian is passed in by the caller.
            for (auto row = table->cbegin(); row != table->cend(); ++row)
                QVERIFY2(row->size() == 4, qPrintable(row.key()));
        }
    }

    void rowsAreReadExactly()
    {
        // The double backslashes reach the parser as one, so "\\n" is an escape for it to resolve,
        // while "\t" and "\n" are the real separators of cells and rows. The sample also holds a
        // comment line, one CRLF ending, cells ending in a space, an escaped leading "#" and an
        // empty line.
        const QByteArray data = "# English\tChinese\tJapanese\tSpanish\tGerman\n"
                                "all\\nday\t全\\n天\t終\\n日\ttodo\\nel día\tganz\\ntägig\r\n"
                                "From notes: \t来自笔记：\tメモから: \tDe notas: \tAus Notizen: \n"
                                "\\#1\t第 1\t1 番\tn.º 1\tNr. 1\n"
                                "a\\\\b\ta\\tb\tc\td\te\n"
                                "\n";
        const TranslationSubTable table = TranslationSubTable::parse(u"sample"_s, Kind::Texts, data);
        QCOMPARE(table.problems, QStringList());
        // Six lines give four rows: the "#" heading and the empty line count neither as rows nor
        // as problems.
        QCOMPARE(table.rows.size(), 4);
        QCOMPARE(table.rows.value(u"all\nday"_s).value(Language::Spanish), u"todo\nel día"_s);
        // The last cell of the CRLF line, so a carriage return left in place would show here.
        QCOMPARE(table.rows.value(u"all\nday"_s).value(Language::German), u"ganz\ntägig"_s);
        // The space at the end belongs to the text, because something is appended to it; trimming
        // cells would break both key and value.
        QCOMPARE(table.rows.value(u"From notes: "_s).value(Language::German), u"Aus Notizen: "_s);
        // "\\#1" is a row with the key "#1"; without the escape the line would be read as a
        // comment.
        QCOMPARE(table.rows.value(u"#1"_s).value(Language::Japanese), u"1 番"_s);
        QCOMPARE(table.rows.value(u"a\\b"_s).value(Language::Chinese), u"a\tb"_s);
    }

    void faultsAreNamedAndNeverStopTheProgram_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("spanishOfSave");

        const QByteArray save = "Save\t保存\t保存\tGuardar\tSichern\n";
        // A faulty row is reported and left out entirely, so its Spanish text is missing although
        // that cell was fine. Line numbers start at 1.
        QTest::newRow("four cells") << QByteArray("Save\t保存\t保存\tGuardar\n") << Kind::Texts
                                    << u"sample, line 1: 4 cells instead of 5"_s << QString();
        QTest::newRow("empty cell") << QByteArray("Save\t保存\t\tGuardar\tSichern\n") << Kind::Texts
                                    << u"sample, line 1: an empty cell"_s << QString();
        QTest::newRow("unknown escape") << QByteArray("Save\t保存\t保存\tGuar\\dar\tSichern\n") << Kind::Texts
                                        << u"sample, line 1: an unknown escape"_s << QString();
        QTest::newRow("second row keeps the first") << save + "Save\t存\t存\tSalvar\tSpeichern\n" << Kind::Texts
                                                    << u"sample, line 2: a second row for \"Save\""_s
                                                    << u"Guardar"_s;
        // German alone is named: it takes the number before the string, while the other three
        // cells keep the order "%@", "%d".
        QTest::newRow("format arguments differ")
            << QByteArray("%@ of %d\t%@/%d\t%@/%d\t%@ de %d\t%d von %@\n") << Kind::Formats
            << u"sample, line 1: the german text takes other arguments than \"%@ of %d\""_s << QString();
    }

    void faultsAreNamedAndNeverStopTheProgram()
    {
        QFETCH(QByteArray, data);
        QFETCH(Kind, kind);
        QFETCH(QString, problem);
        QFETCH(QString, spanishOfSave);
        const TranslationSubTable table = TranslationSubTable::parse(u"sample"_s, kind, data);
        // Compares the whole list, so a fault that is reported twice or causes a second message
        // fails as well.
        QCOMPARE(table.problems, QStringList{problem});
        QCOMPARE(table.rows.value(u"Save"_s).value(Language::Spanish), spanishOfSave);
    }

    // A percent sign in a plain text is only text.
    void plainTextsAreNotReadAsFormats()
    {
        // "50% done" contains "% d", which a format reader could take for a conversion.
        // Kind::Texts must keep the argument comparison away from it.
        const TranslationSubTable table = TranslationSubTable::parse(
            u"sample"_s, Kind::Texts, "50% done\t完成 50%\t50% 完了\t50 % hecho\t50 % erledigt\n");
        QCOMPARE(table.problems, QStringList());
        QCOMPARE(table.rows.value(u"50% done"_s).value(Language::German), u"50 % erledigt"_s);
    }

    void patternMessagesKeepTheirMiddle_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("expected");

        const QString stopped = u"Recording stopped: "_s;
        const QString kept = u" The audio was kept for recovery."_s;
        const QString early = u"Recording stopped early: "_s;
        const QString transcribing = u" Transcribing the saved part."_s;
        QTest::newRow("stop, german") << stopped + u"the microphone was unplugged."_s + kept << Language::German
                                      << u"Die Aufnahme wurde gestoppt: the microphone was unplugged. Die Audiodatei "
                                         "wurde zur Wiederherstellung aufbewahrt."_s;
        // Both pieces bring a space, so an empty middle leaves two spaces in the message and two
        // in the result.
        QTest::newRow("nothing between") << stopped + kept << Language::German
                                         << u"Die Aufnahme wurde gestoppt:  Die Audiodatei wurde zur "
                                            "Wiederherstellung aufbewahrt."_s;
        // The message has 51 characters while the start takes 19 and the end 33: both claim the
        // same space. It still counts as a match with an empty middle, and the rebuilt text has
        // both spaces again. A plain subtraction would give a middle of -1 characters.
        QTest::newRow("one shared space") << u"Recording stopped: The audio was kept for recovery."_s
                                          << Language::German
                                          << u"Die Aufnahme wurde gestoppt:  Die Audiodatei wurde zur "
                                             "Wiederherstellung aufbewahrt."_s;
        QTest::newRow("spaces of the middle stay") << stopped + u" 磁盘已满 "_s + kept << Language::Chinese
                                                   << u"录音已停止： 磁盘已满  音频已保留，可用于恢复。"_s;
        // Just the last ending is removed; the earlier one belongs to the middle and stays
        // English.
        QTest::newRow("suffix twice") << stopped + u"x"_s + kept + kept << Language::Spanish
                                      << u"La grabación se detuvo: x The audio was kept for recovery. El audio se ha "
                                         "conservado para recuperarlo."_s;
        QTest::newRow("early, japanese") << early + u"ディスクがいっぱいです。"_s + transcribing << Language::Japanese
                                         << u"録音が途中で停止しました：ディスクがいっぱいです。 保存済みの部分を文字起こししています。"_s;
        // Start and end must come from the same pattern. An empty expectation stands for no
        // translation.
        QTest::newRow("mixed patterns") << stopped + u"x"_s + transcribing << Language::German << QString();
        // Russian, English and System have no cells in the tables, so no pieces can be found for
        // them.
        QTest::newRow("russian") << stopped + u"x"_s + kept << Language::Russian << QString();
        QTest::newRow("english") << stopped + u"x"_s + kept << Language::English << QString();
        QTest::newRow("system") << stopped + u"x"_s + kept << Language::System << QString();
    }

    void patternMessagesKeepTheirMiddle()
    {
        QFETCH(QString, english);
        QFETCH(Language, language);
        QFETCH(QString, expected);
        // value_or turns std::nullopt into an empty string so that one column can describe both
        // outcomes.
        QCOMPARE(translatePatternMessage(builtInTranslationTables().texts, english, language).value_or(QString()),
                 expected);
    }

    // The pieces come from the text table: with one of them missing the message stays as it is.
    void aPatternWithoutItsPieceIsNotRebuilt()
    {
        Localization::TranslationTable texts;
        texts.insert(u"Recording stopped: "_s, {{Language::German, u"Gestoppt: "_s}});
        const QString english = u"Recording stopped: x The audio was kept for recovery."_s;
        // The German start is there but the end is not, and a half-translated sentence must not
        // come out. Once the second piece is inserted, the same call succeeds.
        QCOMPARE(translatePatternMessage(texts, english, Language::German), std::nullopt);
        texts.insert(u" The audio was kept for recovery."_s, {{Language::German, u" Aufbewahrt."_s}});
        QCOMPARE(translatePatternMessage(texts, english, Language::German), u"Gestoppt: x Aufbewahrt."_s);
        // Both keys exist now, but neither has a Spanish cell, which counts as a missing piece
        // too.
        QCOMPARE(translatePatternMessage(texts, english, Language::Spanish), std::nullopt);
    }

    // The program's own instance speaks the shipped tables, plain texts, formats and patterns.
    void theBuiltInTablesTranslateEveryLanguage()
    {
        QTemporaryDir root;
        UserDefaults defaults(root.filePath(u"defaults.json"_s));
        test::RecordingDiagnostics diagnostics;
        // Starts with empty tables, and German comes from the preferred list without a call to
        // setLanguage.
        Localization localization(defaults, diagnostics, {}, [] { return QStringList{u"de-DE"_s}; });
        localization.useBuiltInTranslations();
        QCOMPARE(localization.localizedText(u"Сохранено на этом компьютере"_s, u"Saved on this computer"_s),
                 u"Auf diesem Computer gespeichert"_s);
        QCOMPARE(localization.localizedText(u"Запись остановлена: x Аудио сохранено."_s,
                                            u"Recording stopped: x The audio was kept for recovery."_s),
                 u"Die Aufnahme wurde gestoppt: x Die Audiodatei wurde zur Wiederherstellung aufbewahrt."_s);
        localization.setLanguage(Language::Chinese);
        QCOMPARE(localization.localizedFormat(u"Привет, %@!"_s, u"Hello, %@!"_s, {u"Ana"_s}), u"Ana，你好！"_s);
        // The Russian argument is returned although the English key has a row; it is deliberately
        // shorter than the one used above, so the result can only come from this call.
        localization.setLanguage(Language::Russian);
        QCOMPARE(localization.localizedText(u"Сохранено"_s, u"Saved on this computer"_s), u"Сохранено"_s);
    }
};

TALVOR_TEST_MAIN(TranslationTablesTest)
#include "tst_translationtables.moc"
