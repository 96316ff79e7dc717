#pragma once

#include <QString>
#include <QStringList>

namespace talvor {

// Model-free processing of long texts (notes, transcripts).
namespace TranscriptProcessing {

// The text cut into consecutive pieces of at most `maximum` characters that together give the
// whole text, nothing trimmed; an empty text gives none. A piece ends after the last line
// feed, ".", "!", "?", "。", "！" or "？" in the second half of its window, else after the last
// white space there, else at the maximum.
QStringList chunks(const QString &text, int maximum);

// A short form of the text without a model: each 6000-character piece longer than 20
// characters replaced by its key sentences (at most 8, in text order, ranked by how many of
// the piece's frequent words they hold), pieces joined by two line feeds.
QString condense(const QString &text);

} // namespace TranscriptProcessing

} // namespace talvor
