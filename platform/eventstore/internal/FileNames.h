#pragma once

#include <QString>

namespace talvor::FileNames {

// The file name of an item with `uid`: the UID itself when it consists of safe characters
// only (letters, digits, "-", "_", ".", "@", "+"; not leading "."), otherwise a SHA-256 of it.
// Either way the name never leaves the collection folder.
QString forUid(const QString &uid, int attempt = 0);

} // namespace talvor::FileNames
