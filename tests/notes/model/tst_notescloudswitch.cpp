/*
 * Tests when the model runs a cloud pass and which status it shows, against the fixture's cloud
 * engine, which counts passes, plays back queued outcomes and can hold a pass until release().
 * Time moves only by m_f->advance(), so intervals of 3 and 120 seconds are checked exactly and
 * without waiting. Two helpers set the scene: openedNote() gives a model with note "n" open at
 * revision 1, and heldPass() gives a pass that has reached the engine and waits there. What a test
 * does between heldPass() and release() happens during the pass, and release() has to come before
 * the task is awaited, or the wait would not end.
 */
#include "tests/notes/model/NotesModelFixture.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;
using StatusKind = NotesViewModel::CloudStatus::Kind;

class NotesCloudSwitchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_f.emplace(); }
    void cleanup() { m_f.reset(); }

    void theSwitchIsOnUnlessThePreferenceSaysOff_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("absent") << QVariant() << true;
        // Text is not a Boolean, so even "no" leaves the switch on; only a stored false turns it
        // off.
        QTest::newRow("not a Boolean") << QVariant(u"no"_s) << true;
        QTest::newRow("off") << QVariant(false) << false;
    }
    void theSwitchIsOnUnlessThePreferenceSaysOff()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, enabled);
        // The Boolean is asked for first because any valid value would also pass the second test
        // and be stored as text. The absent row matches neither branch and writes nothing.
        if (stored.typeId() == QMetaType::Bool)
            QVERIFY(m_f->defaults->set(NotesViewModel::cloudSwitchKey, stored.toBool()));
        else if (stored.isValid())
            QVERIFY(m_f->defaults->set(NotesViewModel::cloudSwitchKey, stored.toString()));
        QCOMPARE(m_f->makeModel().cloudSyncEnabled(), enabled);
    }

    void startRunsTheFirstPassAtOnceThenEvery120Seconds()
    {
        NotesViewModel &model = m_f->makeModel();
        model.start();
        // Starting twice must not start two loops; the single pass counted below shows it.
        model.start();
        QVERIFY(m_f->settle([&] { return status(model) == StatusKind::Synced && !model.cloudSyncing(); }));
        QCOMPARE(m_f->cloud.passes, 1);
        QCOMPARE(model.cloudStatus()->text(), u"Synced with the cloud"_s);
        // 119 seconds are one short of the interval and give nothing; one more makes 120 and
        // brings the second pass.
        m_f->advance(119);
        QCOMPARE(m_f->cloud.passes, 1);
        m_f->advance(1);
        QVERIFY(m_f->settle([&] { return m_f->cloud.passes == 2 && !model.cloudSyncing(); }));
    }

    void editsWithinThreeSecondsGiveOnePass()
    {
        NotesViewModel &model = openedNote();
        for (int i = 0; i < 10; ++i) {
            model.bodyDidChange(u"<div>%1</div>"_s.arg(i));
            // Each edit is really saved, so there are ten requests for a pass, not one save of the
            // last text.
            QVERIFY(waitForTask(model.flushPendingEdits(u"n"_s)));
            m_f->advance(0.2);
        }
        // Ten steps of 0.2 make 2 seconds, still inside the three, so nothing has run yet.
        QCOMPARE(m_f->cloud.passes, 0);
        // The clock now stands at 5 seconds, past the end of the wait whether it counts from the
        // first save (3) or from the last, at 1.8 (4.8).
        m_f->advance(3);
        QVERIFY(m_f->settle([&] { return m_f->cloud.passes == 1 && !model.cloudSyncing(); }));
        // Further time brings nothing: the ten requests were merged, not queued. start() was not
        // called, so the 120-second loop adds no pass either.
        m_f->advance(10);
        QCOMPARE(m_f->cloud.passes, 1);
    }

    void anEditDuringAPassGivesAnotherPassAfterIt()
    {
        NotesViewModel &model = openedNote();
        QCoro::Task<> pass = heldPass(model);
        // The pass is already inside the engine, so it cannot be relied on to have taken this edit
        // along.
        model.bodyDidChange(u"<div>during</div>"_s);
        QVERIFY(waitForTask(model.flushPendingEdits(u"n"_s)));
        m_f->cloud.release();
        waitForTask(std::move(pass));
        // The pass succeeded, but showing Synced would be wrong for the edit saved meanwhile, so
        // the status says that changes are pending until the next pass is done.
        QCOMPARE(status(model), StatusKind::PendingChanges);
        QCOMPARE(model.cloudStatus()->text(), u"New changes are saved on this computer. Sync will continue."_s);
        m_f->advance(3);
        QVERIFY(m_f->settle([&] { return m_f->cloud.passes == 2 && !model.cloudSyncing(); }));
        QCOMPARE(status(model), StatusKind::Synced);
    }

    void turningTheSwitchOffDuringAPassKeepsSavedHereShown()
    {
        NotesViewModel &model = m_f->makeModel();
        QCoro::Task<> pass = heldPass(model);
        // The status changes at once, without waiting for the pass that is still under way.
        model.setCloudSyncEnabled(false);
        QCOMPARE(status(model), StatusKind::LocalOnly);
        m_f->cloud.release();
        waitForTask(std::move(pass));
        // The late result of that pass must not overwrite the choice: a model that simply showed
        // each outcome would say Synced here.
        QCOMPARE(status(model), StatusKind::LocalOnly);
        QCOMPARE(model.cloudStatus()->text(), u"Saved on this computer"_s);
        QVERIFY(!m_f->defaults->boolean(NotesViewModel::cloudSwitchKey));
        // Off: the loop and requests run no pass.
        waitForTask(model.runCloudSyncNow());
        m_f->advance(200);
        // The one pass is the held one from before the switch went off.
        QCOMPARE(m_f->cloud.passes, 1);
    }

    void settingTheSwitchToItsValueStillAsksForAPass()
    {
        NotesViewModel &model = m_f->makeModel();
        // With nothing stored the switch is already on, yet the call does not stop at the equal
        // value: it writes the Boolean and requests a pass, which runs after the usual 3 seconds.
        model.setCloudSyncEnabled(true);
        QVERIFY(m_f->defaults->boolean(NotesViewModel::cloudSwitchKey));
        m_f->advance(3);
        QVERIFY(m_f->settle([&] { return m_f->cloud.passes == 1 && !model.cloudSyncing(); }));
    }

    void anAccountChangeDuringAPassShowsThePreviousStatusAndRunsAFollowUp()
    {
        NotesViewModel &model = m_f->makeModel();
        // A first complete pass gives the status that the interrupted one has to return to.
        waitForTask(model.runCloudSyncNow());
        QCOMPARE(status(model), StatusKind::Synced);
        QCoro::Task<> pass = heldPass(model);
        model.cloudAccountChanged();
        m_f->cloud.release();
        waitForTask(std::move(pass));
        // The result of a pass begun under the other account does not count, and the model must
        // not be left showing a pass in progress.
        QCOMPARE(status(model), StatusKind::Synced);
        QVERIFY(!model.cloudSyncing());
        m_f->advance(3);
        // Three in all: the first one, the held one and the follow-up.
        QVERIFY(m_f->settle([&] { return m_f->cloud.passes == 3 && !model.cloudSyncing(); }));
    }

    void anOpenNoteThatCannotBeWrittenBlocksEveryPass()
    {
        NotesViewModel &model = openedNote();
        // Writing straight to the store lifts the note to revision 2 while the model still holds
        // 1, so the text typed next cannot be saved.
        QVERIFY(waitForTask(m_f->store->updateNote(u"n"_s, u"<div>theirs</div>"_s, 1)));
        model.bodyDidChange(u"<div>mine</div>"_s);
        waitForTask(model.runCloudSyncNow());
        QCOMPARE(status(model), StatusKind::BlockedByOpenDocument);
        QCOMPARE(model.cloudStatus()->text(), u"Save or resolve the open document conflict first."_s);
        // The open note is written before the engine is called. When that fails the pass ends
        // there, and cloudSyncing has to be false again, or later passes could be taken for
        // running.
        QCOMPARE(m_f->cloud.passes, 0);
        QVERIFY(!model.cloudSyncing());
    }

    void theOutcomeOfAPassBecomesTheStatus_data()
    {
        QTest::addColumn<int>("conflictCopies");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("shown");
        QTest::newRow("conflict copies") << 2 << QString() << false
                                         << u"Synced. Conflicting edits were saved as separate documents."_s;
        // Text from the engine wins over the model's own sentence, even with the same 2 conflict
        // copies as in the row above.
        QTest::newRow("engine's text") << 2 << u"2 records were set aside."_s << false << u"2 records were set aside."_s;
        QTest::newRow("failure") << 0 << QString() << true << u"The cloud account changed. Sync stopped; local "
                                                              u"documents are safe."_s;
    }
    void theOutcomeOfAPassBecomesTheStatus()
    {
        QFETCH(int, conflictCopies);
        QFETCH(QString, statusText);
        QFETCH(bool, fails);
        QFETCH(QString, shown);
        // The outcome is queued before the pass starts, so that the engine answers this pass with
        // it.
        if (fails)
            m_f->cloud.outcomes.append(Failure{NotesSyncFailure(NotesSyncError::AccountChanged)});
        else
            m_f->cloud.outcomes.append(NotesCloudPassResult{
                1, conflictCopies, statusText.isEmpty() ? std::nullopt : std::optional(statusText)});
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.runCloudSyncNow());
        QCOMPARE(model.cloudStatus()->text(), shown);
    }

    void aBuildWithoutCloudRightsNeverCallsTheEngine()
    {
        // False builds a model without the right to use the cloud; asking for a pass then sets a
        // status and stops.
        NotesViewModel &model = m_f->makeModel(false);
        waitForTask(model.runCloudSyncNow());
        QCOMPARE(status(model), StatusKind::Failed);
        QCOMPARE(model.cloudStatus()->text(),
                 u"Notes are saved on this computer. Cloud sync is not available in this build yet."_s);
        QCOMPARE(m_f->cloud.passes, 0);
        QVERIFY(!model.cloudSyncing());
    }

    void aPassRereadsAnOpenNoteItChangedAndRunsTheSearchAgain()
    {
        NotesViewModel &model = openedNote();
        waitForTask(model.search(u"start"_s));
        QVERIFY(m_f->settle([&] { return model.notesResults().size() == 1; }));
        QCoro::Task<> pass = heldPass(model);
        // Stands for what a pass does to the store: the open note changes from revision 1 to 2
        // without the model taking part. Nothing is typed here, so the new text can replace the
        // body.
        QVERIFY(waitForTask(m_f->store->updateNote(u"n"_s, u"<div>start from the cloud</div>"_s, 1)));
        m_f->cloud.release();
        waitForTask(std::move(pass));
        QCOMPARE(model.body(), u"<div>start from the cloud</div>"_s);
        QCOMPARE(model.selectedRevision(), std::optional<quint64>(2));
        QCOMPARE(model.notesSearchQuery(), u"start"_s);
        // The old entry would match "start" as well, so the number of hits alone proves nothing;
        // the title shows that the index took in the new text.
        QVERIFY(m_f->settle([&] {
            return model.notesResults().size() == 1 && model.notesResults().first().title == u"start from the cloud"_s;
        }));
    }

private:
    static std::optional<StatusKind> status(const NotesViewModel &model)
    {
        // Gives nullopt while the model has no status yet, so a comparison fails cleanly instead
        // of reading an empty optional.
        return model.cloudStatus() ? std::optional(model.cloudStatus()->kind) : std::nullopt;
    }
    NotesViewModel &openedNote()
    {
        m_f->addNote(u"n"_s, u"<div>start</div>"_s);
        NotesViewModel &model = m_f->makeModel();
        waitForTask(model.reload());
        waitForTask(model.selectNote(NoteItem(m_f->stored(u"n"_s))));
        return model;
    }
    // A pass that waits inside the engine until the test releases it.
    QCoro::Task<> heldPass(NotesViewModel &model)
    {
        // Has to be set before the pass is asked for, or the pass could run through. After
        // release() later passes are no longer held, as the tests with a follow-up rely on.
        m_f->cloud.holding = true;
        QCoro::Task<> pass = model.runCloudSyncNow();
        // qFail is called directly because the QFAIL macro returns without a value, which a
        // function with a result does not allow. It records the failure and goes on.
        if (!m_f->settle([&] { return m_f->cloud.waiting == 1; }))
            QTest::qFail("the pass did not reach the engine", __FILE__, __LINE__);
        return pass;
    }

    std::optional<test::NotesModelFixture> m_f;
};

TALVOR_TEST_MAIN(NotesCloudSwitchTest)
#include "tst_notescloudswitch.moc"
