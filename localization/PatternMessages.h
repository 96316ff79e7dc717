#pragma once

#include "localization/Localization.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// The two composite messages that end a recording: "Recording stopped: <reason> The audio was
// kept for recovery." and "Recording stopped early: <reason> Transcribing the saved part.".
// Their reason is already in the interface language, so no table holds them whole: the fixed
// beginning and end, which the dictation window also shows on their own, are rows of `texts`,
// and their forms are rebuilt around the reason as it stands. Nothing for any other text, for
// a language `texts` lacks, or when a piece has no row.
std::optional<QString> translatePatternMessage(const Localization::TranslationTable &texts, const QString &english,
                                               Localization::Language language);

// The fixed pieces the patterns take from the text table.
QStringList patternMessagePieces();

} // namespace talvor
