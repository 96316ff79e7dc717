/*
 * Splits a trailing marker off an event's notes and writes one back. parseSlotMarker tries the
 * participants block first and the "slot-id:" line second; either form must close the notes, blank
 * space aside, and hold a well-formed UUID, or the notes come back as given. Parsing works on
 * views into the caller's string and copies text only when a SlotMarker is built. appendSlotMarker
 * writes the "slot-id:" form alone.
 */
#include "core/SlotMarker.h"

#include "core/SpacesAndTabs.h"
#include "core/UuidText.h"

#include <algorithm>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

const QString participantsHeader = u"\u23AF Slot \u00B7 участники \u23AF"_s;
constexpr QLatin1StringView slotPrefix("slot-id:");
constexpr QLatin1StringView uidPrefix("uid:");

bool isLineBreak(QChar character)
{
    switch (character.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isWhiteSpace(QChar character)
{
    return isSpaceOrTab(character) || isLineBreak(character) || character.isSpace();
}

template <typename Predicate>
QStringView trimmed(QStringView text, Predicate strip)
{
    while (!text.isEmpty() && strip(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && strip(text.back()))
        text.chop(1);
    return text;
}

// A line ends before a line feed, or before a carriage return and line feed.
bool endsLine(QStringView text, qsizetype position)
{
    return position == text.size() || text.mid(position).startsWith(u'\n') || text.mid(position).startsWith(u"\r\n");
}

// Removes up to `count` line ends from the end of `text`.
QStringView withoutTrailingLineEnds(QStringView text, int count)
{
    // A carriage return goes only together with the line feed after it; one standing alone at the
    // end stays.
    for (int removed = 0; removed < count && text.endsWith(u'\n'); ++removed) {
        text.chop(1);
        if (text.endsWith(u'\r'))
            text.chop(1);
    }
    return text;
}

bool isAddress(QStringView piece)
{
    if (piece.isEmpty() || std::any_of(piece.begin(), piece.end(), isWhiteSpace))
        return false;
    // Exactly one "@" with something on both sides: "a@b" passes, while "@b", "a@" and "a@b@c" do
    // not.
    const qsizetype at = piece.indexOf(u'@');
    return at > 0 && at < piece.size() - 1 && piece.indexOf(u'@', at + 1) < 0;
}

std::optional<SlotMarker> parseParticipantsBlock(const QString &notes)
{
    // The last header counts, so an earlier one quoted in the notes stays part of their text.
    const qsizetype header = notes.lastIndexOf(participantsHeader);
    if (header < 0)
        return std::nullopt;
    const qsizetype headerEnd = header + participantsHeader.size();
    if ((header > 0 && notes.at(header - 1) != u'\n') || !endsLine(notes, headerEnd))
        return std::nullopt;

    QList<QStringView> lines;
    for (QStringView piece : QStringView(notes).mid(headerEnd).split(u'\n')) {
        const QStringView line = trimmed(piece, isWhiteSpace);
        if (!line.isEmpty())
            lines.append(line);
    }
    // Blank lines are already dropped, so what is left is the "uid:" line, alone or after one line
    // of addresses. Any text after "uid:" makes the block invalid.
    if (lines.isEmpty() || lines.size() > 2 || !lines.back().startsWith(uidPrefix, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView identifier = trimmed(lines.back().mid(uidPrefix.size()), isSpaceOrTab);
    if (!isUuidText(identifier))
        return std::nullopt;

    QStringList participants;
    if (lines.size() == 2) {
        if (lines.front().startsWith(uidPrefix, Qt::CaseInsensitive))
            return std::nullopt;
        for (QStringView piece : lines.front().split(u',')) {
            const QStringView address = trimmed(piece, isSpaceOrTab);
            // One bad piece refuses the whole block, and so does the empty piece after a trailing
            // comma.
            if (!isAddress(address))
                return std::nullopt;
            participants.append(address.toString());
        }
    }
    return SlotMarker{trimmed(QStringView(notes).left(header), isWhiteSpace).toString(), participants,
                      identifier.toString()};
}

} // namespace

SlotMarker parseSlotMarker(const QString &notes)
{
    if (std::optional<SlotMarker> block = parseParticipantsBlock(notes))
        return *block;
    const SlotMarker unchanged{notes, {}, std::nullopt};
    const QStringView text = trimmed(QStringView(notes), isLineBreak);
    // With no line feed lastIndexOf gives -1, so the line starts at 0 and the whole text is the
    // last line.
    const qsizetype lineStart = text.lastIndexOf(u'\n') + 1;
    const QStringView lastLine = trimmed(text.mid(lineStart), isSpaceOrTab);
    if (!lastLine.startsWith(slotPrefix))
        return unchanged;
    const QStringView identifier = trimmed(lastLine.mid(slotPrefix.size()), isSpaceOrTab);
    if (!isUuidText(identifier))
        return unchanged;
    // Two line ends are what appendSlotMarker puts before the marker: "Hi\n\nslot-id:…" gives "Hi"
    // again, and further blank lines stay in the notes.
    return SlotMarker{withoutTrailingLineEnds(text.left(lineStart), 2).toString(), {}, identifier.toString()};
}

QString appendSlotMarker(const QString &notes, const std::optional<QString> &slotIdentifier)
{
    if (!slotIdentifier || slotIdentifier->isEmpty())
        return notes;
    const QString marker = slotPrefix + *slotIdentifier;
    return notes.isEmpty() ? marker : notes + u"\n\n"_s + marker;
}

} // namespace talvor
