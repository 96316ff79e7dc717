/*
 * Turns an error into user text in two steps: a switch picks the text entry of the error, and
 * liveDataMessage is handed that entry's Russian string to produce the message.
 */
#include "planning/records/PlanningError.h"

#include "planning/preview/LiveDataMessage.h"
#include "planning/preview/LivePlanningText.h"

namespace talvor {

QString errorDescription(PlanningError error)
{
    const auto text = [error]() -> const LivePlanningText & {
        switch (error) {
        case PlanningError::UnsupportedRecord: return LivePlanningTexts::unsupportedRecord;
        case PlanningError::AccountChanged: return LivePlanningTexts::accountChanged;
        case PlanningError::CloudRecordsRemoved: return LivePlanningTexts::cloudRecordsRemoved;
        case PlanningError::IncompatibleRecords: return LivePlanningTexts::incompatibleRecords;
        // Leaves the switch for the final return, which also serves a value outside the
        // enumerators.
        case PlanningError::SignInRequired: break;
        }
        return LivePlanningTexts::signInRequired;
    };
    return liveDataMessage(text().russian.toString());
}

} // namespace talvor
