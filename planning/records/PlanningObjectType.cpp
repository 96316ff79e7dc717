/*
 * Maps a kind to its objectType text: two kinds get a text of their own here, while the others
 * listed leave the switch and take rawValue.
 */
#include "planning/records/PlanningObjectType.h"

using namespace Qt::StringLiterals;

namespace talvor {

QString planningObjectType(PreviewObjectKind kind)
{
    switch (kind) {
    case PreviewObjectKind::Task: return u"reminder"_s;
    case PreviewObjectKind::Person: return u"contact"_s;
    case PreviewObjectKind::Event:
    case PreviewObjectKind::Note:
    case PreviewObjectKind::Recording:
    case PreviewObjectKind::Project:
    case PreviewObjectKind::ReminderList:
        break;
    }
    return rawValue(kind);
}

} // namespace talvor
