#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace talvor {

// One run of a note's styled text: characters that share their styles. Characters that the
// reader adds for structure (line breaks, bullets) form runs of their own without styles.
struct NoteTextRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // Only addresses safeNoteLink accepts.
    std::optional<QUrl> link;
    // Structure added by the reader, not text of the body.
    bool structural = false;

    bool sameStyle(const NoteTextRun &other) const
    {
        return bold == other.bold && italic == other.italic && underline == other.underline && link == other.link &&
               structural == other.structural;
    }
    bool operator==(const NoteTextRun &) const = default;
};

// Line markers of a note's text.
inline constexpr QStringView noteBulletMarker = u"\u2022 ";
inline constexpr QStringView noteOpenCheckMarker = u"\u2610 ";
inline constexpr QStringView noteDoneCheckMarker = u"\u2611 ";

// The styled text a body shows: any HTML is read, keeping bold, italic, underline, safe links,
// line breaks for blocks and "• " for list items; heads, scripts, styles and comments are
// dropped, layout white space between blocks too; no trailing line break.
QList<NoteTextRun> noteRunsFromHTML(const QString &html);

// The body the editor writes: "<div>", each run's text escaped (& < > " and line breaks as
// <br>) inside <b>, <i>, <u> and a link, from the innermost out, then "</div>".
QString noteHTMLFromRuns(const QList<NoteTextRun> &runs);

// The Markdown export of a body: bold "**", italic "_", links "[text](<address>)", the special
// characters escaped, checklist and bullet lines as list items; ends with one line feed.
QString noteMarkdownFromHTML(const QString &html);

// Named references nbsp lt gt quot #39 apos, then valid numeric ones, then &amp; last, so that
// an escaped entity name comes out as its text.
QString decodeNoteEntities(const QString &text);

// The address as a link when it parses with the scheme https, http or mailto.
std::optional<QUrl> safeNoteLink(const QString &address);

// The line starting at the text's beginning with its checklist marker added or toggled: "☐ "
// becomes "☑ ", "☑ " becomes "☐ ", anything else gets "☐ " in front.
QString toggledChecklistLine(const QString &line);
// What Return does on a line of a list: the marker the next line starts with (an open check
// after a checklist item, done or not; a bullet after a bullet), or an empty marker when the
// item holds nothing (Return there ends the list, the marker goes); none outside a list.
std::optional<QString> continuedListMarker(const QString &line);

} // namespace talvor
