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

// Which documents a notes list shows: all of them, the notes (a document without a kind is a
// note) or the transcripts.
enum class NoteKindFilter { All, Notes, Transcripts };

// Whether a document of `kind` (none: a note) is shown under `filter`.
bool passesKindFilter(NoteKindFilter filter, std::optional<NoteKind> kind);
// The filter a notes screen starts with: the transcripts in the meetings workspace, else all.
NoteKindFilter kindFilterForWorkspace(bool meetings);

} // namespace talvor
