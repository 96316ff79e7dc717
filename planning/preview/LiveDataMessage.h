#pragma once

#include <QString>

namespace talvor {

// A stored planning message in the interface language: when `text` is exactly the Russian
// form of one of LivePlanningTexts, that message resolved by Localization; any other text
// unchanged (an English form, or a Russian one with a character more, stays as it is).
QString liveDataMessage(const QString &text);

} // namespace talvor
