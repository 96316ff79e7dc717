/*
 * Holds one calendar file in memory between reading and rewriting, and refuses to replace or
 * delete a file that changed in the meantime. Opening parses the file and records a stamp of its
 * state on disk; creating starts with an invalid stamp, meaning that nothing may exist at the path
 * yet. Callers edit the component tree through the pointers handed out by UID, then write or
 * remove, and both compare the stamp with the disk first. The lookups and edits take no lock
 * themselves, while opening, creating and serializing hold the ical mutex.
 */
#include "platform/eventstore/internal/EditableFile.h"

#include "core/DurableFile.h"

#include <QFileInfo>

#include <tuple>
#include <utility>

namespace talvor {
namespace {

StoreError fileError(StoreError::Code code, const QString &path, const QString &detail = {})
{
    return StoreError{code, path, detail};
}

} // namespace

// The resolver is given the pointer from m_calendar because the parameter is already moved from,
// so m_calendar must stay declared before m_zones. Only the address of `calls` is kept: it must
// outlive this object.
EditableFile::EditableFile(QString path, ical::Component calendar, FileStamp stamp, const FileCalls &calls)
    : m_path(std::move(path)), m_calendar(std::move(calendar)), m_zones(std::make_unique<ZoneResolver>(m_calendar.get())),
      m_stamp(stamp), m_calls(&calls)
{
}

Result<EditableFile, StoreError> EditableFile::open(const QString &path, const FileCalls &calls)
{
    const FileStamp stamp = FileStamp::of(path);
    if (!stamp.isValid())
        return Failure{fileError(StoreError::Code::ItemNotFound, path)};
    auto bytes = readWholeFile(path);
    if (!bytes)
        return Failure{fileError(StoreError::Code::FileUnreadable, path, bytes.error().description)};
    // The stamp is taken on both sides of the read: if another program replaced the file in
    // between, the bytes might not belong to the first stamp, and later checks would compare
    // against the wrong state.
    if (FileStamp::of(path) != stamp)
        return Failure{fileError(StoreError::Code::ChangedOnDisk, path)};
    std::lock_guard lock(ical::mutex());
    ical::Component calendar = ical::parse(*bytes);
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT || ical::hasParseErrors(calendar.get()))
        return Failure{fileError(StoreError::Code::FileDamaged, path)};
    QString refused;
    // The items themselves are dropped; the pass runs for `refused`, which names a property whose
    // date could not be read.
    std::ignore = FileParser::items(calendar.get(), refused);
    if (!refused.isEmpty())
        return Failure{fileError(StoreError::Code::FileDamaged, path, QStringLiteral("invalid date or time in %1").arg(refused))};
    return EditableFile(path, std::move(calendar), stamp, calls);
}

EditableFile EditableFile::create(const QString &path, const FileCalls &calls, ical::Component calendar)
{
    std::lock_guard lock(ical::mutex());
    // A calendar passed in is taken as it is, without adding VERSION or PRODID.
    if (calendar)
        return EditableFile(path, std::move(calendar), FileStamp(), calls);
    calendar.reset(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Talvor//Calendar Store//EN"));
    return EditableFile(path, std::move(calendar), FileStamp(), calls);
}

// The pointers still belong to m_calendar and dangle once removeItem has freed them.
std::vector<icalcomponent *> EditableFile::components(const QString &uid) const
{
    std::vector<icalcomponent *> result;
    for (icalcomponent *child : ical::children(m_calendar.get(), ICAL_ANY_COMPONENT)) {
        if (ComponentReader::isItem(child) && ical::valueText(ical::firstProperty(child, ICAL_UID_PROPERTY)) == uid)
            result.push_back(child);
    }
    return result;
}

// Null also when the file holds just overrides of the series.
icalcomponent *EditableFile::master(const QString &uid) const
{
    for (icalcomponent *component : components(uid)) {
        if (!ical::firstProperty(component, ICAL_RECURRENCEID_PROPERTY))
            return component;
    }
    return nullptr;
}

// Instants are compared, not wall clocks: a RECURRENCE-ID of 09:00 in a zone two hours ahead of
// UTC matches 07:00 UTC.
icalcomponent *EditableFile::override(const QString &uid, Date recurrenceId)
{
    for (icalcomponent *component : components(uid)) {
        const std::optional<CivilTime> value = m_zones->read(ical::firstProperty(component, ICAL_RECURRENCEID_PROPERTY));
        if (value && value->instant() == recurrenceId)
            return component;
    }
    return nullptr;
}

bool EditableFile::holdsOtherItems(const QString &uid) const
{
    for (icalcomponent *child : ical::children(m_calendar.get(), ICAL_ANY_COMPONENT)) {
        if (ComponentReader::isItem(child) && ical::valueText(ical::firstProperty(child, ICAL_UID_PROPERTY)) != uid)
            return true;
    }
    return false;
}

// Children that are not items, such as time zones, stay in the copy, so its times can still be
// resolved.
ical::Component EditableFile::copyOf(const QString &uid) const
{
    ical::Component copy = ical::clone(m_calendar.get());
    for (icalcomponent *child : ical::children(copy.get(), ICAL_ANY_COMPONENT)) {
        if (ComponentReader::isItem(child) && ical::valueText(ical::firstProperty(child, ICAL_UID_PROPERTY)) != uid) {
            icalcomponent_remove_component(copy.get(), child);
            // Removing only detaches the child; it has to be freed separately.
            icalcomponent_free(child);
        }
    }
    return copy;
}

void EditableFile::removeItem(const QString &uid)
{
    for (icalcomponent *component : components(uid)) {
        icalcomponent_remove_component(m_calendar.get(), component);
        icalcomponent_free(component);
    }
}

Result<void, StoreError> EditableFile::checkUnchanged() const
{
    const FileStamp now = FileStamp::of(m_path);
    // With a valid stamp, a changed or vanished file gives ChangedOnDisk; with an invalid one, any
    // file found at the path gives DuplicateItem.
    if (m_stamp.isValid() ? now != m_stamp : now.isValid())
        return Failure{fileError(m_stamp.isValid() ? StoreError::Code::ChangedOnDisk : StoreError::Code::DuplicateItem, m_path)};
    return {};
}

Result<FileRecordPtr, StoreError> EditableFile::write()
{
    QByteArray bytes;
    {
        std::lock_guard lock(ical::mutex());
        bytes = ical::serialize(m_calendar.get());
    }
    // What the reader would refuse is never written.
    auto record = std::make_shared<FileRecord>(FileParser::parse(QFileInfo(m_path).fileName(), FileStamp(), bytes));
    if (!record->problem.isEmpty())
        return Failure{fileError(StoreError::Code::InternalFailure, m_path, record->problem)};
    // Checked after serializing and parsing, to keep the gap before the write short. A failure up
    // to here leaves the disk and m_stamp as they were.
    if (auto unchanged = checkUnchanged(); !unchanged)
        return Failure{unchanged.error()};
    if (auto written = m_calls->write(m_path, bytes); !written)
        return Failure{fileError(StoreError::Code::FileNotWritable, m_path, written.error().description)};
    // A write staged to land later leaves the file as read (or absent) until then.
    m_stamp = FileStamp::of(m_path);
    // The record was parsed with an empty stamp, since the file's new state is known only after
    // the write.
    record->stamp = m_stamp;
    return FileRecordPtr(std::move(record));
}

Result<void, StoreError> EditableFile::remove()
{
    if (auto unchanged = checkUnchanged(); !unchanged)
        return unchanged;
    if (auto removed = m_calls->remove(m_path); !removed)
        return Failure{fileError(StoreError::Code::FileNotWritable, m_path, removed.error().description)};
    // With the stamp invalid again, a later write expects the path to be free.
    m_stamp = FileStamp();
    return {};
}

} // namespace talvor
