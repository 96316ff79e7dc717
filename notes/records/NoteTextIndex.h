#pragma once

#include "core/sqlite/SqliteDatabase.h"
#include "notes/records/NoteTermList.h"
#include "notes/records/NoteWordsPart.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talvor {

// The texts of the notes for search, in an SQLite file beside the other caches: every note's plain
// text, and a full-text index of the pieces (NoteWords) of its prepared (folded) form, so that the
// notes whose prepared text holds a piece of text are found without reading the texts. The
// full-text index is cut into parts (NoteWordsPart), files beside the first, which a batch writes
// at once; a batch is committed whole or not at all, and parts out of step with the index (a
// program stopped between their commits, or during a first fill, which writes without syncing) make
// the index anew. A first fill is put on the disk when the index closes or before its next batch;
// until then it is trusted only in the boot that wrote it, since a system stopped in between may
// have kept any part of it. The index keeps the positions of the pieces but not the prepared texts
// themselves; the list of every piece it holds stays in memory. It is only a copy of what the notes
// say: a file that is damaged, or is no index of this program, is copied into quarantine and made
// anew, one of another version, or made with other text rules, is made anew, and one that cannot be
// kept on disk is kept in memory. Its calls are made from one thread at a time.
class NoteTextIndex {
public:
    // Bumped whenever what the file holds changes meaning.
    static constexpr int schemaVersion = 5;

    // The index in the file at `path`, opened at the first call; in memory when `path` is empty.
    explicit NoteTextIndex(QString path);
    ~NoteTextIndex();
    NoteTextIndex(const NoteTextIndex &) = delete;
    NoteTextIndex &operator=(const NoteTextIndex &) = delete;

    struct Stored {
        qint64 row = 0;
        QByteArray fingerprint;
    };
    // Every note the index holds, by id, with the row it keeps and the fingerprint it was given.
    QHash<QString, Stored> stored();

    // Writes made between `beginBatch` and `endBatch` are written together: all of them, or,
    // when one fails, none (the generation changes).
    void beginBatch();
    void endBatch();
    // Stores the note's texts under its id (replacing what the id had) and returns its row,
    // which stays the same for the id; none when the index could not keep it. Both texts are
    // UTF-8, and `preparedText` is SearchDoc::prepared of the plain text: the index prepares
    // a stored plain text again to take its pieces out. The pieces of `preparedText` must be
    // made known with `learn` before a search relies on them.
    std::optional<qint64> put(const QString &noteID, const QByteArray &fingerprint, const QByteArray &plaintext,
                              const QByteArray &preparedText);
    // Makes the terms of every set of `terms` known as pieces the texts hold (at the end of the
    // batch under way).
    void learn(const QList<QSet<QByteArray>> &terms);
    void remove(const QString &noteID);
    void removeAll();

    // The rows whose prepared text holds `preparedNeedle`, a prepared text without white space
    // at either end; empty for a needle of fewer than two characters. With `within`, only its
    // rows are answered.
    QSet<qint64> holding(const QString &preparedNeedle, const QSet<qint64> *within = nullptr);
    // The plain texts of `rows`, in their order; empty for a row the index lacks.
    QList<QString> plaintexts(const QList<qint64> &rows);
    // Every row's plain text.
    QHash<qint64, QString> plaintexts();

    // Changes whenever the index lost what it held (made anew, or moved to memory).
    quint64 generation() const { return m_generation; }
    // The place of the index: "<cache>/Talvor/notes-search-<digest of the notes folder>.sqlite";
    // its parts are "<that>-words0" and on.
    static QString pathFor(const QString &notesFolder);

private:
    struct Writes;

    // What an opened file turned out to be.
    enum class Adoption {
        Adopted,
        // This index of another version, or made under other text rules: only a copy of the notes.
        Outdated,
        // No index of this program: kept in quarantine before it is replaced.
        Foreign,
    };

    SqliteDatabase *database();
    void open();
    Result<Adoption, SqliteError> adopt();
    Result<Adoption, SqliteError> adoptParts(QStringList *setAside);
    Result<void, SqliteError> loadTerms();
    QString partPath(int part) const;
    // The index's file and its parts'.
    QStringList files() const;
    NoteWordsPart &partOf(qint64 row);
    // Sets damaged files aside and makes the index anew, as it does when `outOfStep`; any other
    // failure is reported.
    void recover(const SqliteError &error, bool outOfStep = false);
    // Removes the files, after a copy into quarantine of those in `setAside`.
    void makeAnew(const QStringList &setAside);
    void fallBackToMemory();
    // Makes `terms` known; answers those that were not, each followed by NoteTermList::termEnd.
    QByteArray know(const QList<QSet<QByteArray>> &terms);
    bool prepareMemory();
    void forget();
    // Runs `change` in the batch under way, or in one of its own; a failure fails the batch.
    void inBatch(const std::function<Result<void, SqliteError>(Writes &)> &change);
    // Commits the index with the parts' `epochs` (all of them after an unsynced batch).
    Result<void, SqliteError> commitWith(const std::vector<qint64> &epochs, bool unsynced);
    // Puts what an unsynced fill wrote on the disk, the parts before the index, and then lets
    // the index trust it in any boot.
    void settle();
    Result<std::optional<qint64>, SqliteError> write(Writes &writes, const QString &noteID,
                                                     const QByteArray &fingerprint, const QByteArray &plaintext,
                                                     const QByteArray &preparedText);
    // The rows that match any of the full-text expressions, asked a few at a time.
    std::optional<QSet<qint64>> matchingAny(const QList<QByteArray> &expressions, const QSet<qint64> *within);
    // Calls `visit` with the place in `rows` and the plain text (UTF-8) of each row it holds.
    void forEachPlaintext(const QList<qint64> &rows, const std::function<void(qsizetype, const QByteArray &)> &visit);
    // Calls `visit` on every row of the statement; false (the index recovered) when it failed.
    bool eachRow(const QString &sql, const QList<SqliteValue> &values,
                 const std::function<void(const SqliteStatement &)> &visit);

    QString m_path;
    std::optional<SqliteDatabase> m_database;
    std::unique_ptr<Writes> m_writes;
    std::vector<std::unique_ptr<NoteWordsPart>> m_parts;
    // The epoch the index holds for each part.
    std::vector<qint64> m_epochs;
    // The batch under way writes without journal or syncing.
    bool m_unsynced = false;
    // The files hold an unsynced fill: trusted only in this boot until `settle`.
    bool m_unsettled = false;
    std::optional<SqliteError> m_batchFailure;
    NoteTermList m_terms;
    // What the batch under way learnt.
    QList<QSet<QByteArray>> m_learning;
    bool m_opened = false;
    quint64 m_generation = 0;
};

} // namespace talvor
