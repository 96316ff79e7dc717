#pragma once

#include "toolkit/ShellLabel.h"

namespace talvor {

// A text that comes from the user's data or from another program (a title, notes, a list or
// calendar name, a contact field, a server message), in the shell's type. It is always shown
// as written: never read as markup, so a title such as "<b>x</b>" or one holding an image tag
// neither restyles itself nor makes the program load anything.
class DataLabel : public ShellLabel {
    Q_OBJECT

public:
    DataLabel(const QString &text, int pixelSize, QFont::Weight weight = QFont::Normal, qreal opacity = 1.0,
              QWidget *parent = nullptr);
};

} // namespace talvor
