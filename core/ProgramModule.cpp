#include "core/ProgramModule.h"

#include <QLibrary>

namespace talvor {

Result<QFunctionPointer, QString> programModuleEntry(const QString &path, const char *name)
{
    // A loaded library stays loaded when its QLibrary goes: only unload() takes it out.
    QLibrary module(path);
    if (!module.load())
        return Failure{module.errorString()};
    if (QFunctionPointer entry = module.resolve(name))
        return entry;
    return Failure{module.errorString()};
}

} // namespace talvor
