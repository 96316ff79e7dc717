#pragma once

#include <QStringView>

namespace talvor {

// A planning identifier: every id the planning records use as a reference, list entry or
// document id, and every token of a link record. Not empty, at most 128 bytes in UTF-8, and
// every Unicode scalar one of a-z, A-Z, 0-9, "-" and "_" (the URL-safe Base64 alphabet
// without padding). Scalars, not characters: a letter with a combining mark fails.
bool isValidPlanningID(QStringView text);

} // namespace talvor
