#include "notes/records/NotesSearchIndex.h"

#include "core/SpacesAndTabs.h"
#include "core/TextFolding.h"
#include "core/json/JsonObjectReader.h"
#include "notes/records/NoteHtml.h"
#include "notes/records/NoteText.h"
#include "notes/records/NoteWords.h"
#include "notes/records/WorkAhead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <QSet>

#include <unicode/uvernum.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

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

QString modificationStamp(Date date, const CivilCalendar &calendar)
{
    const CivilComponents civil = calendar.components(date);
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
        if (m_ascii) {
            // Lowering ASCII letters by hand: QString::toLower looks every character up.
            m_lowered = text;
            for (QChar &c : m_lowered) {
                if (c >= u'A' && c <= u'Z')
                    c = QChar(c.unicode() + (u'a' - u'A'));
            }
        }
    }

    bool asciiOnly() const { return m_ascii; }

    std::optional<TextRange> of(const QString &needle) const
    {
        if (needle.isEmpty())
            return std::nullopt;
        if (m_ascii && isAscii(needle)) {
            const qsizetype at = m_lowered.indexOf(needle.toLower());
            return at < 0 ? std::nullopt : std::optional(TextRange {at, needle.size()});
        }
        const QList<TextRange> occurrences = foldedOccurrences(m_text, needle);
        return occurrences.isEmpty() ? std::nullopt : std::optional(occurrences.first());
    }

private:
    const QString &m_text;
    bool m_ascii;
    QString m_lowered;
};

} // namespace

QString searchSnippet(const QString &text, const QString &query, int radius)
{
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
            if (occurrence && (!found || occurrence->start < found->start))
                found = occurrence;
        }
    }
    // In a text of ASCII only (its line feeds made spaces), every code unit is a character.
    const bool oneUnitEach = firstMatch.asciiOnly();
    if (!found)
        return oneUnitEach ? t.left(2 * qsizetype(radius)) : leadingCharacters(t, 2 * qsizetype(radius));
    const auto moved = [&](qsizetype at, qsizetype count) {
        return oneUnitEach ? std::clamp<qsizetype>(at + count, 0, t.size()) : movedByCharacters(t, at, count);
    };
    const qsizetype start = moved(found->start, -(radius / 2));
    const qsizetype end = moved(found->start + found->length, radius / 2);
    const QString excerpt = trimmedOfSpacesAndTabs(QStringView(t).sliced(start, end - start));
    return (start > 0 ? u"\u2026"_s : QString()) + excerpt + (end < t.size() ? u"\u2026"_s : QString());
}

QList<TextRange> queryWordRanges(const QString &text, const QString &query)
{
    QList<TextRange> ranges;
    for (const QString &word : textWords(query)) {
        if (characterCountUpTo(word, 1) > 1)
            ranges += foldedOccurrences(text, word);
    }
    return ranges;
}

namespace {

// What a text's prepared form is made of: the body, with the version of the folding rules.
QByteArray fingerprintOf(const QString &bodyHTML)
{
    return QByteArray(U_ICU_VERSION) + ':' + QByteArray::number(bodyHTML.size()) + ':' +
           QByteArray::number(quint64(qHash(bodyHTML, size_t(0x7461'6c76))), 16);
}

} // namespace

NotesSearchIndex::NotesSearchIndex(QString databasePath, CivilCalendar calendar)
    : m_calendar(std::move(calendar)), m_texts(std::move(databasePath))
{
}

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
    if (file.remove() || !QFileInfo::exists(path))
        m_legacyCleanupAttempted = true;
}

NotesSearchIndex::IndexedNote NotesSearchIndex::indexedNote(const LocalNoteDocument &document) const
{
    IndexedNote note{document.id, document.folderID, document.title, modificationStamp(document.updatedAt, m_calendar),
                     SearchDoc::prepared(document.title), {}};
    note.titleWords = splitIntoWords(note.preparedTitle);
    return note;
}

void NotesSearchIndex::store(const LocalNoteDocument &document, IndexedNote note, const PreparedText *text)
{
    std::optional<qint64> row;
    if (!text) {
        row = m_rows.value(document.id, -1);
    } else {
        row = m_texts.put(document.id, text->fingerprint, text->plaintext, text->prepared);
    }
    if (const auto earlier = m_rows.constFind(document.id); earlier != m_rows.constEnd() && (!row || *earlier != *row))
        m_notes.erase(*earlier);
    if (!row) {
        m_rows.remove(document.id);
        return;
    }
    m_rows.insert(document.id, *row);
    m_notes.insert_or_assign(*row, std::move(note));
}

NotesSearchIndex::PreparedText NotesSearchIndex::PreparedText::of(const QString &bodyHTML)
{
    QString plaintext = plainTextFromHTML(bodyHTML);
    QByteArray stored = plaintext.toUtf8();
    // The index prepares the stored text again to take it out: a text whose UTF-8 form differs
    // (a lone surrogate) is prepared as stored.
    if (std::any_of(plaintext.cbegin(), plaintext.cend(), [](QChar c) { return c.isSurrogate(); }))
        plaintext = QString::fromUtf8(stored);
    return {fingerprintOf(bodyHTML), std::move(stored), preparedUtf8(plaintext)};
}

namespace {

// The pieces (NoteWords) of prepared texts, gathered from several threads at once: each thread
// into a set of its own, without waiting for the others.
class GatheredPieces {
public:
    void addPiecesOf(const QByteArray &prepared)
    {
        Gathered &gathered = ofThisThread();
        forEachNoteWord(prepared, [&](const NoteWord &word) {
            const char *bytes = prepared.constData() + word.start;
            const qsizetype size = word.end - word.start;
            // Most pieces are common words a thread met a moment ago: they are told by a cheap
            // hash and one comparison, without the set's hashing.
            QByteArray &recent = gathered.recent[recentSlot(bytes, size)];
            if (recent.size() == size && std::memcmp(recent.constData(), bytes, size_t(size)) == 0)
                return;
            const QByteArray piece = QByteArray::fromRawData(bytes, size);
            auto known = gathered.pieces.constFind(piece);
            if (known == gathered.pieces.constEnd())
                known = gathered.pieces.insert(QByteArray(bytes, size));
            recent = *known;
        });
    }

    // The pieces each thread gathered, once no thread adds any; a piece may be in several.
    QList<QSet<QByteArray>> all()
    {
        QList<QSet<QByteArray>> pieces;
        for (auto &[thread, gathered] : m_byThread)
            pieces.append(std::move(gathered.pieces));
        return pieces;
    }

private:
    static constexpr size_t recentSlots = 4096;

    struct Gathered {
        QSet<QByteArray> pieces;
        // The last piece met of each hash.
        std::vector<QByteArray> recent = std::vector<QByteArray>(recentSlots);
    };

    // FNV-1a, folded to a slot.
    static size_t recentSlot(const char *bytes, qsizetype size)
    {
        quint32 hash = 2166136261u;
        for (qsizetype i = 0; i < size; ++i)
            hash = (hash ^ uchar(bytes[i])) * 16777619u;
        return (hash ^ (hash >> 16)) % recentSlots;
    }

    Gathered &ofThisThread()
    {
        const std::lock_guard guard(m_lock);
        // A map's elements stay where they are as others are added.
        return m_byThread[std::this_thread::get_id()];
    }

    std::mutex m_lock;
    std::map<std::thread::id, Gathered> m_byThread;
};

} // namespace

// The helpers of a fill at most: a few keep ahead of the thread that writes the notes and of
// the parts of the word index; more only add threads that wait for each other to grow their
// memory, the more so on a busy machine.
constexpr int fillHelpers = 4;

QCoro::Task<void> NotesSearchIndex::rebuild(QList<LocalNoteDocument> documents)
{
    return m_worker.run([this, documents = std::move(documents)] {
        deleteLegacyFileOnce();
        const QHash<QString, NoteTextIndex::Stored> stored = m_texts.stored();
        m_notes.clear();
        m_rows.clear();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            m_rows.insert(it.key(), it->row);
        // The first document of each id.
        QList<const LocalNoteDocument *> kept;
        QSet<QString> seen;
        for (const LocalNoteDocument &document : documents) {
            if (seen.contains(document.id))
                continue;
            seen.insert(document.id);
            kept.append(&document);
        }
        // The notes are prepared on idle pool threads a stretch ahead of this thread, which
        // writes them in order (and prepares those no helper took): the texts only of bodies
        // the texts index lacks as they are now. The pieces of those texts are gathered on the
        // way and made known once all are written.
        struct Prepared {
            IndexedNote note;
            std::optional<PreparedText> text;
        };
        std::vector<std::optional<Prepared>> prepared(size_t(kept.size()));
        GatheredPieces pieces;
        WorkAhead ahead(kept.size(), [&](qsizetype i) {
            const LocalNoteDocument &document = *kept[i];
            Prepared made{indexedNote(document), std::nullopt};
            const auto known = stored.constFind(document.id);
            if (known == stored.constEnd() || known->fingerprint != fingerprintOf(document.bodyHTML)) {
                made.text = PreparedText::of(document.bodyHTML);
                pieces.addPiecesOf(made.text->prepared);
            }
            prepared[size_t(i)] = std::move(made);
        }, fillHelpers);
        constexpr qsizetype stretch = 256;
        // The helpers begin while the batch does, which may wait for the disk.
        ahead.startOn(0, stretch);
        m_texts.beginBatch();
        for (qsizetype i = 0; i < kept.size(); ++i) {
            if (i % stretch == 0)
                ahead.startOn(i + stretch, i + 2 * stretch);
            ahead.await(i);
            std::optional<Prepared> &made = prepared[size_t(i)];
            store(*kept[i], std::move(made->note), made->text ? &*made->text : nullptr);
            made.reset();
        }
        m_texts.learn(pieces.all());
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            if (!seen.contains(it.key())) {
                m_texts.remove(it.key());
                m_rows.remove(it.key());
            }
        }
        m_texts.endBatch();
        m_filledGeneration = m_texts.generation();
    });
}

QCoro::Task<void> NotesSearchIndex::upsert(LocalNoteDocument document)
{
    return m_worker.run([this, document = std::move(document)] {
        deleteLegacyFileOnce();
        const PreparedText text = PreparedText::of(document.bodyHTML);
        store(document, indexedNote(document), &text);
        GatheredPieces pieces;
        pieces.addPiecesOf(text.prepared);
        m_texts.learn(pieces.all());
    });
}

QCoro::Task<void> NotesSearchIndex::remove(QString noteID)
{
    return m_worker.run([this, noteID = std::move(noteID)] {
        if (const auto row = m_rows.constFind(noteID); row != m_rows.constEnd()) {
            m_notes.erase(*row);
            m_rows.erase(row);
        }
        m_texts.remove(noteID);
    });
}

QCoro::Task<void> NotesSearchIndex::removeAll()
{
    return m_worker.run([this] {
        m_notes.clear();
        m_rows.clear();
        m_texts.removeAll();
        deleteLegacyFileOnce();
    });
}

QCoro::Task<QList<NotesSearchEntry>> NotesSearchIndex::allEntries()
{
    return m_worker.run([this] {
        deleteLegacyFileOnce();
        const QHash<qint64, QString> texts = m_texts.plaintexts();
        QList<NotesSearchEntry> entries;
        entries.reserve(qsizetype(m_notes.size()));
        for (const auto &[row, note] : m_notes)
            entries.append({note.noteID, note.folderID, note.title, texts.value(row), note.modStamp});
        return entries;
    });
}

NoteSearchResult NotesSearchIndex::hitsFor(const QString &query, const QHash<QString, QString> &folderNames)
{
    constexpr int hitLimit = 60;
    constexpr int snippetRadius = 80;
    NoteSearchResult result;
    const QString preparedQuery = SearchDoc::prepared(query);
    const QList<TextWord> terms = SearchDoc::queryTerms(preparedQuery);
    if (terms.isEmpty())
        return result;
    // Which notes' texts hold each term, and the whole query, asked of the texts once.
    // Each set is also marked in a list by row, for the look-ups of the loop over every note.
    const qint64 largestRow = m_notes.empty() ? 0 : m_notes.rbegin()->first;
    const auto marked = [largestRow](const QSet<qint64> &rows) {
        std::vector<bool> marks(size_t(largestRow + 1));
        for (const qint64 row : rows) {
            if (row >= 0 && row <= largestRow)
                marks[size_t(row)] = true;
        }
        return marks;
    };
    QList<QSet<qint64>> holdingTerm;
    std::vector<std::vector<bool>> termMarks;
    for (const TextWord &term : terms) {
        holdingTerm.append(m_texts.holding(term.text));
        termMarks.push_back(marked(holdingTerm.last()));
    }
    // The whole query is asked of the texts only for notes that hold every term.
    std::optional<std::vector<bool>> holdingQuery;
    const auto findHoldingQuery = [&] {
        if (terms.size() == 1 && terms.first().text == preparedQuery)
            return termMarks.front();
        QSet<qint64> holdingAll = holdingTerm.first();
        for (qsizetype i = 1; i < holdingTerm.size(); ++i)
            holdingAll.intersect(holdingTerm[i]);
        return marked(holdingAll.isEmpty() ? holdingAll : m_texts.holding(preparedQuery, &holdingAll));
    };
    struct Ranked {
        qint64 row;
        const IndexedNote *note;
        double score;
    };
    QList<Ranked> kept;
    for (const auto &[row, note] : m_notes) {
        const double score = SearchDoc::score(
            note.preparedTitle, note.titleWords, preparedQuery, terms,
            [&, row = row](qsizetype i) { return bool(termMarks[size_t(i)][size_t(row)]); },
            [&, row = row] {
                if (!holdingQuery)
                    holdingQuery = findHoldingQuery();
                return bool((*holdingQuery)[size_t(row)]);
            });
        if (score > 0)
            kept.append({row, &note, score});
    }
    // The best first; equal scores in the order the notes entered the index, which is the
    // order of `kept`.
    const qsizetype shown = std::min<qsizetype>(kept.size(), hitLimit);
    std::partial_sort(kept.begin(), kept.begin() + shown, kept.end(), [](const Ranked &a, const Ranked &b) {
        return a.score != b.score ? a.score > b.score : a.row < b.row;
    });
    kept.resize(shown);
    QList<qint64> hitRows;
    for (const Ranked &hit : std::as_const(kept))
        hitRows.append(hit.row);
    const QList<QString> plaintexts = m_texts.plaintexts(hitRows);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const IndexedNote &note = *kept[i].note;
        const QString &plaintext = plaintexts[i];
        result.hits.append({note.noteID, note.folderID, folderNames.value(note.folderID), note.title,
                            searchSnippet(plaintext.isEmpty() ? note.title : plaintext, query, snippetRadius)});
    }
    result.indexLost = m_texts.generation() != m_filledGeneration;
    return result;
}

QCoro::Task<NoteSearchResult> NotesSearchIndex::search(QString query, QHash<QString, QString> folderNames)
{
    return m_worker.run([this, query = std::move(query), folderNames = std::move(folderNames)] {
        deleteLegacyFileOnce();
        return hitsFor(query, folderNames);
    });
}

QCoro::Task<void> NotesSearchIndex::removeLegacyIndexFile()
{
    return m_worker.run([this] { deleteLegacyFileOnce(); });
}

} // namespace talvor
