#pragma once

#include <QWidget>

namespace talvor {

// Where the keyboard goes when a sheet, palette or popover opens: its first text field in the
// order Tab visits them (an editable line, text or spin field shown and enabled); where it has
// none, the control it focused itself while it was shown; else the container itself.
namespace FirstField {

// The first text field of `container`, or null.
QWidget *of(const QWidget &container);

// Gives the focus as above.
void focus(QWidget &container, Qt::FocusReason reason);

} // namespace FirstField

} // namespace talvor
