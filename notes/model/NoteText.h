#pragma once

#include <QString>
#include <QStringView>

namespace talvor {

// Counts and cuts of note texts in user-perceived characters (extended grapheme clusters).

// The number of characters of `text`, counting no further than `limit` + 1, so that a check
// against a limit stays cheap on a long text.
qsizetype characterCountUpTo(QStringView text, qsizetype limit);

// The first `count` characters of `text`.
QString leadingCharacters(QStringView text, qsizetype count);

} // namespace talvor
