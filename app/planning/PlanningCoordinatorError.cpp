/*
 * Classifies a planning sync error and words it for the user, in both cases by the alternative its
 * cause holds.
 */
#include "app/planning/PlanningCoordinatorError.h"

#include "core/LocalizedText.h"

#include <type_traits>

namespace talvor {

bool PlanningCoordinatorError::isCloudFailure() const
{
    return std::holds_alternative<PlanningSyncError>(cause) || std::holds_alternative<CloudError>(cause);
}

QString PlanningCoordinatorError::description() const
{
    return std::visit(
        [](const auto &error) -> QString {
            using Error = std::decay_t<decltype(error)>;
            // Kind is a plain enum without description(), so the compile-time branch keeps that
            // call from being instantiated for it. Any other type added to Cause must offer
            // description().
            if constexpr (std::is_same_v<Error, Kind>) {
                switch (error) {
                case Kind::LinksNotWritable:
                    return localized(u"Файл связей объектов нельзя записать.",
                                     u"The object links file can't be written.");
                case Kind::RecreationReceiptKept:
                    // Leaves the switch for the return below, which also serves a value outside
                    // the enumerators.
                    break;
                }
                return localized(u"Не удалось обновить список восстановленных объектов.",
                                 u"Couldn't update the list of restored items.");
            } else {
                return error.description();
            }
        },
        cause);
}

} // namespace talvor
