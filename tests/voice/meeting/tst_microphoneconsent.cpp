/*
 * Checks that the microphone question is put once, that its answer is stored in the preferences,
 * and that a later run finds it there. Each test builds a UserDefaults on a file in a temporary
 * folder and a MicrophoneConsent over it, and a scripted question counts how often it is put. A
 * new run is played by building both objects again on the same file, so the count and the status
 * together show where an answer came from.
 */
#include "voice/meeting/MicrophoneConsent.h"
#include "core/async/BlockingWait.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>

using namespace talvor;
using namespace Qt::StringLiterals;

using Status = MicrophoneConsent::Status;

class MicrophoneConsentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first answer is kept either way: later requests give it without asking, in this run
    // and the next.
    void theFirstAnswerIsKeptAndNeverAskedAgain_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<Status>("kept");
        QTest::newRow("yes") << true << Status::Granted;
        QTest::newRow("no") << false << Status::Declined;
    }

    void theFirstAnswerIsKeptAndNeverAskedAgain()
    {
        QFETCH(bool, answer);
        QFETCH(Status, kept);
        QTemporaryDir folder;
        const QString file = folder.path() + u"/defaults.json"_s;
        int asked = 0;
        const MicrophoneConsent::Ask ask = [&asked, answer]() -> QCoro::Task<bool> {
            ++asked;
            co_return answer;
        };
        {
            // This block is the first run. Both objects are destroyed at its end, so the second
            // run below can know the answer only from the file.
            UserDefaults defaults(file);
            MicrophoneConsent consent(defaults, ask);
            QCOMPARE(consent.status(), Status::NotAsked);
            QCOMPARE(waitForTask(consent.request()), answer);
            QCOMPARE(waitForTask(consent.request()), answer);
            QCOMPARE(asked, 1);
            QCOMPARE(consent.status(), kept);
        }
        UserDefaults reread(file);
        MicrophoneConsent consent(reread, ask);
        QCOMPARE(consent.status(), kept);
        QCOMPARE(waitForTask(consent.request()), answer);
        // Both runs add to the same counter through the captured reference, so 1 here means that
        // the second run put no question.
        QCOMPARE(asked, 1);
    }

    void allowingTurnsANoIntoAYes()
    {
        QTemporaryDir folder;
        UserDefaults defaults(folder.path() + u"/defaults.json"_s);
        int asked = 0;
        MicrophoneConsent consent(defaults, [&asked]() -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        });
        // The script only ever says no, so the yes further down can come from nothing but allow().
        QVERIFY(!waitForTask(consent.request()));
        QVERIFY(consent.allow());
        QCOMPARE(consent.status(), Status::Granted);
        QVERIFY(waitForTask(consent.request()));
        QCOMPARE(asked, 1);
    }

    // Nothing was answered without a question, and an answer that could not be written holds
    // for this run only: the next run asks again.
    void anAnswerNotWrittenIsAskedAgainInTheNextRun()
    {
        QTemporaryDir folder;
        UserDefaults unasked(folder.path() + u"/defaults.json"_s);
        // With no question to put, a request comes back as no, yet the status stays NotAsked: the
        // refusal is not kept as if it were an answer.
        QVERIFY(!waitForTask(MicrophoneConsent(unasked).request()));
        QCOMPARE(MicrophoneConsent(unasked).status(), Status::NotAsked);

        // A file where the preferences' folder should be: nothing can be written.
        QFile blocker(folder.path() + u"/blocked"_s);
        // Opening for writing is what creates the file. Its content does not matter, only that its
        // name is taken by something other than a folder.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString file = blocker.fileName() + u"/defaults.json"_s;
        int asked = 0;
        const MicrophoneConsent::Ask ask = [&asked]() -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        };
        {
            UserDefaults unwritable(file);
            MicrophoneConsent consent(unwritable, ask);
            QVERIFY(!waitForTask(consent.request()));
            QVERIFY(!waitForTask(consent.request()));
            QCOMPARE(asked, 1);
            // allow() returns false here because its yes could not be stored.
            QVERIFY(!consent.allow());
        }
        UserDefaults nextRun(file);
        QCOMPARE(MicrophoneConsent(nextRun, ask).status(), Status::NotAsked);
    }
};

TALVOR_TEST_MAIN(MicrophoneConsentTest)
#include "tst_microphoneconsent.moc"
