/*
 * Chooses the tray entry's symbol, tints and spoken text by whether a recording runs, and turns
 * that choice into an icon.
 */
#include "app/scenes/MenuBarLabel.h"

#include "localization/Localization.h"
#include "platform/symbols/SymbolIcon.h"

namespace talvor {

MenuBarLabel MenuBarLabel::forRecording(bool recording, const QColor &plainTint)
{
    // Idle, the entry takes the caller's tint and has no second colour.
    if (!recording)
        return MenuBarLabel{QStringLiteral("checklist"), plainTint, std::nullopt, QString()};
    QColor faded(Qt::red);
    faded.setAlphaF(0.25f);
    return MenuBarLabel{QStringLiteral("record.circle.fill"), QColor(Qt::red), faded,
                        Localization::shared().localizedText(QStringLiteral("Идёт запись"), QStringLiteral("Recording"))};
}

QIcon MenuBarLabel::icon() const
{
    return SymbolIcon::icon(symbol, primary, secondary);
}

} // namespace talvor
