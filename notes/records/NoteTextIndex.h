#pragma once

#include "core/sqlite/SqliteDatabase.h"
#include "notes/records/NoteTermList.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

// The texts of the notes for search, in an SQLite file beside the other caches: every note's
// plain text, and a full-text index of the pieces (NoteWords) of its prepared (folded) form,
// so that the notes whose prepared text holds a piece of text are found without reading the
// texts. The index keeps the positions of the pieces but not the prepared texts themselves;
// the list of every piece it holds stays in memory. It is only a copy of what the notes say:
// a file that is damaged is copied into quarantine and made anew, one of another version, or
// made with other text rules, is made anew, and one that cannot be kept on disk is kept in
// memory. Its calls are made from one thread at a time.
class NoteTextIndex {
public:
    // Bumped whenever what the file holds changes meaning.
    static constexpr int schemaVersion = 2;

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

    // Writes made between `beginBatch` and `endBatch` are written together.
    void beginBatch();
    void endBatch();
    // Stores the note's texts under its id (replacing what the id had) and returns its row,
    // which stays the same for the id; none when the index could not keep it. Both texts are
    // UTF-8, and `preparedText` is SearchDoc::prepared of the plain text: the index prepares
    // a stored plain text again to take its pieces out. The pieces of `preparedText` must be
    // made known with `learn` before a search relies on them.
    std::optional<qint64> put(const QString &noteID, const QByteArray &fingerprint, const QByteArray &plaintext,
                              const QByteArray &preparedText);
    // Makes `terms` known as pieces the texts hold.
    void learn(const QSet<QByteArray> &terms);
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
    // The place of the index: "<cache>/Talvor/notes-search-<digest of the notes folder>.sqlite".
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
    Result<void, SqliteError> loadTerms();
    // Sets a damaged file aside and makes the index anew; any other failure is reported.
    void recover(const SqliteError &error);
    // Removes the file, after a copy into quarantine when `setAside`.
    void makeAnew(bool setAside = true);
    void fallBackToMemory();
    bool prepareMemory();
    void forget();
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
    NoteTermList m_terms;
    bool m_opened = false;
    quint64 m_generation = 0;
};

} // namespace talvor
