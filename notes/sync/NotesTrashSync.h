#pragma once

#include "notes/sync/NotesPassContext.h"
#include "platform/cloud/CloudIdentifiers.h"

#include <QSet>
#include <QString>

namespace talvor {

// The trash half of a notes sync pass: pulls every record of the trash zone, checks each
// strictly, merges the sound ones into the local trash, lets the store expire old trash and
// pushes each local trash record whose cloud copy differs. It never deletes a cloud record:
// expiry and restoration travel as flags inside the records.
class NotesTrashSync {
public:
    static constexpr QStringView recordType = u"TalvorTrashItemV1";
    static constexpr QStringView payloadField = u"payload";
    static constexpr QStringView digestField = u"payloadSHA256";

    NotesTrashSync(NotesPassContext &context, CloudZoneID zone, const Clock &clock)
        : m_context(context), m_zone(std::move(zone)), m_clock(clock)
    {
    }

    // `problemKeys`: the document keys the documents half found missing or unsound; a restored
    // note among them is not yet reported restored to other computers.
    NotesPassOutcome<void> run(const QSet<QString> &problemKeys);

private:
    // A fetched record's trash record, or the error that ends the half (the record's name set
    // aside, its payload kept where it was read).
    NotesPassOutcome<NoteTrashRecord> check(const CloudRecord &record);
    NotesPassOutcome<void> setAside(const QString &name);
    NotesPassOutcome<void> push(const NoteTrashRecord &record, const std::optional<CloudRecord> &fetched);

    NotesPassContext &m_context;
    const CloudZoneID m_zone;
    const Clock &m_clock;
};

} // namespace talvor
