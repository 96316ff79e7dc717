#pragma once

#include "core/Result.h"
#include "platform/eventstore/internal/FileCalls.h"
#include "platform/eventstore/internal/FileRecord.h"
#include "platform/eventstore/StoreError.h"

#include <memory>
#include <optional>

namespace talvor {

// An item file read for a write: its tree as it is on disk now, and the stamp it had then,
// so that the write refuses to replace a version it did not read.
class EditableFile {
public:
    // Fails when the file is gone, cannot be read or is damaged (it is then never rewritten).
    // Writes and removals go through `calls`, which must outlive the object.
    static Result<EditableFile, StoreError> open(const QString &path, const FileCalls &calls);
    // A file that must not exist yet, holding `calendar` (a new, empty VCALENDAR by default).
    static EditableFile create(const QString &path, const FileCalls &calls, ical::Component calendar = {});

    EditableFile(EditableFile &&) = default;
    EditableFile &operator=(EditableFile &&) = default;

    const QString &path() const { return m_path; }
    icalcomponent *calendar() const { return m_calendar.get(); }
    ZoneResolver &zones() { return *m_zones; }

    // The series or single item of `uid` (no RECURRENCE-ID), and its overrides.
    icalcomponent *master(const QString &uid) const;
    icalcomponent *override(const QString &uid, Date recurrenceId);
    std::vector<icalcomponent *> components(const QString &uid) const;
    ComponentData read(icalcomponent *component) { return ComponentReader::read(component, *m_zones); }
    // Whether the file holds an item other than `uid`.
    bool holdsOtherItems(const QString &uid) const;
    // A copy of the tree that holds of its items only `uid`.
    ical::Component copyOf(const QString &uid) const;
    // Takes the components of `uid` out of the tree.
    void removeItem(const QString &uid);

    // Writes the tree over the file and answers the record of what was written (with the stamp
    // the file has after it: the one read when the write was staged to land later); refuses a
    // tree the reader would not read back whole.
    Result<FileRecordPtr, StoreError> write();
    // Removes the file, durably.
    Result<void, StoreError> remove();

private:
    EditableFile(QString path, ical::Component calendar, FileStamp stamp, const FileCalls &calls);
    Result<void, StoreError> checkUnchanged() const;

    QString m_path;
    ical::Component m_calendar;
    std::unique_ptr<ZoneResolver> m_zones;
    // Invalid for a file that does not exist yet.
    FileStamp m_stamp;
    const FileCalls *m_calls;
};

} // namespace talvor
