#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <optional>

namespace talvor {

// The symbol of the tray entry: the red record symbol while a meeting is recorded, the plain
// checklist otherwise.
struct MenuBarLabel {
    QString symbol;
    QColor primary;
    std::optional<QColor> secondary;
    // Empty when the symbol needs no words of its own.
    QString accessibilityLabel;

    static MenuBarLabel forRecording(bool recording, const QColor &plainTint);
    QIcon icon() const;
};

} // namespace talvor
