/*
 * Maps a note's kind to a fixed raw value and back, and to a label that follows the interface
 * language; the raw value must not change with the language.
 */
#include "notes/model/NoteKind.h"

#include "core/LocalizedText.h"

namespace talvor {

QString rawValue(NoteKind kind)
{
    return kind == NoteKind::Transcript ? QStringLiteral("transcript") : QStringLiteral("note");
}

std::optional<NoteKind> noteKindFromRawValue(QStringView raw)
{
    if (raw == u"note")
        return NoteKind::Note;
    if (raw == u"transcript")
        return NoteKind::Transcript;
    return std::nullopt;
}

QString noteKindTitle(NoteKind kind)
{
    return kind == NoteKind::Transcript ? localized(u"Транскрипция", u"Transcript") : localized(u"Заметка", u"Note");
}

} // namespace talvor
