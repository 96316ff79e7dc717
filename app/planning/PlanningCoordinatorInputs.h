#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "planning/records/PlanningDocumentRecoveryGraph.h"

#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

namespace talvor {

// Why the notes could not be read for planning sync.
struct PlanningNotesError {
    enum class Kind {
        // Neither the notes file nor its backup can be read.
        StoreUnreadable,
        // A trash record's identity does not follow from its content.
        InvalidTrashRecord,
        // A note or folder breaks the document rules.
        InvalidDocument,
    };

    Kind kind = Kind::StoreUnreadable;
    // What went wrong, in English, for diagnostics.
    QString detail;

    // In the interface language.
    QString description() const;

    bool operator==(const PlanningNotesError &) const = default;
};

// A note as a planning candidate sees it.
struct PlanningNote {
    QString id;
    QString name;
    bool transcript = false;

    bool operator==(const PlanningNote &) const = default;
};

// What the notes store says about deleted and restored notes.
struct PlanningNotesRecovery {
    // One archive per trash record, its identity checked.
    QList<PlanningDocumentRecoveryGraph::Archive> archives;
    QSet<QString> deletedNoteIDs;
    QSet<QString> liveNoteIDs;
    // Record keys the notes sync set aside.
    QSet<QString> quarantinedKeys;

    bool operator==(const PlanningNotesRecovery &) const = default;
};

// The notes as planning sync reads them, and the notes CalDAV switch that also governs the
// CalDAV half of planning sync. Main thread.
class PlanningNotesSource {
public:
    virtual ~PlanningNotesSource() = default;

    virtual bool cloudSyncEnabled() const = 0;
    // The notes of the store, or the notes screen's list when the store cannot be read.
    virtual QCoro::Task<QList<PlanningNote>> notes() = 0;
    virtual QCoro::Task<Result<PlanningNotesRecovery, PlanningNotesError>> recovery() = 0;
};

// A contact as the contacts service last loaded it.
struct PlanningContact {
    QString id;
    QString name;
    QStringList emails;
    QStringList phones;

    bool operator==(const PlanningContact &) const = default;
};

// The calendar screen's visible range.
struct PlanningVisibleRange {
    Date start;
    Date end;

    bool operator==(const PlanningVisibleRange &) const = default;
};

// What the planning coordinator asks of the screens and services above it. Every member is
// required; all run on the main thread.
struct PlanningScreens {
    // The contacts as last loaded (empty before contacts access is granted).
    std::function<QList<PlanningContact>()> contacts;
    // The range the calendar shows; its events are offered as candidates.
    std::function<PlanningVisibleRange()> visibleRange;
    // The locale of the interface language, for the labels of events.
    std::function<QLocale()> interfaceLocale;
    // Reloads the calendar, then the reminders, after the schedule store was written.
    std::function<QCoro::Task<>()> reloadAfterScheduleChange;
};

} // namespace talvor
