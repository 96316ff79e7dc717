#pragma once

#include "capture/model/QuickPanelMode.h"
#include "shell/model/Workspace.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace talvor {

// The panes of the settings window, in their order; their raw values are stored and compared.
enum class SettingsDestination { General, AiModels, PrivacyDiagnostics, Invites, Sharing, Planning, Lists, Trash, Support, SyncServer };

QString rawValue(SettingsDestination destination);
// Only an exact raw value gives a pane.
std::optional<SettingsDestination> settingsDestinationFromRawValue(const QString &raw);
// The pane title in the interface language.
QString title(SettingsDestination destination);

// A request to show the quick panel.
struct CaptureRequest {
    QuickPanelMode mode = QuickPanelMode::Search;
    bool startsDictation = false;

    bool operator==(const CaptureRequest &) const = default;
};

} // namespace talvor
