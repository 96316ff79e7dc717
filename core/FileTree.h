#pragma once

#include "core/DurableFile.h"
#include "core/Result.h"

#include <QString>

namespace talvor {

// Measuring and removing what lies at a path without ever following a symbolic link: a link
// counts as nothing and is removed itself, never what it points to.

// Whether anything, a dangling link included, is at `path`.
bool pathExists(const QString &path);

// The bytes of the regular files at or under `path`: the file's logical size, or the sum over
// a folder's regular files at any depth. Links and special files add nothing; what cannot be
// read adds nothing.
qint64 fileTreeSize(const QString &path);

// Removes what is at `path`: a file or a link by unlinking it, a folder with all its contents,
// walked through descriptors so that a link swapped in during the walk is removed rather than
// entered. The removal is refused when the real folder holding `path` lies outside `root`
// (a parent folder that is a link to somewhere else). Nothing at `path` is no error.
Result<void, FileError> removeFileTree(const QString &path, const QString &root);

} // namespace talvor
