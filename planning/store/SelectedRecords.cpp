#include "planning/store/SelectedRecords.h"

#include <algorithm>

namespace talvor {

QList<SelectedRecord> selectedRecords(const PlanningStoreState &state, std::initializer_list<QStringView> types)
{
    QList<SelectedRecord> selected;
    for (const PlanningStoreEntry &entry : state.records) {
        if (std::any_of(types.begin(), types.end(), [&entry](QStringView type) { return entry.type == type; }))
            selected.append({entry.name, entry.type, entry.payload});
    }
    return selected;
}

} // namespace talvor
