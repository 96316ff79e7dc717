#pragma once

#include "core/Result.h"

#include <QString>
#include <QtGlobal>

namespace talvor {

// The entry `name` of one of the program's own modules, at `path`: code over system libraries
// that only a feature used later needs (the text recogniser, the sound server's client, the
// speech recogniser), so that starting the program does not load them. The module is loaded
// at the first look-up and stays loaded; looking up from several threads at once is safe.
// Fails with the loader's reason when the module or the entry cannot be found.
Result<QFunctionPointer, QString> programModuleEntry(const QString &path, const char *name);

// The same, as a pointer to the entry's function type.
template <typename Function>
Result<Function *, QString> programModuleFunction(const QString &path, const char *name)
{
    Result<QFunctionPointer, QString> entry = programModuleEntry(path, name);
    if (!entry)
        return Failure{entry.error()};
    return reinterpret_cast<Function *>(entry.value());
}

} // namespace talvor
