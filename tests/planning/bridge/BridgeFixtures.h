#pragma once

#include "core/DurableFile.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "planning/bridge/LocalPlanningBridge.h"
#include "planning/bridge/LocalPlanningPayloads.h"
#include "planning/bridge/LocalPlanningScheduleContext.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/ScheduleStore.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// One computer on a temporary folder: the schedule store on its object store, with the
// schedule journal hook the planning coordinator installs, and the planning bridge over the
// "Planning" folder. Seams stop it at the places a program can stop.
namespace talvor::test {

class PlanningComputer {
public:
    using Row = ScheduleStore::SyncRecord;

    PlanningComputer() { restart(); }

    // A new program over the same files: new stores, bridge and journal objects.
    void restart()
    {
        bridge.reset();
        schedules.reset();
        local.reset();
        local.emplace(openLocalObjectStore(false, folder.filePath(QStringLiteral("Slot.sqlite"))));
        ObjectContext *context = local->context.get();
        schedules.emplace(
            local->context, local->status,
            [this, context]() -> Result<void, ObjectStoreError> {
                if (failScheduleSaves)
                    return Failure {ObjectStoreError {}};
                return context->save();
            },
            ScheduleStore::PlanningJournal(), Clock::system(), diagnostics);
        bridge.emplace(planningFolder(), Clock::system(),
                       [this](const QByteArray &bytes, const QString &path) -> Result<void, FileError> {
                           if (failJournalWrites && path.endsWith(LocalPlanningJournal::fileName))
                               return Failure {FileError {5, QStringLiteral("Input/output error")}};
                           return writeFileDurably(path, bytes);
                       });
    }

    // Journals every schedule change from now on, as the planning coordinator does.
    void attachJournal()
    {
        schedules->setPlanningJournal(
            [this](const QList<Row> &before,
                   const QList<Row> &after) -> Result<ScheduleStore::JournalCompletion, QString> {
                const Result<LocalPlanningScheduleContext, PlanningStoreError> context =
                    LocalPlanningScheduleContext::build(before, after, histories);
                if (!context)
                    return Failure {context.error().description()};
                const auto beforePayload = LocalPlanningPayloads::schedules(LocalPlanningPayloads::sortedSchedules(before));
                const auto afterPayload = LocalPlanningPayloads::schedules(LocalPlanningPayloads::sortedSchedules(after));
                const auto contextPayload = context->encoded();
                if (!beforePayload || !afterPayload || !contextPayload)
                    return Failure {QStringLiteral("cannot encode")};
                const Result<QString, LocalPlanningJournalError> id = bridge->journal().begin(
                    LocalPlanningDomains::schedules.toString(), *beforePayload, *afterPayload, *contextPayload);
                if (!id)
                    return Failure {id.error().description()};
                return ScheduleStore::JournalCompletion([this, id = *id, edits = context->edits] {
                    if (!commitAfterWrite)
                        return;
                    for (auto edit = edits.cbegin(); edit != edits.cend(); ++edit)
                        histories.insert(edit.key(), edit.value());
                    if (!bridge->journal().markCommitted(id))
                        qFatal("cannot mark the entry committed");
                });
            });
    }

    // The state of the three local sources; no links and no list order here.
    LocalPlanningBridge::Snapshot snapshot() { return {schedules->syncRecords().value(), {}, {}}; }

    PlanningStoreState planningState() { return waitForTask(bridge->store().load()).value(); }

    QString planningFolder() const { return folder.filePath(QStringLiteral("Planning")); }

    QTemporaryDir folder;
    DiagnosticsCenter diagnostics;
    std::optional<LocalObjectStore> local;
    std::optional<ScheduleStore> schedules;
    std::optional<LocalPlanningBridge> bridge;
    LocalPlanningScheduleContext::Histories histories;
    // Seams: the schedule store's save fails; the completion after a write does nothing (the
    // program stopped before it ran); writes of the journal file fail.
    bool failScheduleSaves = false;
    bool commitAfterWrite = true;
    bool failJournalWrites = false;
};

} // namespace talvor::test
