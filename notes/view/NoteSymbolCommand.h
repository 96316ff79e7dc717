#pragma once

#include <QString>

class QWidget;

namespace talvor {

class SymbolButton;

// A command of the notes views drawn as its symbol in a frame `frameWidth` wide, named for
// assistive technology by its tooltip.
SymbolButton *noteSymbolCommand(const QString &name, const QString &symbol, const QString &tip, int pixelSize,
                                int frameWidth, QWidget *parent);

} // namespace talvor
