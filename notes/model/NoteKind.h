#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace talvor {

// Whether a note is an ordinary note or a meeting transcript; stored and exchanged as its raw
// value.
enum class NoteKind { Note, Transcript };

// "note" or "transcript".
QString rawValue(NoteKind kind);
// The kind of an exact, case-sensitive raw value; none for any other text.
std::optional<NoteKind> noteKindFromRawValue(QStringView raw);
// The label of the kind in the interface language.
QString noteKindTitle(NoteKind kind);

} // namespace talvor
