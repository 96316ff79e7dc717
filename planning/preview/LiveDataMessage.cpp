#include "planning/preview/LiveDataMessage.h"

#include "app/language/Localization.h"
#include "planning/preview/LivePlanningText.h"

namespace talvor {

QString liveDataMessage(const QString &text)
{
    for (const LivePlanningText &message : LivePlanningTexts::all) {
        if (message.russian == text)
            return Localization::shared().localizedText(message.russian.toString(), message.english.toString());
    }
    return text;
}

} // namespace talvor
