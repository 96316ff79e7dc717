/*
 * Turns stored notes into searchable entries, ranks them against a query and cuts the excerpt
 * shown with a hit. A document becomes a NotesSearchEntry, its HTML reduced to plain text, and
 * then a SearchableNote prepared for scoring, which the index holds by note id. The index methods
 * hand closures to m_worker, and m_entries is touched only inside them, so the serial queue takes
 * the place of a lock. noteSearchHits works on a list such as searchSnapshot returns and needs no
 * access to the index.
 */
#include "notes/model/NotesSearchIndex.h"

#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"
#include "notes/model/NoteHtml.h"
#include "notes/model/NoteText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {

NotesSearchEntry NotesSearchEntry::of(const LocalNoteDocument &document, const CivilCalendar &calendar)
{
    return {document.id, document.folderID, document.title, plainTextFromHTML(document.bodyHTML),
            modificationStamp(document.updatedAt, calendar)};
}

QJsonObject NotesSearchEntry::toJson() const
{
    return {{u"noteID"_s, noteID},
            {u"folderID"_s, folderID},
            {u"title"_s, title},
            {u"plaintext"_s, plaintext},
            {u"modStamp"_s, modStamp}};
}

// Reads the keys that toJson writes, so the two must change together. A failed read does not stop
// the ones after it; the reader decides at the end between the entry and an error.
Result<NotesSearchEntry, JsonDecodeError> NotesSearchEntry::fromJson(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    NotesSearchEntry entry;
    entry.noteID = reader.string("noteID"_L1);
    entry.folderID = reader.string("folderID"_L1);
    entry.title = reader.string("title"_L1);
    entry.plaintext = reader.string("plaintext"_L1);
    entry.modStamp = reader.string("modStamp"_L1);
    return reader.result(entry);
}

SearchableNote SearchableNote::of(NotesSearchEntry entry)
{
    // Prepared before the return statement because that moves `entry` away. Every note gets the
    // same default Date, so the date cannot tell two notes apart in the ranking.
    PreparedSearchDoc prepared = PreparedSearchDoc::of({entry.noteID, entry.title, entry.plaintext, Date(), std::nullopt, false});
    return {std::move(entry), std::move(prepared)};
}

QList<NoteSearchHit> noteSearchHits(const QList<SearchableNote> &notes, const QString &query,
                                    const QHash<QString, QString> &folderNames)
{
    constexpr int hitLimit = 60;
    constexpr int snippetRadius = 80;
    QList<PreparedSearchDoc> documents;
    documents.reserve(notes.size());
    // Points into `notes`, which has to stay unchanged until the hits are built; in return no
    // entry is copied for the lookup.
    QHash<QString, const NotesSearchEntry *> byID;
    byID.reserve(notes.size());
    for (const SearchableNote &note : notes) {
        documents.append(note.prepared);
        if (!byID.contains(note.entry.noteID))
            byID.insert(note.entry.noteID, &note.entry);
    }
    QList<NoteSearchHit> hits;
    for (const QString &id : SearchDoc::rankNoteIDs(query, documents, hitLimit)) {
        const NotesSearchEntry *entry = byID.value(id);
        if (!entry)
            continue;
        // A note without plain text, such as one with only a title, still gets an excerpt.
        const QString &source = entry->plaintext.isEmpty() ? entry->title : entry->plaintext;
        hits.append({entry->noteID, entry->folderID, folderNames.value(entry->folderID), entry->title,
                     searchSnippet(source, query, snippetRadius)});
    }
    return hits;
}

QString modificationStamp(Date date, const CivilCalendar &calendar)
{
    const CivilComponents civil = calendar.components(date);
    // Without padding the stamps suit a test for equality but not sorting: as text "2025-10-1-0"
    // comes before "2025-9-1-0".
    return u"%1-%2-%3-%4"_s.arg(civil.year)
        .arg(civil.month)
        .arg(civil.day)
        .arg(civil.hour * 3600 + civil.minute * 60 + civil.second);
}

namespace {

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The first match of needles in one text, ignoring case and diacritics. Folding ASCII only
// lowers its letters, so an ASCII text is lowered once and searched plainly; any other text
// goes through the full folding for each needle.
class FirstMatch {
public:
    explicit FirstMatch(const QString &text) : m_text(text), m_ascii(isAscii(text))
    {
        // Lowering ASCII keeps the length, so a position found in m_lowered is valid in m_text
        // too.
        if (m_ascii)
            m_lowered = text.toLower();
    }

    std::optional<TextRange> of(const QString &needle) const
    {
        if (needle.isEmpty())
            return std::nullopt;
        // Both sides must be ASCII for the plain search. The needle "café" in the text "cafe" goes
        // to the folding below, since lowering alone would keep the accent and miss the match.
        if (m_ascii && isAscii(needle)) {
            const qsizetype at = m_lowered.indexOf(needle.toLower());
            return at < 0 ? std::nullopt : std::optional(TextRange {at, needle.size()});
        }
        const QList<TextRange> occurrences = foldedOccurrences(m_text, needle);
        return occurrences.isEmpty() ? std::nullopt : std::optional(occurrences.first());
    }

private:
    // A reference, so the text must outlive this object; searchSnippet keeps it in a local.
    const QString &m_text;
    bool m_ascii;
    QString m_lowered;
};

} // namespace

QString searchSnippet(const QString &text, const QString &query, int radius)
{
    // One character replaces one, so the excerpt stays on a single line and no position shifts.
    const QString t = QString(text).replace(u'\n', u' ');
    if (t.isEmpty())
        return {};
    const FirstMatch firstMatch(t);
    std::optional<TextRange> found = firstMatch.of(query);
    if (!found) {
        for (const QString &word : textWords(query)) {
            if (characterCountUpTo(word, 1) <= 1)
                continue;
            const std::optional<TextRange> occurrence = firstMatch.of(word);
            // The match nearest the start of the text wins, whatever the order of the words in the
            // query; at equal starts the earlier query word stays.
            if (occurrence && (!found || occurrence->start < found->start))
                found = occurrence;
        }
    }
    if (!found)
        return leadingCharacters(t, 2 * qsizetype(radius));

    // With radius 80 and a five-letter match at 100 in 200 plain letters, the excerpt runs from 60
    // to 145 and gets "…" at both ends.
    const qsizetype start = movedByCharacters(t, found->start, -(radius / 2));
    const qsizetype end = movedByCharacters(t, found->start + found->length, radius / 2);
    QStringView excerpt = QStringView(t).sliced(start, end - start);
    while (!excerpt.isEmpty() && (excerpt.front() == u' ' || excerpt.front() == u'\t'))
        excerpt = excerpt.sliced(1);
    while (!excerpt.isEmpty() && (excerpt.back() == u' ' || excerpt.back() == u'\t'))
        excerpt.chop(1);
    // Tests the cut positions, not the trimmed excerpt, so blanks dropped at the very start or end
    // of the text bring no "…".
    return (start > 0 ? u"\u2026"_s : QString()) + excerpt.toString() + (end < t.size() ? u"\u2026"_s : QString());
}

NotesSearchIndex::NotesSearchIndex(CivilCalendar calendar) : m_calendar(std::move(calendar)) {}

// m_worker is declared last and so destroyed first, while the entries and the calendar its
// closures use still exist. A member they use must not be declared after it.
NotesSearchIndex::~NotesSearchIndex() = default;

QString NotesSearchIndex::legacyIndexPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(u"notes-index.json"_s);
}

void NotesSearchIndex::deleteLegacyFileOnce()
{
    if (m_legacyCleanupAttempted)
        return;
    const QString path = legacyIndexPath();
    if (path.isEmpty())
        return;
    QFile file(path);
    // A file that was never there counts as done. If it exists and cannot be removed, the flag
    // stays false and the next call tries again.
    if (file.remove() || !QFileInfo::exists(path))
        m_legacyCleanupAttempted = true;
}

QCoro::Task<void> NotesSearchIndex::rebuild(QList<LocalNoteDocument> documents)
{
    return m_worker.run([this, documents = std::move(documents)] {
        deleteLegacyFileOnce();
        QHash<QString, SearchableNote> entries;
        entries.reserve(documents.size());
        for (const LocalNoteDocument &document : documents) {
            // Skips a repeated id before its HTML is converted; insert alone would let the last
            // document win.
            if (!entries.contains(document.id))
                entries.insert(document.id, SearchableNote::of(NotesSearchEntry::of(document, m_calendar)));
        }
        // The old entries stay in place until the new table is complete.
        m_entries = std::move(entries);
    });
}

QCoro::Task<void> NotesSearchIndex::upsert(LocalNoteDocument document)
{
    return m_worker.run([this, document = std::move(document)] {
        deleteLegacyFileOnce();
        // Replaces the whole entry of a known id, so title, text and folder change together.
        m_entries.insert(document.id, SearchableNote::of(NotesSearchEntry::of(document, m_calendar)));
    });
}

QCoro::Task<void> NotesSearchIndex::remove(QString noteID)
{
    return m_worker.run([this, noteID = std::move(noteID)] { m_entries.remove(noteID); });
}

QCoro::Task<void> NotesSearchIndex::removeAll()
{
    return m_worker.run([this] {
        m_entries.clear();
        deleteLegacyFileOnce();
    });
}

QCoro::Task<QList<NotesSearchEntry>> NotesSearchIndex::allEntries()
{
    return m_worker.run([this] {
        deleteLegacyFileOnce();
        QList<NotesSearchEntry> entries;
        entries.reserve(m_entries.size());
        for (const SearchableNote &note : std::as_const(m_entries))
            entries.append(note.entry);
        return entries;
    });
}

QCoro::Task<QList<SearchableNote>> NotesSearchIndex::searchSnapshot()
{
    return m_worker.run([this] {
        deleteLegacyFileOnce();
        return m_entries.values();
    });
}

QCoro::Task<void> NotesSearchIndex::removeLegacyIndexFile()
{
    return m_worker.run([this] { deleteLegacyFileOnce(); });
}

} // namespace talvor
