#pragma once

#include "capture/search/SearchDoc.h"
#include "core/CivilCalendar.h"
#include "core/Date.h"
#include "core/Result.h"
#include "core/async/SerialQueue.h"
#include "core/json/JsonDecodeError.h"
#include "notes/model/LocalNoteDocument.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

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

// An entry with its title and text prepared for scoring, once, when the note enters the
// index, so that a keystroke's search folds nothing but the query.
struct SearchableNote {
    NotesSearchEntry entry;
    PreparedSearchDoc prepared;

    static SearchableNote of(NotesSearchEntry entry);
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

// The at most 60 best notes for `query`, best first, ranked by the shared search scoring;
// equal scores keep the order of `notes`. Of two notes with one id the first gives the hit.
QList<NoteSearchHit> noteSearchHits(const QList<SearchableNote> &notes, const QString &query,
                                    const QHash<QString, QString> &folderNames);

// "year-month-day-seconds of the day" of `date` in `calendar`, without leading zeros and
// without the fraction of a second: 5 March 2025 09:05:07 is "2025-3-5-32707".
QString modificationStamp(Date date, const CivilCalendar &calendar = CivilCalendar());

// An excerpt of `text` around the first match of `query` (ignoring case and diacritics), or
// else of its earliest word of more than one character: `radius` / 2 characters on each side,
// "…" where the text goes on. Without any match, the first 2 × `radius` characters.
QString searchSnippet(const QString &text, const QString &query, int radius);

// The in-memory index of the notes: one entry per note id, never written to disk. A serial
// store: its calls run one at a time on its own worker and callers await them. Each call but
// `remove` also deletes, once, the file "notes-index.json" an earlier version kept in the data
// folder.
class NotesSearchIndex {
public:
    explicit NotesSearchIndex(CivilCalendar calendar = CivilCalendar());
    // Waits for the call under way.
    ~NotesSearchIndex();
    NotesSearchIndex(const NotesSearchIndex &) = delete;
    NotesSearchIndex &operator=(const NotesSearchIndex &) = delete;

    // Replaces every entry; of two documents with one id the first wins.
    QCoro::Task<void> rebuild(QList<LocalNoteDocument> documents);
    QCoro::Task<void> upsert(LocalNoteDocument document);
    QCoro::Task<void> remove(QString noteID);
    QCoro::Task<void> removeAll();
    // In no particular order.
    QCoro::Task<QList<NotesSearchEntry>> allEntries();
    // The entries with their prepared texts, for noteSearchHits; in no particular order.
    QCoro::Task<QList<SearchableNote>> searchSnapshot();
    QCoro::Task<void> removeLegacyIndexFile();

    // The legacy file: "notes-index.json" in the application's data folder; empty when the
    // platform names no such folder.
    static QString legacyIndexPath();

private:
    // Touched only on the worker.
    void deleteLegacyFileOnce();

    CivilCalendar m_calendar;
    QHash<QString, SearchableNote> m_entries;
    bool m_legacyCleanupAttempted = false;
    SerialQueue m_worker;
};

} // namespace talvor
