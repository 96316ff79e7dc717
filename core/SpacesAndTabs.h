#pragma once

#include <QString>
#include <QStringView>

namespace talvor {

// A space (every Unicode space separator, the no-break space among them) or a tab.
bool isSpaceOrTab(QChar character);

// The text without the spaces and tabs at either end. Line breaks stay: the forms trim only what a user types by accident
// around a title or a name.
QString trimmedOfSpacesAndTabs(QStringView text);

} // namespace talvor
