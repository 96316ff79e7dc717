/*
 * Picks the sentence that reports the state of planning sync. A failure is split by
 * isCloudFailure(): cloud causes are worded by cloudFailureText(), and the others are wrapped in a
 * sentence about this computer together with their own description. The waiting and set-aside
 * texts are fixed.
 */
#include "app/planning/PlanningSyncStatusText.h"

#include "core/LocalizedText.h"
#include "notes/sync/NotesSyncError.h"

namespace talvor {
namespace {

// The text the notes sync shows for the same cloud error: both halves of sync speak alike.
QString cloudCodeText(CloudErrorCode code)
{
    // The error is rebuilt from its code, so nothing else the original carried reaches the text.
    return cloudSyncErrorMessage(CloudError::make(code));
}

QString cloudFailureText(const PlanningCoordinatorError::Cause &cause)
{
    if (const CloudError *cloud = std::get_if<CloudError>(&cause))
        return cloudCodeText(cloud->code);
    // std::get throws for any other alternative, so this relies on isCloudFailure() admitting just
    // CloudError and PlanningSyncError; a type added there needs a branch here.
    const PlanningSyncError &sync = std::get<PlanningSyncError>(cause);
    // The code is tried first, so it decides the text even where the error also has a message of
    // its own.
    if (const std::optional<CloudErrorCode> code = sync.cloudCode())
        return cloudCodeText(*code);
    // Planning's own rules and ready-made messages say more than the general text.
    if (sync.planningError() || std::holds_alternative<LiveDataError>(sync.cause))
        return sync.description();
    // A sync error with neither a code nor its own message ends here.
    return cloudCodeText(CloudErrorCode::InternalError);
}

} // namespace

QString planningSyncFailureText(const PlanningCoordinatorError &error)
{
    if (error.isCloudFailure())
        return cloudFailureText(error.cause);
    return localizedFormat(u"Не удалось синхронизировать слоты и связи на этом компьютере: %@",
                           u"Couldn't sync schedules and links on this computer: %@", {error.description()});
}

QString planningSyncWaitingText()
{
    return localized(u"Изменения сохранены на этом компьютере и ожидают синхронизации.",
                     u"Changes are saved on this computer and waiting to sync.");
}

QString planningSyncSetAsideText()
{
    return localized(u"Некоторые локальные изменения слотов и связей не удалось перенести; они отложены в папку "
                     u"карантина.",
                     u"Some local schedule and link changes couldn't be carried over and were set aside in the "
                     u"Quarantine folder.");
}

} // namespace talvor
