#pragma once

#include "text/search/SearchDoc.h"
#include "core/CivilCalendar.h"
#include "core/Date.h"
#include "core/Result.h"
#include "core/TextFolding.h"
#include "core/async/SerialQueue.h"
#include "core/json/JsonDecodeError.h"
#include "notes/records/LocalNoteDocument.h"
#include "notes/records/NoteTextIndex.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <map>
#include <optional>

#include <QCoro/QCoroTask>

namespace talvor {

// The searchable form of a note, made when the note enters the index.
struct NotesSearchEntry {
    QString noteID;
    QString folderID;
    QString title;
    // plainTextFromHTML of the body.
    QString plaintext;
    // modificationStamp of the note's update time.
    QString modStamp;

    // The entry of a document, its stamp in `calendar`.
    static NotesSearchEntry of(const LocalNoteDocument &document, const CivilCalendar &calendar);

    // One object with exactly the five keys, all required.
    QJsonObject toJson() const;
    static Result<NotesSearchEntry, JsonDecodeError> fromJson(const QJsonValue &value, const QString &path = {});

    bool operator==(const NotesSearchEntry &) const = default;
};

// One result of a notes search.
struct NoteSearchHit {
    QString noteID;
    QString folderID;
    // The name of the note's folder; empty when the folder is not known.
    QString folderName;
    QString title;
    // searchSnippet with radius 80 of the plain text, or of the title when the note has none.
    QString snippet;

    bool operator==(const NoteSearchHit &) const = default;
};

// "year-month-day-seconds of the day" of `date` in `calendar`, without leading zeros and
// without the fraction of a second: 5 March 2025 09:05:07 is "2025-3-5-32707".
QString modificationStamp(Date date, const CivilCalendar &calendar = CivilCalendar());

// An excerpt of `text` around the first match of `query` (ignoring case and diacritics), or
// else of its earliest word of more than one character: `radius` / 2 characters on each side,
// "…" where the text goes on. Without any match, the first 2 × `radius` characters.
QString searchSnippet(const QString &text, const QString &query, int radius);

// Where the words of `query` stand in `text`, ignoring case and diacritics: for each word of
// more than one character, in the query's order, every occurrence (each search going on after
// the previous one). Occurrences of different words may overlap.
QList<TextRange> queryWordRanges(const QString &text, const QString &query);

// What a notes search found.
struct NoteSearchResult {
    // The at most 60 best notes, best first.
    QList<NoteSearchHit> hits;
    // The index lost the texts it held since it was last filled: it must be filled again.
    bool indexLost = false;
};

// The index of the notes: in memory, every note's ids, title, stamp and prepared title; the
// texts, in a NoteTextIndex kept in the cache folder, which outlives the program so that a
// later fill writes only the notes that changed. A serial store: its calls run one at a time
// on its own worker and callers await them. Each call but `remove` also deletes, once, the
// file "notes-index.json" an earlier version kept in the data folder.
class NotesSearchIndex {
public:
    // The texts in the file at `databasePath` (NoteTextIndex::pathFor), in memory when empty.
    explicit NotesSearchIndex(QString databasePath = {}, CivilCalendar calendar = CivilCalendar());
    // Waits for the call under way.
    ~NotesSearchIndex();
    NotesSearchIndex(const NotesSearchIndex &) = delete;
    NotesSearchIndex &operator=(const NotesSearchIndex &) = delete;

    // Replaces every entry; of two documents with one id the first wins. Only the texts of
    // notes whose body changed since the index last had them are prepared and written.
    QCoro::Task<void> rebuild(QList<LocalNoteDocument> documents);
    QCoro::Task<void> upsert(LocalNoteDocument document);
    QCoro::Task<void> remove(QString noteID);
    QCoro::Task<void> removeAll();
    // In no particular order.
    QCoro::Task<QList<NotesSearchEntry>> allEntries();
    // The at most 60 best notes for `query`, ranked by the shared search scoring; equal scores
    // keep the order in which the notes entered the index. Each hit's snippet is searchSnippet
    // with radius 80 of the plain text, or of the title when the note has none.
    QCoro::Task<NoteSearchResult> search(QString query, QHash<QString, QString> folderNames);
    QCoro::Task<void> removeLegacyIndexFile();

    // The legacy file: "notes-index.json" in the application's data folder; empty when the
    // platform names no such folder.
    static QString legacyIndexPath();

private:
    // What the index keeps in memory of a note.
    struct IndexedNote {
        QString noteID;
        QString folderID;
        QString title;
        QString modStamp;
        QString preparedTitle;
        QList<TextWord> titleWords;
    };

    // A body's texts as the texts index keeps them (UTF-8), with the fingerprint they are known by.
    struct PreparedText {
        QByteArray fingerprint;
        QByteArray plaintext;
        QByteArray prepared;

        static PreparedText of(const QString &bodyHTML);
    };

    // Touched only on the worker; `indexedNote` also on the helpers of a fill.
    void deleteLegacyFileOnce();
    IndexedNote indexedNote(const LocalNoteDocument &document) const;
    // Enters the note, writing `text` into the texts index; without it, the texts index has
    // the note's body already.
    void store(const LocalNoteDocument &document, IndexedNote note, const PreparedText *text);
    NoteSearchResult hitsFor(const QString &query, const QHash<QString, QString> &folderNames);

    CivilCalendar m_calendar;
    NoteTextIndex m_texts;
    // By row in the texts: the order the notes entered the index.
    std::map<qint64, IndexedNote> m_notes;
    QHash<QString, qint64> m_rows;
    // The texts' generation the entries were filled at.
    quint64 m_filledGeneration = 0;
    bool m_legacyCleanupAttempted = false;
    SerialQueue m_worker;
};

} // namespace talvor
