#pragma once

#include "core/Date.h"
#include "planning/preview/PreviewObjectKind.h"
#include "planning/preview/PreviewReference.h"
#include "planning/records/SourceDescriptor.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningSource.h"
#include "store/gateway/EventIdentityJournal.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvor {

// What the planning coordinator publishes of planning sync, as the section shows it.
struct PlanningSyncState {
    bool running = false;
    std::optional<QString> issue;
    std::optional<Date> lastSync;
    int unresolvedCount = 0;
    int conflicts = 0;
    QList<PlanningExtensions::SourceDescriptor> unresolvedSources;
    QList<PlanningSource> sources;
    QList<EventIdentityJournal::Receipt> pendingEventEdits;
    QList<PreviewReference> unresolvedObjects;
    QHash<QString, QString> objectTitles;
    QList<PlanningCandidate> localCandidates;
};

// The calls behind the section's controls; each starts its work and returns at once.
struct PlanningSyncActions {
    std::function<PlanningSyncState()> state;
    std::function<void()> sync;
    std::function<void(const PlanningExtensions::SourceDescriptor &, const PlanningSource &)> matchSource;
    std::function<void(const EventIdentityJournal::Receipt &, const PlanningCandidate &)> matchEventEdit;
    std::function<void(PreviewObjectKind, const QString &key, const PlanningCandidate &)> matchObject;
    std::function<void()> loadContacts;
    // A candidate's line in the match menus.
    std::function<QString(const PlanningCandidate &)> choiceLabel;
    // The title of the account that holds the calendar or list; none when the store has none.
    std::function<std::optional<QString>(const QString &sourceID)> accountTitle;
};

// The planning sync section: the last outcome, "Sync links and schedules", the counters, and
// a match menu for every calendar, event edit and object a pass could not settle by itself,
// with "Load contacts for matching" while a person waits. Owners call refresh when the
// coordinator's state changes. Controls are named "settings.planningSync.<what>".
class PlanningSyncSection : public QWidget {
    Q_OBJECT

public:
    explicit PlanningSyncSection(PlanningSyncActions actions, QWidget *parent = nullptr);

    void refresh();

private:
    QWidget *sourceRow(const PlanningExtensions::SourceDescriptor &descriptor, const PlanningSyncState &state,
                       QWidget *parent);
    QWidget *menuRow(const QString &title, const QString &name, const QList<PlanningCandidate> &choices,
                     std::function<void(const PlanningCandidate &)> choose, QWidget *parent);

    PlanningSyncActions m_actions;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
};

} // namespace talvor
