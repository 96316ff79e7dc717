#pragma once

#include "localization/Localization.h"

#include <QString>

#include <optional>

namespace talvor {

// The two composite messages that end a recording: "Recording stopped: <reason> The audio was
// kept for recovery." and "Recording stopped early: <reason> Transcribing the saved part.".
// Their reason is already in the interface language, so no table holds them: the fixed
// beginning and end are rebuilt in Chinese, Japanese, Spanish or German around the reason as
// it stands. Nothing for any other text or language.
std::optional<QString> translatePatternMessage(const QString &english, Localization::Language language);

} // namespace talvor
