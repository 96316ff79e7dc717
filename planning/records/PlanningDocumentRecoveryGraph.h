#pragma once

#include "core/Result.h"
#include "planning/records/DocumentRestoreRedirect.h"
#include "planning/records/PlanningExtensionsInvalid.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace talvor {

// What the notes trash means for planning data that refers to note documents: the restore
// redirects that should be stored and are not yet, and for every deleted document whose
// whole chain of redirects is stored, the live document it continues as. A document is
// mapped only along stored redirects; a withdrawn or doubtful redirect, a quarantined note,
// redirect or trash record, a document both live and deleted, a document restored twice or a
// cycle keeps the documents concerned out of the result. A new chain so takes effect in two
// constructions: the first returns its redirects, the one after they are stored the mapping.
struct PlanningDocumentRecoveryGraph {
    // One trash archive of the notes store.
    struct Archive {
        // The archive's id, a lower-case digest.
        QString archiveID;
        // The note document the archive holds.
        QString originalDocumentID;
        // Whether the archive has been restored from the trash.
        bool restored = false;

        bool operator==(const Archive &) const = default;
    };

    // Redirects to store, sorted by archive id, each of schema version 1 and not revoked.
    QList<PlanningExtensions::DocumentRestoreRedirect> redirects;
    // Original document id -> the id of the live document it continues as.
    QHash<QString, QString> documentMapping;

    // The graph of the trash `archives`, the note documents marked deleted and those present,
    // every redirect stored in the planning state and the record names quarantined by the
    // planning and notes stores (of which "note-" + document id, "documentRestore-" + archive
    // id and "trash-" + archive id matter). Fails with Invalid::InvalidRecord only when a
    // stored redirect, or one an archive implies, breaks the redirect rules.
    static Result<PlanningDocumentRecoveryGraph, PlanningExtensions::Invalid>
    build(const QList<Archive> &archives, const QSet<QString> &deletedDocumentIDs, const QSet<QString> &liveDocumentIDs,
          const QList<PlanningExtensions::DocumentRestoreRedirect> &storedRedirects, const QSet<QString> &quarantinedNames);
};

} // namespace talvor
