#pragma once

#include "ai/engine/LocalModel.h"

#include <QString>
#include <QStringList>

namespace talvor {

// The action items of a note or transcript without any model: its sentences that hold an
// action word, or a meeting word together with a date or time, and no word of negation, of
// work done or of the past, in Russian, English, German, Spanish, Japanese and Chinese. Each
// sentence once (ignoring letter case), as written, in text order. A cancelled call stops at
// the next sentence and returns what it found.
QStringList fallbackActionItems(const QString &text, const CancelToken &cancel = {});

} // namespace talvor
