#pragma once

#include "localization/Localization.h"

#include <QStringList>

namespace talvor {

// The translations the program ships, read from the data files compiled into it: the table
// of plain texts joined from its sub-tables in order, the table of format strings likewise,
// and the pattern translator. Built once, on first use, from any thread; read-only after.
const Localization::TranslationTables &builtInTranslationTables();

// What is wrong with the shipped data (see TranslationSubTable), a text that stands in two
// sub-tables (the earlier one's row is kept), a text that is both a plain text and a
// format string, and a piece of the composite messages without a row. Empty when the data
// is sound; the tests check it.
const QStringList &builtInTranslationProblems();

// The sub-tables in the order they are joined: first those of plain texts, then those of
// format strings.
QStringList builtInTextSubTables();
QStringList builtInFormatSubTables();

} // namespace talvor
