#pragma once

#include <QString>
#include <QStringView>

namespace talvor {

// The text without the spaces (every Unicode space separator, the no-break space among them)
// and tabs at either end. Line breaks stay: the forms trim only what a user types by accident
// around a title or a name.
QString trimmedOfSpacesAndTabs(QStringView text);

} // namespace talvor
