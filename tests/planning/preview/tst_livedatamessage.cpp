/*
 * Checks liveDataMessage, which takes a stored Russian text as its key and returns it in the
 * current interface language. A text that is not in the table comes back unchanged. The language
 * is shared state, so the tests set it before each lookup.
 */
#include "localization/Localization.h"
#include "planning/preview/LiveDataError.h"
#include "planning/preview/LiveDataMessage.h"
#include "planning/preview/LivePlanningText.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

class LiveDataMessageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs even when a failed comparison leaves a test early, so no test passes Russian on to the
    // next.
    void cleanup() { Localization::shared().setLanguage(Localization::Language::English); }

    void everyStoredMessageResolvesInBothLanguages()
    {
        for (const LivePlanningText &message : LivePlanningTexts::all) {
            Localization::shared().setLanguage(Localization::Language::English);
            QCOMPARE(liveDataMessage(message.russian.toString()), message.english.toString());
            Localization::shared().setLanguage(Localization::Language::Russian);
            QCOMPARE(liveDataMessage(message.russian.toString()), message.russian.toString());
        }
    }

    void theTableHoldsTheShownCharacters()
    {
        Localization::shared().setLanguage(Localization::Language::English);
        // The loop above checks the table against itself and would miss a mistyped character;
        // these literals are written out independently.
        QCOMPARE(liveDataMessage(u"Календарь / список"_s), u"Calendar / list"_s);
        QCOMPARE(liveDataMessage(u"Документ ещё не загружен — тип уточняется"_s),
                 u"Document not downloaded yet \u2014 type pending"_s);
    }

    void unknownTextsComeBackUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("english form") << u"Transcript"_s;
        // Lookup is exact: a trailing space, or a hyphen in place of the dash, makes a text
        // unknown.
        QTest::newRow("extra space") << u"Транскрипция "_s;
        QTest::newRow("hyphen for dash") << u"Документ ещё не загружен - тип уточняется"_s;
        QTest::newRow("empty") << QString();
    }
    void unknownTextsComeBackUnchanged()
    {
        QFETCH(QString, text);
        Localization::shared().setLanguage(Localization::Language::English);
        QCOMPARE(liveDataMessage(text), text);
    }

    void anErrorDescribesItselfByItsStoredMessage()
    {
        Localization::shared().setLanguage(Localization::Language::English);
        // The text is resolved here, while English is set, so the later switch to Russian must not
        // change the description.
        const LiveDataError error{liveDataMessage(LivePlanningTexts::databaseSaveFailed.russian.toString())};
        Localization::shared().setLanguage(Localization::Language::Russian);
        QCOMPARE(error.description(), u"Could not save the schedules and links database."_s);
    }
};

TALVOR_TEST_MAIN(LiveDataMessageTest)
#include "tst_livedatamessage.moc"
