/*
 * Words each kind of defaults-file problem as an English sentence, filling in the file path, the
 * detail and, for a damaged file, the path of its copy.
 */
#include "platform/defaults/DefaultsProblem.h"

using namespace Qt::StringLiterals;

namespace talvor {

QString DefaultsProblem::description() const
{
    // Each case returns and there is no default, so a new DefaultsError needs its own sentence
    // here.
    switch (error) {
    case DefaultsError::Unreadable:
        return u"The settings file %1 could not be read (%2). Talvor uses default settings for now "
               "and leaves the file unchanged; changes are not saved."_s.arg(filePath, detail);
    case DefaultsError::Damaged:
        // Unlike the other load problems this does not say that changes are unsaved, because the
        // store goes on writing once the copy exists.
        return u"The settings file %1 was damaged (%2) and a copy of it was kept at %3. Talvor started "
               "with default settings."_s.arg(filePath, detail, preservedCopyPath);
    case DefaultsError::NotPreserved:
        return u"The settings file %1 was damaged and could not be copied aside (%2). Talvor uses default "
               "settings for now and leaves the file unchanged; changes are not saved."_s.arg(filePath, detail);
    case DefaultsError::NewerFormat:
        return u"The settings file %1 was written by a newer version of Talvor (%2). Talvor uses default "
               "settings for now and leaves the file unchanged; changes are not saved."_s.arg(filePath, detail);
    case DefaultsError::WriteFailed:
        return u"Settings could not be saved to %1 (%2). Changes last until Talvor quits."_s.arg(filePath, detail);
    }
    Q_UNREACHABLE();
}

} // namespace talvor
