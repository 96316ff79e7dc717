/*
 * Supplies the services a panel model is built on, with the store, picker and account being the
 * program's own and the searches, bookings and busy checks faked. A test sets the answers in the
 * fixture's fields, calls services(), and afterwards reads the recorded calls from the same
 * fields. The fakes capture the fixture's address, so it must stay in place and outlive the models
 * made from it.
 */
#pragma once

#include "platform/defaults/UserDefaults.h"
#include "platform/secrets/SecretStore.h"
#include "slots/model/ComposeModel.h"
#include "slots/model/ProposalStore.h"
#include "slots/picker/SlotPickerModel.h"
#include "tests/slots/model/FakeHandOff.h"
#include "tests/support/FakeClock.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

namespace talvor::test {

// Lets a fake operation wait until the test opens it.
class Gate : public QObject {
    Q_OBJECT

public:
    bool closed = false;

    // Completes without suspending while the gate is open; otherwise it resumes on the next
    // opened().
    QCoro::Task<> pass()
    {
        if (closed)
            co_await qCoro(this, &Gate::opened);
    }
    void open()
    {
        // Cleared before the signal, so that code resumed by it can pass again without waiting.
        closed = false;
        Q_EMIT opened();
    }

Q_SIGNALS:
    void opened();
};

inline Date berlin(int month, int day, int hour, int minute = 0)
{
    // The fixed zone keeps the tests independent of the machine's own: 2 June, 10:00 is 08:00 UTC
    // everywhere.
    return Date::fromDateTime(QDateTime(QDate(2025, month, day), QTime(hour, minute), QTimeZone("Europe/Berlin")));
}

// The panel's services over a private folder: the store, the picker, an account without
// secrets, a recording hand-off, a clock on Monday 2 June 2025, 10:00, and fake searches,
// bookings and busy checks that record their calls.
struct PanelFixture {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    // The initialiser runs openStore(), which reads folder and defaults, so both must be declared
    // above. A test that replaces the store does so before services(), which takes *store as it is
    // then.
    std::unique_ptr<ProposalStore> store = openStore();
    SlotPickerModel picker;
    SecretStore secrets{InviteAccount::secretService};
    InviteAccount account{defaults, secrets};
    FakeHandOff handOff;
    FakeClock clock{berlin(6, 2, 10)};
    CivilCalendar calendar;

    QList<Date> free;
    struct Search {
        Date from;
        int count;
        int days;
        // Length of one slot: 45 minutes arrive as 2700.
        double seconds;
    };
    QList<Search> searches;
    InviteOutcome outcome = InviteOutcome::sent(1, QStringLiteral("iCloud"));
    QList<Date> booked;
    Gate bookingGate;
    bool busy = false;

    std::unique_ptr<ProposalStore> openStore(bool blocked = false)
    {
        ProposalStore::Options options;
        options.file = folder.filePath(QStringLiteral("slot-proposals.json"));
        if (blocked)
            options.write = [](const QByteArray &, const QString &) -> Result<void, FileError> {
                return Failure{FileError{13, QStringLiteral("Permission denied")}};
            };
        return std::make_unique<ProposalStore>(defaults, options);
    }

    SlotPanelServices services() { return services(handOff); }
    // The same with another hand-off (the desktop's own).
    SlotPanelServices services(MessageHandOff &to)
    {
        SlotPanelServices made{*store, picker, account, to, clock, {}, {}, {}, nullptr, calendar};
        made.freeSlots = [this](Date from, int count, int days, double seconds) -> QCoro::Task<QList<Date>> {
            searches.append({from, count, days, seconds});
            const QList<Date> found = free;
            co_return found;
        };
        // A coroutine keeps its parameters but not its lambda's captures, so the function object
        // must live until a task held at the gate has finished.
        made.book = [this](SlotProposal, Date start) -> QCoro::Task<InviteOutcome> {
            // Recorded before the gate, so a test can see the call while the answer is held back;
            // the outcome is read after it and can still be changed meanwhile.
            booked.append(start);
            co_await bookingGate.pass();
            const InviteOutcome answer = outcome;
            co_return answer;
        };
        made.isBusy = [this](Date, Date) -> QCoro::Task<bool> { co_return busy; };
        return made;
    }

    void signIn(InviteProvider provider, const QString &email)
    {
        if (provider == InviteProvider::CalDAV)
            account.setCalDAVEmail(email);
        else
            account.setExchangeEmail(email);
        // Marks the account as verified directly, with no secret stored and no server asked.
        account.setStatus(provider, InviteAccountStatus::verified());
    }
};

} // namespace talvor::test
