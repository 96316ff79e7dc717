#pragma once

#include <QString>

namespace talvor {

// An error description followed by the file it concerns and what the system said:
// "Cannot read the item (/path/to/file): Permission denied". Empty parts are left out.
QString describedWithFile(const QString &description, const QString &path, const QString &detail);

} // namespace talvor
