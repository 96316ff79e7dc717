#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "platform/eventstore/Event.h"
#include "platform/eventstore/Reminder.h"
#include "platform/eventstore/StoreAccess.h"
#include "platform/eventstore/StoreCalendar.h"
#include "platform/eventstore/StoreError.h"
#include "platform/eventstore/StoreIssue.h"
#include "platform/eventstore/StoreSource.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace talvor {

class TreeWatcher;

// The user's calendars and reminders, kept as a vdir tree of iCalendar files that other
// programs may read and change at any time. Reads hand out new objects; a save writes back
// only what the object changed, onto the file as it is at that moment. Without full access
// for an entity type, reads of it give nothing and writes fail. Several stores may work on
// one tree; each reports changes, its own and those of others, through `changed`.
//
// The calls may come from any thread; `changed` is sent in the store's thread.
class EventStore : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The tree; ~/.local/share/calendars when empty.
        QString root;
        // The program's access when none is given.
        std::shared_ptr<StoreAccess> access;
        // The wall clock when none is given; stamps creation, modification and completion.
        const Clock *clock = nullptr;
        // Quiet time before a change on disk is reported.
        int changeDelayMilliseconds = 150;
        // The most occurrences a range query longer than six weeks gives (a shorter one, a
        // view's, is answered whole), and the most one file gives any query; the files a cap
        // cut are reported among the issues.
        qsizetype maximumOccurrencesPerQuery = 25000;
        qsizetype maximumOccurrencesPerFile = 10000;
        // For a process that reads and exits (a listing, anything gone before its event loop
        // would check the files): each range read first checks the files the index would
        // otherwise trust until that check, as `checkFiles` does, so that no answer is older
        // than the disk, even after a file was rewritten in place with its folder untouched.
        bool checkBeforeAnswering = false;
        // The most files of a folder the index never held whose text a first read ahead reads
        // before it answers; see `readAhead`.
        qsizetype firstReadFiles = 4096;
    };

    explicit EventStore(QObject *parent = nullptr);
    explicit EventStore(Options options, QObject *parent = nullptr);
    ~EventStore() override;

    QString root() const;

    AuthorizationStatus authorizationStatus(EntityType type) const;
    // Asks the user once; answers whether full access is granted.
    QCoro::Task<bool> requestFullAccess(EntityType type);
    StoreAccess &access() const;

    QList<StoreSource> sources();
    // The calendars that accept `type`, in store order.
    QList<StoreCalendar> calendars(EntityType type);
    std::optional<StoreCalendar> calendar(const QString &identifier);
    // The one chosen in "store.json", else the first writable calendar or list.
    std::optional<StoreCalendar> defaultCalendar(EntityType type);
    Result<void, StoreError> setDefaultCalendar(EntityType type, const QString &identifier);
    // Reads the accounts and calendars again.
    void refreshSources();

    // The events overlapping [from, to), series expanded, each occurrence its own object,
    // ordered by start, UID and occurrence; of the given calendars only when any are named.
    // At most the options' maximum of occurrences for a range longer than six weeks, and of
    // those of one file.
    QList<EventPtr> events(Date from, Date to, const QStringList &calendarIdentifiers = {});
    // Reads what `events` gives for [from, to) of every calendar now and keeps it for the next
    // `events` of that range and every calendar, which takes it once when no collection
    // changed meanwhile, as the store saw them (the check after a first read tells of what
    // it could not see). For a start: a worker reads the shown range while the window is built.
    // A first read ahead answers from the index even for a folder whose files were added,
    // removed or renamed since the index listed it, and leaves its listing to the check after
    // it; until that check, range reads answer so too (other look-ups list such a folder first).
    // A folder the index never held a file of is answered from a quick look at its files'
    // text: only those that may fall in the range are parsed, and the check reads the rest.
    // Of a folder of more files than the options' `firstReadFiles`, that look takes in only so
    // many before the read answers, which then shows a part of the range: the check looks at
    // the others first of all, and tells through `changed` once range reads give them, before
    // it reads every file.
    void readAhead(Date from, Date to);
    // The start and end of every occurrence that `events` gives for the range, but of all-day
    // ones and of the calendars left out, in no order and without making their objects: the
    // busy time of a free-time search. For a range of six weeks or less, a watched calendar's
    // are kept (for whole days around the range) until its folder tells of a change.
    QList<std::pair<Date, Date>> busyTimes(Date from, Date to, const QSet<QString> &leftOutCalendars = {});
    // Every reminder (of the given lists only when any are named), by list and file. This and
    // `heldExternalIdentifiers` stat the files they read but those found as indexed since the
    // watcher last told of a change in their folder, as range reads do.
    QCoro::Task<QList<ReminderPtr>> reminders(QStringList calendarIdentifiers = {});
    // By local item identifier; a series is given as its first occurrence.
    CalendarItemPtr calendarItem(const QString &identifier);
    EventPtr event(const QString &eventIdentifier);
    // Every copy of the item with this UID, by calendar and file.
    QList<CalendarItemPtr> calendarItems(const QString &externalIdentifier);
    // The UIDs of these that `calendarItems` finds an item of: one look at the tree and one
    // index query per collection for all of them, the files that hold them checked once.
    QSet<QString> heldExternalIdentifiers(const QSet<QString> &externalIdentifiers);
    // Files that were skipped, will not be rewritten or had more occurrences in a range than
    // a query gives, and metadata the store repaired.
    QList<StoreIssue> issues();

    EventPtr newEvent() const;
    ReminderPtr newReminder() const;

    // The stored item as iCalendar text that holds only it, every property as written, and
    // what restoreItemText brings back whole.
    Result<QByteArray, StoreError> itemText(const CalendarItem &item);
    // Writes the one item `text` holds, under its UID and with every property, into the
    // calendar the new object `item` names, and loads the object from what was written.
    Result<void, StoreError> restoreItemText(const CalendarItemPtr &item, const QByteArray &text);

    // Saves and removals; without `commit` they wait for `commit()`.
    Result<void, StoreError> saveEvent(const EventPtr &event, Span span, bool commit = true);
    Result<void, StoreError> removeEvent(const EventPtr &event, Span span, bool commit = true);
    Result<void, StoreError> saveReminder(const ReminderPtr &reminder, bool commit = true);
    Result<void, StoreError> removeReminder(const ReminderPtr &reminder, bool commit = true);
    // Saves and removals at once as those above do, but the files they write or remove land on
    // the disk (written, synced, renamed over the file or unlinked, the folders synced) on the
    // store's writer thread while the caller's event loop goes on: reads give the new version
    // from the start, and the call is done (and counted in `revision`) once it is on the disk,
    // or failed: the files and the object then as they were, or, for one that failed once a
    // change it could not undo was made, the object as saved over what landed. They land in
    // the order they were made, each onto the files as the ones before it left them; any
    // other write waits for those under way, and the store waits for them when it goes. Like
    // the others, a landing never replaces nor removes a version of another program's made
    // since the save read it.
    QCoro::Task<Result<void, StoreError>> saveEventAsync(EventPtr event, Span span);
    QCoro::Task<Result<void, StoreError>> removeEventAsync(EventPtr event, Span span);
    QCoro::Task<Result<void, StoreError>> saveReminderAsync(ReminderPtr reminder);
    QCoro::Task<Result<void, StoreError>> removeReminderAsync(ReminderPtr reminder);
    // Writes the held-back changes in the order they were made; the first failure drops it and
    // the ones after it.
    Result<void, StoreError> commit();
    // A new store answers range reads from the index, reading the files a query gives (their
    // current versions) and stat-ing none of the others, as long as no file was added to,
    // removed from or renamed in a folder since the index listed it (but see `readAhead`).
    // After the first query the other files are stat-ed on a worker (and the folders a read
    // ahead did not list are listed), and a change found then is reported through `changed`.
    // This checks them now; answers whether anything changed.
    bool checkFiles();
    // Holds that worker's check back until `releaseCheck`, for a start whose first paint comes
    // first: the check's stats and listings would take the processor and memory the paint
    // needs. Meanwhile range reads answer as after a read ahead; other look-ups list a folder
    // whose entries changed, as always.
    void holdBackCheck();
    void releaseCheck();
    // Drops held-back changes and what the store knows of the disk: each later query checks
    // the stamps of the files it reads (but those stat-ed since the watcher last told of a
    // change in their folder), and the folders are listed again when their stamps changed; the
    // whole tree is listed and stat-ed again only while the watcher cannot watch every
    // folder. Objects handed out before stay readable and can still be saved.
    void reset();

    // A new calendar (empty identifier) is created in its source; an existing one gets the
    // title, colour and order of `calendar`. Either way `calendar` then holds what is stored.
    Result<void, StoreError> saveCalendar(StoreCalendar &calendar);
    Result<void, StoreError> removeCalendar(const StoreCalendar &calendar);

    // A count that grows with every change `changed` tells of: at once for the store's own
    // commits, when reported for another program's. What was read at one count is current
    // while the count stays.
    quint64 revision() const;

Q_SIGNALS:
    void changed();
    // The files a first read ahead left for the check are in: range reads give every file of
    // a range from now on. `changed` follows at once.
    void firstReadCompleted();

protected:
    // `event(const QString &)` above would hide Qt's event handler.
    using QObject::event;

private:
    struct State;

    // Why the store does not write `item` as an item of `type`, if it does not.
    std::optional<StoreError> refusal(const CalendarItem *item, EntityType type) const;
    Result<void, StoreError> write(const CalendarItem *item, EntityType type, bool commit,
                                   std::function<Result<void, StoreError>()> operation);
    // Makes `operation`'s writes of `item`, an item of `type`, as one landing after those under
    // way; the object gets back what it held when the landing fails.
    template <typename Item>
    QCoro::Task<Result<void, StoreError>> land(std::shared_ptr<Item> item, EntityType type,
                                               std::function<Result<void, StoreError>(Item &)> operation);
    void afterOwnChange();
    // Lists again the folders whose listings came while a save's file was landing, once none is.
    void relistAfterLandings();
    // Watches the folders the tree has now and schedules a report of unreported changes.
    void settle();
    // Checks the files now when the options ask a range read to wait for that.
    void checkIfAsked();
    void onTreeChanged(const QStringList &folders);

    std::shared_ptr<State> d;
    TreeWatcher *m_watcher;
};

} // namespace talvor
