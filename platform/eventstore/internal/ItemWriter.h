#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "platform/eventstore/internal/EditableFile.h"
#include "platform/eventstore/Event.h"
#include "platform/eventstore/internal/ItemFactory.h"
#include "platform/eventstore/Reminder.h"
#include "platform/eventstore/StoreError.h"
#include "platform/eventstore/internal/TreeIndex.h"

namespace talvor {

// Writes events and reminders into their files. A save re-reads the file, applies only the
// property groups the object changed since it was read, and refuses when one of them was
// changed on disk as well; everything else in the file stays as it was.
//
// A move to another collection writes the copy first and removes the original after it; when
// the removal fails the copy goes again, so that the item stays where it was.
class ItemWriter {
public:
    ItemWriter(TreeIndex &tree, const ItemFactory &factory, const Clock &clock, FileCalls calls = FileCalls::system())
        : m_tree(tree), m_factory(factory), m_clock(clock), m_calls(std::move(calls))
    {
    }

    Result<void, StoreError> saveEvent(Event &event, Span span);
    Result<void, StoreError> removeEvent(Event &event, Span span);
    Result<void, StoreError> saveReminder(Reminder &reminder);
    Result<void, StoreError> removeReminder(Reminder &reminder);

    // The stored item's file as iCalendar text that holds of its items only this one, with
    // the time zones it names and every property as written (ItemText.cpp).
    Result<QByteArray, StoreError> itemText(const CalendarItem &item) const;
    // Writes the one item `text` holds, under its own UID and with every property, as a new
    // file of the calendar `item` names, and loads `item` from it. Fails when that calendar
    // already holds the UID or the text holds anything but one item of the item's type.
    Result<void, StoreError> restoreText(CalendarItem &item, const QByteArray &text);

private:
    // The series of an occurrence as it is in the file now.
    struct SeriesTarget {
        icalcomponent *master = nullptr;
        icalcomponent *override = nullptr;
        // Without an override of its own: the earlier override with RANGE=THISANDFUTURE that
        // governs the occurrence, if any.
        icalcomponent *rangeOverride = nullptr;
        ComponentData series;
        // The occurrence as the file has it now: the override, or the series at its time.
        ComponentData occurrence;
        CivilTime recurrenceId;
    };

    Result<Collection *, StoreError> destination(const CalendarItem &item) const;
    Result<Collection *, StoreError> home(const CalendarItem &item) const;
    Result<SeriesTarget, StoreError> locate(EditableFile &file, const ItemAddress &address) const;

    Result<void, StoreError> create(CalendarItem &item, Collection &collection);
    Result<void, StoreError> saveSingle(CalendarItem &item, Collection &from, Collection &to);
    Result<void, StoreError> saveOccurrence(Event &event, Span span, Collection &from, Collection &to);
    Result<void, StoreError> splitSeries(Event &event, EditableFile &file, SeriesTarget &target, ItemFieldSet changed,
                                         Collection &from, Collection &to);
    Result<void, StoreError> remove(CalendarItem &item, Span span);
    Result<void, StoreError> removeWhole(CalendarItem &item, EditableFile &file, Collection &collection);
    // Removes the file; done once it is gone, even when its folder could not be synced.
    Result<void, StoreError> removeFile(EditableFile &file);

    // Writes the file back (or into `to`, removing it from `from`) and reloads the object.
    Result<void, StoreError> finish(CalendarItem &item, EditableFile &file, Collection &from, Collection &to,
                                    std::optional<Date> recurrenceId);
    // The move of an item out of a file that holds others: a file of its own `name` in `to`,
    // and the file without it.
    Result<void, StoreError> moveOut(CalendarItem &item, EditableFile &file, Collection &from, Collection &to,
                                     const QString &name, std::optional<Date> recurrenceId);
    void reload(CalendarItem &item, Collection &collection, const FileRecordPtr &record, std::optional<Date> recurrenceId) const;
    // A file name in `collection` for `uid` that no other item uses; fails when the
    // collection already holds `uid`.
    Result<QString, StoreError> freeFileName(const Collection &collection, const QString &uid, const QString &preferred) const;

    TreeIndex &m_tree;
    const ItemFactory &m_factory;
    const Clock &m_clock;
    FileCalls m_calls;
};

} // namespace talvor
