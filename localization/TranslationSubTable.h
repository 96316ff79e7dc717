#pragma once

#include "localization/Localization.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace talvor {

// One translation sub-table read from its data file: a row per text, five cells separated by
// tabs, "English\tChinese\tJapanese\tSpanish\tGerman". A line break inside a text is written
// "\n", a tab "\t", a backslash "\\". Lines that begin with "#" are comments, so a text that
// begins with "#" is written "\#".
//
// The data is written by hand, so every fault is named in `problems` and never ends the
// program: a row without five cells or with an empty cell is left out; a second row for a
// text already read keeps the first. In a table of format strings, a translation whose
// directives differ from the English text's (formatConversions) is named too; Localization
// shows the English format in its place.
struct TranslationSubTable {
    enum class Kind { Texts, Formats };

    QString name;
    Localization::TranslationTable rows;
    QStringList problems;

    static TranslationSubTable parse(const QString &name, Kind kind, QByteArrayView data);
};

} // namespace talvor
