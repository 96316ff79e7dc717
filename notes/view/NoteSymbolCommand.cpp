/*
 * Builds a symbol button for the notes views, set up in one place.
 */
#include "notes/view/NoteSymbolCommand.h"

#include "toolkit/SymbolButton.h"

namespace talvor {

SymbolButton *noteSymbolCommand(const QString &name, const QString &symbol, const QString &tip, int pixelSize,
                                int frameWidth, QWidget *parent)
{
    auto *button = new SymbolButton(symbol, pixelSize, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    // The button shows a symbol, so its name must come from the tip.
    button->setAccessibleName(tip);
    button->setFrameWidth(frameWidth);
    return button;
}

} // namespace talvor
