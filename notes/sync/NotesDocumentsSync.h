#pragma once

#include "notes/sync/NotesCloudSyncing.h"
#include "notes/sync/NotesPassContext.h"
#include "platform/cloud/CloudIdentifiers.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace talvor {

class NotesTrashSync;

// The documents half of a notes sync pass, with the trash half between its pull and its push:
// lists the whole documents zone, takes unchanged documents by their fingerprint and checks
// every other one strictly, sets aside what is missing or unsound, lets the store merge what
// was accepted, then pushes the local documents the cloud lacks in their current form. Nothing
// missing or broken in the cloud deletes or overwrites local data.
class NotesDocumentsSync {
public:
    // `clock` judges the dates of deletions from other computers.
    NotesDocumentsSync(NotesPassContext &context, CloudZoneID zone, NotesTrashSync &trash, const Clock &clock)
        : m_context(context), m_zone(std::move(zone)), m_trash(trash), m_clock(clock)
    {
    }

    NotesPassOutcome<NotesCloudPassResult> run();

private:
    NotesPassOutcome<void> pull(const QMap<QString, NotesSyncRecord> &local, const QSet<QString> &quarantined);
    NotesPassOutcome<void> take(const CloudRecord &listed, const QMap<QString, NotesSyncRecord> &local,
                                const QSet<QString> &quarantined);
    NotesPassOutcome<void> push(const NotesSyncRecord &record);
    void setStatus(QString text) { m_statusText = std::move(text); }

    NotesPassContext &m_context;
    const CloudZoneID m_zone;
    NotesTrashSync &m_trash;
    const Clock &m_clock;

    QSet<QString> m_seen;
    QSet<QString> m_problemKeys;
    QMap<QString, CloudRecord> m_remote;
    QMap<QString, NotesSyncRecord> m_accepted;
    std::optional<QString> m_statusText;
    int m_pushed = 0;
    // Whether a payload of this pass went to the quarantine folder.
    bool m_keptPayloads = false;
};

} // namespace talvor
