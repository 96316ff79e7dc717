/*
 * Maps note kinds to stored text, labels and list filters. rawValue and noteKindFromRawValue
 * mirror each other, so their strings must change together.
 */
#include "notes/records/NoteKind.h"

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

bool passesKindFilter(NoteKindFilter filter, std::optional<NoteKind> kind)
{
    switch (filter) {
    case NoteKindFilter::All:
        return true;
    case NoteKindFilter::Notes:
        return kind.value_or(NoteKind::Note) == NoteKind::Note;
    case NoteKindFilter::Transcripts:
        // An empty optional equals no kind, so a document without one is left out here, though the
        // Notes filter shows it.
        return kind == NoteKind::Transcript;
    }
    // Reached only by a value outside the enumerators.
    return true;
}

NoteKindFilter kindFilterForWorkspace(bool meetings)
{
    return meetings ? NoteKindFilter::Transcripts : NoteKindFilter::All;
}

} // namespace talvor
