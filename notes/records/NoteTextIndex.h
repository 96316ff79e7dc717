#pragma once

#include "core/sqlite/SqliteDatabase.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace talvor {

// The texts of the notes for search, in an SQLite file beside the other caches: every note's
// plain text and its prepared (folded) form in a full-text table over three-character pieces,
// so that the notes whose prepared text holds a piece of text are found without reading the
// texts. It is only a copy of what the notes say: a file that is damaged is copied into
// quarantine and made anew, one of another version is made anew, and one that cannot be kept
// on disk is kept in memory. Its calls are made from one thread at a time.
class NoteTextIndex {
public:
    // Bumped whenever what the file holds changes meaning.
    static constexpr int schemaVersion = 1;

    // The index in the file at `path`, opened at the first call; in memory when `path` is empty.
    explicit NoteTextIndex(QString path);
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
    // which stays the same for the id; none when the index could not keep it.
    std::optional<qint64> put(const QString &noteID, const QByteArray &fingerprint, const QString &plaintext,
                              const QString &preparedText);
    void remove(const QString &noteID);
    void removeAll();

    // The rows whose prepared text holds `preparedNeedle`; empty for a needle of fewer than two
    // characters.
    QSet<qint64> holding(const QString &preparedNeedle);
    QString plaintext(qint64 row);
    // Every row's plain text.
    QHash<qint64, QString> plaintexts();

    // Changes whenever the index lost what it held (made anew, or moved to memory).
    quint64 generation() const { return m_generation; }
    // The place of the index: "<cache>/Talvor/notes-search-<digest of the notes folder>.sqlite".
    static QString pathFor(const QString &notesFolder);

private:
    SqliteDatabase *database();
    void open();
    Result<bool, SqliteError> adopt();
    // Sets a damaged file aside and makes the index anew; any other failure is reported.
    void recover(const SqliteError &error);
    void makeAnew();
    void fallBackToMemory();
    // Calls `visit` on every row of the statement; false (the index recovered) when it failed.
    bool eachRow(const QString &sql, const QList<SqliteValue> &values,
                 const std::function<void(const SqliteStatement &)> &visit);
    static Result<void, SqliteError> run(SqliteDatabase &db, const QString &sql, const QList<SqliteValue> &values);

    QString m_path;
    std::optional<SqliteDatabase> m_database;
    bool m_opened = false;
    bool m_inBatch = false;
    quint64 m_generation = 0;
};

} // namespace talvor
