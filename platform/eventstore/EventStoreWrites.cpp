// The store's writes: items, held-back changes and their commit, calendars and the default
// calendar of each entity type.
#include "platform/eventstore/EventStore.h"

#include "platform/eventstore/internal/ItemState.h"
#include "platform/eventstore/internal/StoreState.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>

namespace talvor {
namespace {

// Sets the code alone; the other two members of the error stay empty.
StoreError failure(StoreError::Code code)
{
    return StoreError{code, {}, {}};
}

} // namespace

// An identifier the tree does not know and a calendar that does not take `type` both give
// NoCalendar: a calendar allowing only reminders cannot become the event default. Reading,
// changing and writing the defaults happen under one hold of the lock, so two calls for different
// types on this store cannot undo each other.
Result<void, StoreError> EventStore::setDefaultCalendar(EntityType type, const QString &identifier)
{
    std::lock_guard guard(d->lock);
    if (!d->allows(type))
        return Failure{failure(StoreError::Code::AccessDenied)};
    d->prepare();
    const Collection *collection = d->tree.collection(identifier);
    if (!collection || !collection->calendar().allows(type))
        return Failure{failure(StoreError::Code::NoCalendar)};
    // The other type's choice is kept, so a file that cannot be read now is not replaced.
    auto defaults = d->tree.layout().readDefaults();
    if (!defaults)
        return Failure{defaults.error()};
    (type == EntityType::Event ? defaults->eventCalendar : defaults->reminderList) = identifier;
    return d->tree.layout().writeDefaults(*defaults);
}

EventPtr EventStore::newEvent() const
{
    auto event = std::make_shared<Event>();
    // The token marks the object as this store's own: refusal() accepts it here, while a store
    // with a different token turns it down. Nothing is stored until a save.
    ItemState::address(*event).storeToken = d->token;
    return event;
}

ReminderPtr EventStore::newReminder() const
{
    auto reminder = std::make_shared<Reminder>();
    ItemState::address(*reminder).storeToken = d->token;
    return reminder;
}

// The checks shared by the direct, held-back and awaited writes. The null test comes first because
// the others read the item; null and a wrong type both give InternalFailure.
std::optional<StoreError> EventStore::refusal(const CalendarItem *item, EntityType type) const
{
    if (!item || item->entityType() != type)
        return failure(StoreError::Code::InternalFailure);
    if (!d->allows(type))
        return failure(StoreError::Code::AccessDenied);
    // Token 0 belongs to an object no store has seen, which any store may take. In a store with
    // token 7, objects with 0 or 7 pass and one with 3 is refused.
    const quint64 token = ItemState::address(*item).storeToken;
    if (token != 0 && token != d->token)
        return failure(StoreError::Code::ObjectOfAnotherStore);
    return std::nullopt;
}

// Runs `operation` now or holds it back for commit(). The refusal checks are made at the call in
// both cases; commit() does not repeat them. A held-back call returns success before anything is
// written, so an error of the operation itself shows up only in the result of commit().
Result<void, StoreError> EventStore::write(const CalendarItem *item, EntityType type, bool commitNow,
                                           std::function<Result<void, StoreError>()> operation)
{
    if (const std::optional<StoreError> refused = refusal(item, type))
        return Failure{*refused};
    {
        std::lock_guard guard(d->lock);
        if (!commitNow) {
            d->pending.push_back(std::move(operation));
            return {};
        }
        d->prepareWrite();
        if (auto done = operation(); !done)
            return done;
    }
    // Reached only after a write that succeeded, and outside the guard's scope, so the lock taken
    // above is released by then.
    afterOwnChange();
    return {};
}

// The closure shares ownership of the event, which keeps a held-back save valid after the caller
// lets go of it. The fields are read when the operation runs, so edits made between this call and
// commit() are saved too. The plain State pointer is enough: the operation runs within this call
// or waits in that same State's queue.
Result<void, StoreError> EventStore::saveEvent(const EventPtr &event, Span span, bool commitNow)
{
    State *state = d.get();
    return write(event.get(), EntityType::Event, commitNow, [state, event, span] { return state->writer.saveEvent(*event, span); });
}

Result<void, StoreError> EventStore::removeEvent(const EventPtr &event, Span span, bool commitNow)
{
    State *state = d.get();
    return write(event.get(), EntityType::Event, commitNow, [state, event, span] { return state->writer.removeEvent(*event, span); });
}

Result<void, StoreError> EventStore::saveReminder(const ReminderPtr &reminder, bool commitNow)
{
    State *state = d.get();
    return write(reminder.get(), EntityType::Reminder, commitNow, [state, reminder] { return state->writer.saveReminder(*reminder); });
}

// Saves without blocking on the disk, in three stages: wait for the turn, stage the operation's
// files under the lock, then await their landing. The parameters are taken by value so that the
// coroutine's frame owns them across the waits. Each guard's scope closes before a co_await; a
// lock held over a suspension would stay held while unrelated code runs.
template <typename Item>
QCoro::Task<Result<void, StoreError>> EventStore::land(std::shared_ptr<Item> item, EntityType type,
                                                      std::function<Result<void, StoreError>(Item &)> operation)
{
    if (const std::optional<StoreError> refused = refusal(item.get(), type))
        co_return Failure{*refused};
    // The store may be destroyed during a wait. The shared State keeps the tree, the landings and
    // the writer alive, and with them the plain pointer inside `operation`; `self` turns null, and
    // the notification at the end is skipped.
    const QPointer<EventStore> self(this);
    const std::shared_ptr<State> state = d;
    // After the saves made before it, however their waits end; a save that ends early passes
    // its turn on as its promise goes.
    QPromise<void> turn;
    turn.start();
    // Runs before the first suspension, so turns follow the order of the calls. With saves A, B
    // and C, B waits for A's future and C for B's.
    QFuture<void> before = std::exchange(state->stagedTurn, turn.future());
    co_await before;
    // The save reads the files as the disk has them: what was staged before lands first.
    for (;;) {
        std::optional<QFuture<void>> earlier;
        {
            // Ended landings are taken into the tree before asking for the next open one. The
            // question is put again after each wait, until no landing is left open.
            std::lock_guard guard(state->lock);
            state->landings.takeEnded(state->tree, false);
            earlier = state->landings.next();
        }
        if (!earlier)
            break;
        co_await *earlier;
    }
    // Given back to the object when none of its files land.
    const Item unsaved = *item;
    // Stays null when the operation fails or leaves nothing to land; in the latter case the save
    // succeeds without a further wait.
    FileLandings::LandingPtr landing;
    Result<void, StoreError> staged;
    {
        std::lock_guard guard(state->lock);
        state->prepareWrite();
        // Staging is closed on both paths below, by land() or by drop(), before the lock is
        // released, so no other save finds it half done.
        state->landings.stage(state->tree);
        staged = operation(*item);
        if (staged)
            landing = state->landings.land();
        else
            state->landings.drop();
    }
    // The next save may go on once this one is staged, not landed. It has to come after land():
    // the next save then finds this landing in its own loop and waits for it there.
    turn.finish();
    if (!staged)
        co_return staged;
    // Stays empty without a landing, and so the test below does not reach through a null
    // `landing`.
    std::optional<StoreError> landingError;
    if (landing) {
        // Taken in once its temporary files are written: renamed over the files, in the index.
        QFuture<void> written(landing->written);
        co_await written;
        std::optional<QFuture<std::optional<StoreError>>> synced;
        {
            // Both fields are read under the lock, after takeEnded() has dealt with the written
            // files. When `synced` is set, its result replaces the error read here and becomes the
            // final answer.
            std::lock_guard guard(state->lock);
            state->landings.takeEnded(state->tree, false);
            synced = landing->synced;
            landingError = landing->error;
        }
        if (synced)
            landingError = co_await *synced;
    }
    // What did not land at all leaves the object as it was; what landed, in full or in part,
    // stays in it as the disk now holds it.
    if (landingError && !landing->synced && !landing->partlyLanded)
        *item = unsaved;
    // Either way the store's view of the files changed: the new ones, or back to the disk's.
    if (self)
        self->afterOwnChange();
    if (landingError)
        co_return Failure{*landingError};
    co_return {};
}

// Not a coroutine itself: it hands back the task of land(), which holds the event and the closure
// until the save ends.
QCoro::Task<Result<void, StoreError>> EventStore::saveEventAsync(EventPtr event, Span span)
{
    State *state = d.get();
    return land<Event>(std::move(event), EntityType::Event, [state, span](Event &item) { return state->writer.saveEvent(item, span); });
}

QCoro::Task<Result<void, StoreError>> EventStore::removeEventAsync(EventPtr event, Span span)
{
    State *state = d.get();
    return land<Event>(std::move(event), EntityType::Event, [state, span](Event &item) { return state->writer.removeEvent(item, span); });
}

QCoro::Task<Result<void, StoreError>> EventStore::saveReminderAsync(ReminderPtr reminder)
{
    State *state = d.get();
    return land<Reminder>(std::move(reminder), EntityType::Reminder, [state](Reminder &item) { return state->writer.saveReminder(item); });
}

QCoro::Task<Result<void, StoreError>> EventStore::removeReminderAsync(ReminderPtr reminder)
{
    State *state = d.get();
    return land<Reminder>(std::move(reminder), EntityType::Reminder, [state](Reminder &item) { return state->writer.removeReminder(item); });
}

Result<void, StoreError> EventStore::removeReminder(const ReminderPtr &reminder, bool commitNow)
{
    State *state = d.get();
    return write(reminder.get(), EntityType::Reminder, commitNow, [state, reminder] { return state->writer.removeReminder(*reminder); });
}

// Stricter than refusal(): the token must equal this store's, so an object with token 0 does not
// pass as it would for a save.
Result<QByteArray, StoreError> EventStore::itemText(const CalendarItem &item)
{
    if (!d->allows(item.entityType()))
        return Failure{failure(StoreError::Code::AccessDenied)};
    if (ItemState::address(item).storeToken != d->token)
        return Failure{failure(StoreError::Code::ObjectOfAnotherStore)};
    std::lock_guard guard(d->lock);
    d->prepareWrite();
    return d->writer.itemText(item);
}

// Takes only a new item, so the text cannot overwrite the fields of a stored one. It is written at
// once, never held back, and the closure keeps its own copy of the text.
Result<void, StoreError> EventStore::restoreItemText(const CalendarItemPtr &item, const QByteArray &text)
{
    if (!item || !item->isNew())
        return Failure{failure(StoreError::Code::InternalFailure)};
    State *state = d.get();
    return write(item.get(), item->entityType(), true, [state, item, text] { return state->writer.restoreText(*item, text); });
}

// Runs the held-back operations in the order they were made, under one hold of the lock. The first
// failure ends the run: with three queued and the second failing, the first stays written, the
// third is not run, and the second's error is returned. An empty queue gives success.
Result<void, StoreError> EventStore::commit()
{
    Result<void, StoreError> outcome;
    bool wrote = false;
    {
        std::lock_guard guard(d->lock);
        std::vector<std::function<Result<void, StoreError>()>> operations = std::move(d->pending);
        // A moved-from vector is valid but not certain to be empty, hence the explicit clear.
        d->pending.clear();
        d->prepareWrite();
        for (auto &operation : operations) {
            outcome = operation();
            if (!outcome)
                break;
            wrote = true;
        }
    }
    // Asked of `wrote`, not of the outcome: files written before a failure have changed the store
    // as well.
    if (wrote)
        afterOwnChange();
    return outcome;
}

// Creates a calendar when the identifier is empty, otherwise rewrites the metadata of the stored
// one. On success `calendar` is replaced by what the tree read back, so a new calendar's
// identifier reaches the caller this way.
Result<void, StoreError> EventStore::saveCalendar(StoreCalendar &calendar)
{
    {
        std::lock_guard guard(d->lock);
        // Access to one of the two types is enough to get past here; allowsEvery() below then
        // decides for the calendar in question.
        if (!d->allows(EntityType::Event) && !d->allows(EntityType::Reminder))
            return Failure{failure(StoreError::Code::AccessDenied)};
        d->prepareWrite();
        QString identifier = calendar.identifier;
        if (identifier.isEmpty()) {
            if (!calendar.allowedEntityTypes)
                return Failure{failure(StoreError::Code::NoCalendar)};
            if (!d->allowsEvery(calendar))
                return Failure{failure(StoreError::Code::AccessDenied)};
            const SourceFolder *source = d->tree.source(calendar.source.identifier);
            if (!source)
                return Failure{failure(StoreError::Code::CalendarHasNoSource)};
            if (source->source.type == SourceType::Subscribed || source->source.type == SourceType::Birthdays)
                return Failure{failure(StoreError::Code::CalendarReadOnly)};
            auto created = d->tree.layout().createCollection(calendar, *source);
            if (!created)
                return Failure{created.error()};
            // From here on both branches agree: `identifier` names a stored calendar.
            identifier = created->calendar.identifier;
        } else {
            // The types are those of the stored calendar, whatever the caller's copy says.
            const Collection *collection = d->tree.collection(identifier);
            if (!collection)
                return Failure{failure(StoreError::Code::NoCalendar)};
            if (!d->allowsEvery(collection->calendar()))
                return Failure{failure(StoreError::Code::AccessDenied)};
            if (auto written = d->tree.layout().writeMetadata(collection->folder, calendar); !written)
                return written;
        }
        // The lookup is repeated after the refresh instead of keeping a Collection pointer from
        // before it. If the calendar is not found, the caller's copy stays as it was.
        d->tree.refresh(true, false);
        d->foldersChanged = true;
        if (const Collection *collection = d->tree.collection(identifier))
            calendar = collection->calendar();
    }
    afterOwnChange();
    return {};
}

// The access check uses the stored calendar, not the caller's copy, of which only the identifier
// is read. A failed removal returns before the refresh and the notification.
Result<void, StoreError> EventStore::removeCalendar(const StoreCalendar &calendar)
{
    {
        std::lock_guard guard(d->lock);
        if (!d->allows(EntityType::Event) && !d->allows(EntityType::Reminder))
            return Failure{failure(StoreError::Code::AccessDenied)};
        d->prepareWrite();
        const Collection *collection = d->tree.collection(calendar.identifier);
        if (!collection)
            return Failure{failure(StoreError::Code::NoCalendar)};
        if (!d->allowsEvery(collection->calendar()))
            return Failure{failure(StoreError::Code::AccessDenied)};
        if (auto removed = d->tree.layout().removeCollection(collection->folder, d->clock.now()); !removed)
            return removed;
        d->tree.refresh(true, false);
        d->foldersChanged = true;
    }
    afterOwnChange();
    return {};
}

} // namespace talvor
