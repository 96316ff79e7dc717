/*
 * Checks how the engine for text work is picked, from the string stored under textAIEngine to the
 * engine that is used. The stored string is first read as a choice, and the choice is then weighed
 * against which models are available. That second step is checked twice, once with plain flags and
 * once with model objects that report the same flags. The defaults sit in a temporary folder made
 * anew for each run of a test, so no stored choice carries over from one row to the next.
 */
#include "ai/engine/SystemModel.h"
#include "ai/engine/TextAIEngine.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/ai/engine/ScriptedModel.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// A system model that answers for every text.
class OfferedSystemModel : public SystemModel {
public:
    // The text is ignored, so in the table of effective engines the system column alone decides
    // whether a system model is offered.
    bool isAvailable(const QString &) const override { return true; }
};

} // namespace

class TestTextAIEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theStoredChoiceReadsOnlyExactRawValues_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<TextAIEngine>("choice");
        QTest::newRow("nothing stored") << std::optional<QString>() << TextAIEngine::Automatic;
        QTest::newRow("gemma") << std::optional<QString>(u"gemma"_s) << TextAIEngine::Gemma;
        // Matching is case-sensitive: "Gemma" is read as Automatic, the same as text that names no
        // engine.
        QTest::newRow("Gemma, capital G") << std::optional<QString>(u"Gemma"_s) << TextAIEngine::Automatic;
        QTest::newRow("apple") << std::optional<QString>(u"apple"_s) << TextAIEngine::Apple;
        QTest::newRow("rules") << std::optional<QString>(u"rules"_s) << TextAIEngine::Rules;
        QTest::newRow("other text") << std::optional<QString>(u"mlx"_s) << TextAIEngine::Automatic;
    }
    void theStoredChoiceReadsOnlyExactRawValues()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(TextAIEngine, choice);
        QTemporaryDir folder;
        UserDefaults defaults(folder.path() + u"/defaults.json"_s);
        // The row with nothing stored must leave the key unset, so that a missing key is tested
        // and not an empty string.
        if (stored)
            QVERIFY(defaults.set(u"textAIEngine"_s, DefaultsValue(*stored)).hasValue());
        QCOMPARE(TextAIEngines::storedChoice(defaults), choice);
        // An unknown value is left as it is.
        QCOMPARE(defaults.string(u"textAIEngine"_s), stored);
    }

    // What the settings menu shows: nothing stored is automatic, an unknown value is no engine
    // (and not automatic); a stored choice reads back as itself.
    void theWrittenChoiceTellsAnUnknownValueApart()
    {
        QTemporaryDir folder;
        UserDefaults defaults(folder.path() + u"/defaults.json"_s);
        QCOMPARE(TextAIEngines::writtenChoice(defaults), std::optional(TextAIEngine::Automatic));
        // The capital R makes the value unknown. Here that gives no value at all, while
        // storedChoice reads such text as Automatic.
        QVERIFY(defaults.set(u"textAIEngine"_s, DefaultsValue(u"Rules"_s)).hasValue());
        QCOMPARE(TextAIEngines::writtenChoice(defaults), std::nullopt);
        // The same defaults serve all rounds, so each store must replace the value before it, the
        // first one the unknown "Rules".
        for (TextAIEngine engine : TextAIEngines::all()) {
            QVERIFY(TextAIEngines::storeChoice(defaults, engine));
            QCOMPARE(defaults.string(u"textAIEngine"_s), TextAIEngines::rawValue(engine));
            QCOMPARE(TextAIEngines::writtenChoice(defaults), std::optional(engine));
            QCOMPARE(TextAIEngines::storedChoice(defaults), engine);
        }
    }

    void theEffectiveEngineFallsBackToRulesNeverToTheOtherModel_data()
    {
        QTest::addColumn<TextAIEngine>("choice");
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("system");
        QTest::addColumn<TextAIEngine>("effective");
        using E = TextAIEngine;
        QTest::newRow("automatic, local") << E::Automatic << true << true << E::Gemma;
        QTest::newRow("automatic, system only") << E::Automatic << false << true << E::Apple;
        QTest::newRow("automatic, none") << E::Automatic << false << false << E::Rules;
        QTest::newRow("gemma, local") << E::Gemma << true << false << E::Gemma;
        // Only Automatic moves on from a missing local model to the system one. A model chosen by
        // name gives way to Rules, even when the other model is available.
        QTest::newRow("gemma without local, system offered") << E::Gemma << false << true << E::Rules;
        QTest::newRow("apple, system") << E::Apple << true << true << E::Apple;
        QTest::newRow("apple without system, local offered") << E::Apple << true << false << E::Rules;
        QTest::newRow("rules") << E::Rules << true << true << E::Rules;
    }
    void theEffectiveEngineFallsBackToRulesNeverToTheOtherModel()
    {
        QFETCH(TextAIEngine, choice);
        QFETCH(bool, local);
        QFETCH(bool, system);
        QFETCH(TextAIEngine, effective);
        QCOMPARE(TextAIEngines::effective(choice, local, system), effective);

        QTemporaryDir folder;
        UserDefaults defaults(folder.path() + u"/defaults.json"_s);
        QVERIFY(defaults.set(u"textAIEngine"_s, DefaultsValue(TextAIEngines::rawValue(choice))).hasValue());
        ScriptedModel model;
        model.available = local;
        OfferedSystemModel offered;
        SystemModel none;
        // The conditional yields a SystemModel reference, not a copy, so the override in offered
        // still answers.
        QCOMPARE(TextAIEngines::effective(u"text"_s, defaults, model, system ? offered : none), effective);
    }

    void theDesktopOffersNoSystemModel()
    {
        QVERIFY(!SystemModel::shared().isAvailable(u"Hello"_s));
        QTemporaryDir folder;
        UserDefaults defaults(folder.path() + u"/defaults.json"_s);
        ScriptedModel model;
        // ScriptedModel is available by default; left so, Automatic would give Gemma and the
        // missing system model would not show.
        model.available = false;
        const TextAIEngine engine = TextAIEngines::effective(u"Hello"_s, defaults, model, SystemModel::shared());
        QCOMPARE(engine, TextAIEngine::Rules);
        QCOMPARE(TextAIEngines::label(engine), u"Key sentences and explicit actions · No AI model"_s);
        QCOMPARE(TextAIEngines::label(TextAIEngine::Gemma), u"Gemma · On this computer"_s);
    }
};

TALVOR_TEST_MAIN(TestTextAIEngine)
#include "tst_textaiengine.moc"
