/*
 * Ties each settings pane to its raw value and its Russian and English titles through one constant
 * table. A pane finds its row by index, while a raw value is searched for row by row.
 */
#include "app/InterfaceRequests.h"

#include "localization/Localization.h"

#include <array>

namespace talvor {
namespace {
struct DestinationInfo {
    SettingsDestination destination;
    const char16_t *raw;
    const char16_t *ru;
    const char16_t *en;
};

// The rows stand in the order of the enum, because `info` takes the enumerator's value as the
// index: Planning is 5 and reads row 5. A new pane needs its row at the same position and a larger
// array size.
constexpr std::array<DestinationInfo, 10> destinations{{
    {SettingsDestination::General, u"general", u"Общее", u"General"},
    {SettingsDestination::AiModels, u"aiModels", u"Модели ИИ", u"AI Models"},
    {SettingsDestination::PrivacyDiagnostics, u"privacyDiagnostics", u"Приватность и диагностика", u"Privacy & Diagnostics"},
    {SettingsDestination::Invites, u"invites", u"Приглашения", u"Invitations"},
    {SettingsDestination::Sharing, u"sharing", u"Общий доступ", u"Sharing"},
    {SettingsDestination::Planning, u"planning", u"Планирование", u"Planning"},
    {SettingsDestination::Lists, u"lists", u"Списки и календари", u"Lists & Calendars"},
    {SettingsDestination::Trash, u"trash", u"Корзина", u"Trash"},
    {SettingsDestination::Support, u"support", u"Техническая поддержка", u"Technical support"},
    {SettingsDestination::SyncServer, u"syncServer", u"Сервер синхронизации", u"Sync Server"},
}};

const DestinationInfo &info(SettingsDestination destination)
{
    // The index is not checked, so the value has to be one of the enumerators.
    return destinations[size_t(destination)];
}
} // namespace

QString rawValue(SettingsDestination destination)
{
    return QString::fromUtf16(info(destination).raw);
}

std::optional<SettingsDestination> settingsDestinationFromRawValue(const QString &raw)
{
    // The comparison is case-sensitive: "trash" gives Trash, "Trash" gives nullopt.
    for (const DestinationInfo &entry : destinations) {
        if (raw == QStringView(entry.raw))
            return entry.destination;
    }
    return std::nullopt;
}

QString title(SettingsDestination destination)
{
    const DestinationInfo &entry = info(destination);
    return Localization::shared().localizedText(QString::fromUtf16(entry.ru), QString::fromUtf16(entry.en));
}

} // namespace talvor
