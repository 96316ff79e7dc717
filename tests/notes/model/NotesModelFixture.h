#pragma once

#include "core/async/BlockingWait.h"
#include "notes/model/NotesViewModel.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDiagnostics.h"

#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroSignal>

#include <atomic>
#include <memory>
#include <optional>

namespace talvor::test {

// A sync engine that counts its passes, answers from a list of outcomes (a plain success
// when it runs out) and, while `holding`, keeps each pass waiting until `release`.
class FakeNotesCloud : public QObject, public NotesCloudSyncing {
    Q_OBJECT

public:
    QCoro::Task<Result<NotesCloudPassResult, NotesSyncFailure>> sync(LocalNotesStore &) override
    {
        ++passes;
        if (holding) {
            ++waiting;
            auto released = qCoro(this, &FakeNotesCloud::releasedSignal);
            co_await released;
            --waiting;
        }
        if (outcomes.isEmpty())
            co_return NotesCloudPassResult();
        co_return outcomes.takeFirst();
    }
    void release()
    {
        holding = false;
        Q_EMIT releasedSignal();
    }

    int passes = 0;
    int waiting = 0;
    bool holding = false;
    QList<Result<NotesCloudPassResult, NotesSyncFailure>> outcomes;

Q_SIGNALS:
    void releasedSignal();
};

// A temporary notes store whose writes can be made to fail, a model over it on fake clocks,
// and helpers to move the model's waits on.
class NotesModelFixture {
public:
    NotesModelFixture()
    {
        wallClock.set(Date(700'000'000));
        NotesFileAccess access = NotesFileAccess::standard();
        access.write = [this, standard = access.write](const QString &path, const QByteArray &bytes)
            -> Result<void, FileError> {
            if (failWrites)
                return Failure{FileError{28, QStringLiteral("No space left on device")}};
            return standard(path, bytes);
        };
        store.emplace(dir.path() + QStringLiteral("/notes"), QStringLiteral("Notes"), wallClock, access);
        defaults.emplace(dir.path() + QStringLiteral("/defaults.json"));
    }
    ~NotesModelFixture()
    {
        model.reset();
        store.reset();
    }

    NotesViewModel &makeModel(bool entitled = true)
    {
        model = std::make_unique<NotesViewModel>(*store, cloud, *defaults,
                                                 NotesViewModel::Options{&timerClock, &wallClock, &diagnostics,
                                                                         entitled});
        return *model;
    }

    // The inbox of a new store.
    QString inbox() { return waitForTask(store->snapshot())->folders.first().id; }
    LocalNoteDocument addNote(const QString &id, const QString &body, std::optional<QString> folder = std::nullopt)
    {
        return waitForTask(store->createNote(id, folder.value_or(inbox()), body, std::nullopt))->document;
    }
    LocalNoteDocument stored(const QString &id) { return waitForTask(store->note(id)).value(); }

    // Moves the timer clock on and runs what became due.
    void advance(double seconds)
    {
        timerClock.advance(seconds);
        model->fireDueTimers();
    }
    // Runs the events the store's answers post until `done` holds.
    template <typename Condition> bool settle(Condition done)
    {
        return QTest::qWaitFor(done, 5000);
    }

    QTemporaryDir dir;
    FakeClock wallClock;
    FakeClock timerClock;
    RecordingDiagnostics diagnostics;
    FakeNotesCloud cloud;
    bool failWrites = false;
    std::optional<LocalNotesStore> store;
    std::optional<UserDefaults> defaults;
    std::unique_ptr<NotesViewModel> model;
};

} // namespace talvor::test
