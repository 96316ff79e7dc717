#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// The folders that hold the program's installed documents, searched in this order:
// "<folder of the executable>/../share/talvor" (an installed program), then the source
// tree's resources folder (a program run from its build tree).
QStringList bundledResourceFolders();

// The path of the document "<name>.<extension>" in the first of `folders` that holds it;
// none when no folder does, or when the name or extension would leave the folder.
std::optional<QString> bundledResourcePath(const QString &name, const QString &extension,
                                           const QStringList &folders = bundledResourceFolders());

} // namespace talvor
