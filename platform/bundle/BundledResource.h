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

// Opens the document with the user's default application. When it is missing, or the
// desktop cannot open it, the system beep sounds instead. Returns whether it was handed over.
bool openBundledResource(const QString &name, const QString &extension);

} // namespace talvor
