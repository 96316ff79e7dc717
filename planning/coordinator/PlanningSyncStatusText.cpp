/*
 * Chooses the texts that tell the user how planning sync is doing: failed, waiting, or with
 * changes set aside. A failure is first split by isCloudFailure(). Cloud causes are reduced to an
 * error code where possible and mapped to a ready-made message; any other error has its own
 * description put into a general sentence.
 */
#include "planning/coordinator/PlanningSyncStatusText.h"

#include "core/LocalizedText.h"

namespace talvor {
namespace {

QString cloudCodeText(CloudErrorCode code)
{
    switch (code) {
    case CloudErrorCode::NetworkUnavailable:
    case CloudErrorCode::NetworkFailure:
    case CloudErrorCode::ServiceUnavailable:
    case CloudErrorCode::RequestRateLimited:
    case CloudErrorCode::ZoneBusy:
        return localized(u"Нет связи с iCloud. Изменения сохранены на Mac; синхронизация повторится позже.",
                         u"iCloud is unavailable. Changes are saved on this Mac; sync will retry later.");
    case CloudErrorCode::NotAuthenticated:
        return localized(u"Войдите в iCloud в настройках macOS. Заметки доступны на этом Mac.",
                         u"Sign in to iCloud in macOS Settings. Notes are available on this Mac.");
    case CloudErrorCode::ServerRecordChanged:
        return localized(u"В iCloud появилась новая версия. Изменения сохранены; синхронизация повторится.",
                         u"A newer version is in iCloud. Changes are saved; sync will retry.");
    case CloudErrorCode::QuotaExceeded:
        return localized(u"В iCloud не хватает места. Изменения сохранены на Mac.",
                         u"iCloud storage is full. Changes are saved on this Mac.");
    // Codes without a message of their own share the general text below, among them the
    // InternalError that cloudFailureText passes in.
    default:
        break;
    }
    return localized(u"Не удалось синхронизировать заметки с iCloud. Изменения сохранены на Mac. Если ошибка "
                     u"повторяется, обратитесь в поддержку Talvor.",
                     u"Couldn't sync notes with iCloud. Changes are saved on this Mac. If the problem persists, "
                     u"contact Talvor support.");
}

// Call this only for a CloudError or a PlanningSyncError: std::get throws std::bad_variant_access
// for any other alternative. planningSyncFailureText asks isCloudFailure() first.
QString cloudFailureText(const PlanningCoordinatorError::Cause &cause)
{
    if (const CloudError *cloud = std::get_if<CloudError>(&cause))
        return cloudCodeText(cloud->code);
    const PlanningSyncError &sync = std::get<PlanningSyncError>(cause);
    // The code is tried first, so a sync error that wraps a cloud error reads the same as the bare
    // cloud error, even if it has a description of its own.
    if (const std::optional<CloudErrorCode> code = sync.cloudCode())
        return cloudCodeText(*code);
    // Planning's own rules and ready-made messages say more than the general text.
    if (sync.planningError() || std::holds_alternative<LiveDataError>(sync.cause))
        return sync.description();
    // Nothing specific is known at this point. InternalError has no case in cloudCodeText, which
    // makes it the way to the general message.
    return cloudCodeText(CloudErrorCode::InternalError);
}

} // namespace

QString planningSyncFailureText(const PlanningCoordinatorError &error)
{
    if (error.isCloudFailure())
        return cloudFailureText(error.cause);
    // Not a cloud matter, so the text speaks of this Mac and the error's own description takes the
    // place of %@.
    return localizedFormat(u"Не удалось синхронизировать слоты и связи на этом Mac: %@",
                           u"Couldn't sync schedules and links on this Mac: %@", {error.description()});
}

QString planningSyncWaitingText()
{
    return localized(u"Изменения сохранены на Mac и ожидают синхронизации.",
                     u"Changes are saved on this Mac and waiting to sync.");
}

QString planningSyncSetAsideText()
{
    return localized(u"Некоторые локальные изменения слотов и связей не удалось перенести; они отложены в папку "
                     u"карантина.",
                     u"Some local schedule and link changes couldn't be carried over and were set aside in the "
                     u"Quarantine folder.");
}

} // namespace talvor
