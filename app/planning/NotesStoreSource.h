#pragma once

#include "app/planning/PlanningCoordinatorInputs.h"

namespace talvor {

class LocalNotesStore;
class NotesViewModel;

// The notes as planning sync reads them: the notes store's notes and trash, and the notes
// model's cloud switch, which also governs the cloud half of planning sync. Main thread.
class NotesStoreSource final : public PlanningNotesSource {
public:
    // Both outlive the object.
    NotesStoreSource(LocalNotesStore &store, NotesViewModel &model) : m_store(store), m_model(model) {}

    bool cloudSyncEnabled() const override;
    QCoro::Task<QList<PlanningNote>> notes() override;
    QCoro::Task<Result<PlanningNotesRecovery, PlanningNotesError>> recovery() override;

private:
    LocalNotesStore &m_store;
    NotesViewModel &m_model;
};

} // namespace talvor
