#pragma once

#include <QString>
#include <QStringList>

namespace talvor {

// The directives of a format string as formatString reads them, each as written ("%@",
// "%d", "%.1f", "%2$@"), in order; "%%" is text, not a directive. Two format strings that
// take the same arguments in the same way have equal lists.
QStringList formatConversions(const QString &format);

} // namespace talvor
