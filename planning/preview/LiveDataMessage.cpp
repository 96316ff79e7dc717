/*
 * Finds a stored message by comparing the whole text with each table entry in turn.
 */
#include "planning/preview/LiveDataMessage.h"

#include "core/LocalizedText.h"
#include "planning/preview/LivePlanningText.h"

namespace talvor {

QString liveDataMessage(const QString &text)
{
    for (const LivePlanningText &message : LivePlanningTexts::all) {
        // Without the emptiness test, an empty text would match the first entry that has no former
        // wording.
        if (message.russian == text || (!message.formerRussian.isEmpty() && message.formerRussian == text))
            return localized(message.russian.toString(), message.english.toString());
    }
    return text;
}

} // namespace talvor
