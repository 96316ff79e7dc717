/*
 * Checks the wording and the decisions behind the main window's prompts: picking an address,
 * confirming an invitation, asking for a model and warning about little memory. The invitation
 * tests follow one path, from a contact choice through the pending invite made from it to the
 * confirmation text. The memory tests turn on one stored value, the build last acknowledged, which
 * decides whether a check warns and which acknowledging overwrites. Each data row gets its own
 * defaults file, so no acknowledgement carries over.
 */
#include "platform/bundle/BundleInfo.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/eventstore/EventStore.h"
#include "shell/model/MainWindowPrompts.h"
#include "tests/support/TestMain.h"

#include <QJsonObject>
#include <QTemporaryDir>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

constexpr quint64 gib = 1024ULL * 1024ULL * 1024ULL;

EventPtr eventTitled(const QString &title)
{
    // Static, so the directory stays until the program ends, while the store on it is made anew on
    // each call and destroyed on return. The tests read the title afterwards, so the event must
    // stay usable without its store.
    static QTemporaryDir tree;
    EventStore store(EventStore::Options{tree.path(), nullptr, nullptr, 150});
    EventPtr event = store.newEvent();
    event->setTitle(title);
    return event;
}

} // namespace

class MainWindowPromptsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addressChoiceLeadsToTheConfirmation()
    {
        const ContactEventChoice choice{QUuid::createUuid(), u"Anna"_s,
                                        {u"a@home.example"_s, u"anna@work.example"_s, u"a3@x.example"_s},
                                        eventTitled(u"Planning"_s)};
        QCOMPARE(MainWindowPrompts::addressChoiceTitle(choice), u"Which email to use for “Anna”?"_s);
        QCOMPARE(MainWindowPrompts::addressChoiceTitle(std::nullopt), u"Which email to use for “”?"_s);

        // Takes the second of the three addresses, so an invite that simply used the first would
        // fail here.
        const PendingInvite invite = MainWindowPrompts::inviteFor(choice, choice.emails.at(1));
        QCOMPARE(invite.displayName, u"Anna"_s);
        QCOMPARE(invite.email, u"anna@work.example"_s);
        QCOMPARE(invite.event, choice.event);
        QVERIFY(!invite.id.isNull());
        QVERIFY(invite.id != MainWindowPrompts::inviteFor(choice, choice.emails.at(1)).id);

        const auto texts = MainWindowPrompts::inviteConfirmation(invite);
        QCOMPARE(texts.title, u"Invite Anna?"_s);
        QCOMPARE(texts.message, u"anna@work.example → “Planning”. The calendar server will send the invitation."_s);
    }

    void confirmationOfAnUntitledEvent()
    {
        const PendingInvite invite{QUuid::createUuid(), u"Bo"_s, u"bo@x.example"_s, eventTitled(QString())};
        QCOMPARE(MainWindowPrompts::inviteConfirmation(invite).message,
                 u"bo@x.example → “”. The calendar server will send the invitation."_s);
        // Without an invite the name is empty but the text around it stays, hence the space before
        // the question mark.
        QCOMPARE(MainWindowPrompts::inviteConfirmation(std::nullopt).title, u"Invite ?"_s);
    }

    void modelPromptNamesTheModel()
    {
        QVERIFY(MainWindowPrompts::modelPrompt(RequiredModel::Language).message.contains(u"Gemma"_s));
        QVERIFY(MainWindowPrompts::modelPrompt(RequiredModel::Speech).message.contains(u"Whisper"_s));
    }

    void memoryWarningOncePerBuild_data()
    {
        QTest::addColumn<std::optional<quint64>>("memory");
        QTest::addColumn<QString>("acknowledged");
        QTest::addColumn<QString>("build");
        QTest::addColumn<bool>("warns");

        QTest::newRow("8 GiB, fresh install") << std::optional(8 * gib) << QString() << u"7"_s << true;
        QTest::newRow("8 GiB, acknowledged for this build") << std::optional(8 * gib) << u"7"_s << u"7"_s << false;
        QTest::newRow("8 GiB, after an update") << std::optional(8 * gib) << u"7"_s << u"8"_s << true;
        // The limit itself is enough memory: 17179869184 bytes give no warning, 17179869183 do.
        QTest::newRow("one byte short of 16 GiB") << std::optional(16 * gib - 1) << QString() << u"7"_s << true;
        QTest::newRow("exactly 16 GiB") << std::optional(16 * gib) << QString() << u"7"_s << false;
        QTest::newRow("memory unknown") << std::optional<quint64>() << QString() << u"7"_s << false;
    }

    void memoryWarningOncePerBuild()
    {
        QFETCH(std::optional<quint64>, memory);
        QFETCH(QString, acknowledged);
        QFETCH(QString, build);
        QFETCH(bool, warns);

        QTemporaryDir root;
        UserDefaults defaults(root.filePath(u"defaults.json"_s));
        // An empty value stands for a fresh install, so the key is left absent instead of being
        // set to an empty string.
        if (!acknowledged.isEmpty())
            QVERIFY(defaults.set(MemoryWarningCheck::storedBuildKey, acknowledged));

        MemoryWarningCheck check(defaults, build, memory);
        QCOMPARE(check.shouldWarn(), warns);

        // Runs for the rows without a warning too, so acknowledging must store the build in either
        // case. After an update the stored "7" becomes "8", which ends the warning.
        check.acknowledge();
        QVERIFY(!check.shouldWarn());
        QCOMPARE(defaults.string(MemoryWarningCheck::storedBuildKey), build);
    }

    void buildNumberComesFromTheDictionary()
    {
        QCOMPARE(MemoryWarningCheck::buildNumberOf(BundleInfo(QJsonObject{{u"CFBundleVersion"_s, u"42"_s}})), u"42"_s);
        // A build number given as a JSON number is not converted: it counts as unknown, like a
        // missing one.
        QCOMPARE(MemoryWarningCheck::buildNumberOf(BundleInfo(QJsonObject{{u"CFBundleVersion"_s, 42}})),
                 u"unknown"_s);
        QCOMPARE(MemoryWarningCheck::buildNumberOf(BundleInfo(QJsonObject{})), u"unknown"_s);
        QVERIFY(MemoryWarningCheck::buildNumberOf(BundleInfo::main()) != u"unknown"_s);
        QVERIFY(MemoryWarningCheck::physicalMemoryBytes().value_or(0) > 0);
    }
};

TALVOR_TEST_MAIN(MainWindowPromptsTest)
#include "tst_mainwindowprompts.moc"
