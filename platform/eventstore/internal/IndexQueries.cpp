// The look-ups of the tree's index: the stamps, summaries and files of a collection, by name,
// range, UID or type, and the versions its writers leave.
#include "platform/eventstore/internal/IndexDatabase.h"

#include "platform/eventstore/internal/IndexRows.h"

#include <QSet>

#include <algorithm>

#include <sqlite3.h>

namespace talvor {

// Rows reach `visit` as they are stepped, not collected first, so a failure part of the way leaves
// some files already visited; on a failure the caller must discard what it gathered.
IndexDatabase::Answer<void> IndexDatabase::forEachStamp(const QString &collection,
                                                        const std::function<void(const QByteArray &, const FileStamp &)> &visit)
{
    ready();
    auto select = query(QStringLiteral("SELECT name, size, modified, changed, inode FROM files WHERE collection = ? ORDER BY name"),
                        {collection});
    if (!select)
        return Failure{select.error()};
    return eachRow(**select, [&] {
        // The name goes out as the column's bytes, with no QString made for each file.
        visit((*select)->blob(0), IndexRows::stampAt(**select, 1));
        return true;
    });
}

IndexDatabase::Answer<std::optional<FileStamp>> IndexDatabase::stamp(const QString &collection, const QString &name)
{
    ready();
    return oneStamp(QStringLiteral("SELECT size, modified, changed, inode FROM files WHERE collection = ? AND name = ?"), {collection, name});
}

// Leaves `ready()` to its callers, as `files` and `oneInteger` do: it must run before the
// statement is prepared, because opening the index again in between would close the connection the
// statement belongs to.
IndexDatabase::Answer<std::optional<FileStamp>> IndexDatabase::oneStamp(const QString &sql, const QList<SqliteValue> &values)
{
    auto select = query(sql, values);
    if (!select)
        return Failure{select.error()};
    // Stays empty when no row matches, which is still a successful answer; a failure, by contrast,
    // says nothing about whether a stamp is held.
    std::optional<FileStamp> result;
    auto read = eachRow(**select, [&] {
        result = IndexRows::stampAt(**select, 0);
        return true;
    });
    if (!read)
        return Failure{read.error()};
    return result;
}

// Folds three outcomes into none: no row for the file, a failed query, and a row whose items
// cannot be decoded. Unlike with `stamp`, the caller cannot tell them apart.
std::optional<FileSummary> IndexDatabase::summary(const QString &collection, const QString &name)
{
    ready();
    auto select = query(QStringLiteral("SELECT %1 FROM files WHERE collection = ? AND name = ?").arg(IndexRows::summaryColumns), {collection, name});
    if (!select)
        return std::nullopt;
    std::optional<FileSummary> result;
    auto read = eachRow(**select, [&] {
        result = IndexRows::summaryAt(**select, 0);
        // False makes `eachRow` fail, so an unreadable summary has the index recovered instead of
        // being passed over.
        return result.has_value();
    });
    return read ? result : std::nullopt;
}

IndexDatabase::Answer<std::vector<IndexedFile>> IndexDatabase::files(SqliteStatement *select)
{
    std::vector<IndexedFile> result;
    auto read = eachRow(*select, [&] {
        result.push_back(IndexedFile{select->text(0), IndexRows::stampAt(*select, 1)});
        return true;
    });
    if (!read)
        return Failure{read.error()};
    return result;
}

// For a range starting at day 10 (864000), short spans are searched from 864000 - 604800 = 259200,
// day 3, on: one that started earlier has ended before day 10. Long spans have no such lower bound
// and are picked by their end. A span starting exactly at `to` is left out, one ending exactly at
// `from` is kept. The two halves differ in `long`, so UNION ALL gives no file twice. The rows have
// no promised order, and INDEXED BY makes the query fail if `files_by_start` is missing.
IndexDatabase::Answer<std::vector<IndexedFile>> IndexDatabase::overlapping(const QString &collection, double from, double to)
{
    ready();
    // Short spans start at most a short span before the range; long ones are few.
    auto select = query(QStringLiteral(
                            "SELECT name, size, modified, changed, inode FROM files INDEXED BY files_by_start"
                            " WHERE collection = ?1 AND long = 0 AND first >= ?2 AND first < ?3 AND last >= ?4"
                            " UNION ALL SELECT name, size, modified, changed, inode FROM files INDEXED BY files_by_start"
                            " WHERE collection = ?1 AND long = 1 AND first < ?3 AND last >= ?4"),
                        {collection, from - shortSpan, to, from});
    if (!select)
        return Failure{select.error()};
    return files(*select);
}

IndexDatabase::Answer<std::vector<QString>> IndexDatabase::withUid(const QString &collection, const QString &uid)
{
    ready();
    auto select = query(QStringLiteral("SELECT name FROM uids WHERE collection = ? AND uid = ? ORDER BY name"), {collection, uid});
    if (!select)
        return Failure{select.error()};
    std::vector<QString> result;
    auto read = eachRow(**select, [&] {
        result.push_back((*select)->text(0));
        return true;
    });
    if (!read)
        return Failure{read.error()};
    return result;
}

// An empty set runs no query and gives an empty list. The join drops UID rows that have no
// matching row in `files`, as there would be no stamp to give.
IndexDatabase::Answer<std::vector<IndexedFile>> IndexDatabase::withUids(const QString &collection, const QSet<QString> &uids)
{
    ready();
    // A few UIDs are looked up one by one; many at once are picked from the collection's
    // whole list, which costs one pass instead of one search each.
    constexpr qsizetype fewUids = 32;
    std::vector<IndexedFile> result;
    // A file comes up once for each of its UIDs that was asked for: one holding both A and B gives
    // two rows, and the second is dropped here.
    QSet<QString> seen;
    const auto take = [&](SqliteStatement &select, bool filter) {
        // A row that is not wanted still answers true, since false would count as unreadable and
        // fail the whole look-up.
        if (filter && !uids.contains(select.text(0)))
            return true;
        QString name = select.text(1);
        if (!seen.contains(name)) {
            seen.insert(name);
            result.push_back(IndexedFile{std::move(name), IndexRows::stampAt(select, 2)});
        }
        return true;
    };
    const QString columns = QStringLiteral("SELECT u.uid, f.name, f.size, f.modified, f.changed, f.inode FROM uids u"
                                           " JOIN files f ON f.collection = u.collection AND f.name = u.name"
                                           " WHERE u.collection = ?");
    if (uids.size() <= fewUids) {
        for (const QString &uid : uids) {
            // The text is the same for every UID, so one prepared statement serves the loop; each
            // result is read to its end before the next UID is bound.
            auto select = query(columns + QStringLiteral(" AND u.uid = ?"), {collection, uid});
            if (!select)
                return Failure{select.error()};
            if (auto read = eachRow(**select, [&] { return take(**select, false); }); !read)
                return Failure{read.error()};
        }
    } else {
        auto select = query(columns, {collection});
        if (!select)
            return Failure{select.error()};
        if (auto read = eachRow(**select, [&] { return take(**select, true); }); !read)
            return Failure{read.error()};
    }
    // The set's iteration order is arbitrary and the query has no ORDER BY, so the order by name
    // is made here.
    std::sort(result.begin(), result.end(), IndexedFile::byName);
    return result;
}

// `types` is a mask, and one shared bit is enough: asking for 2 finds files stored with 2 and with
// 3. An empty mask matches nothing.
IndexDatabase::Answer<std::vector<IndexedFile>> IndexDatabase::holding(const QString &collection, EntityTypes types)
{
    ready();
    auto select = query(QStringLiteral("SELECT name, size, modified, changed, inode FROM files WHERE collection = ? AND (types & ?) != 0"
                                       " ORDER BY name"),
                        {collection, qint64(types.toInt())});
    if (!select)
        return Failure{select.error()};
    return files(*select);
}

// Each EXISTS gives 0 or 1, and its factor turns that into the mask it tested for. With files of
// types 1 and 2 but none of 3, the result is 1 | 2 | 0 = 3; with no files it is 0. Testing for
// equality is what lets an index on the column answer; a bit test could not use it.
IndexDatabase::Answer<EntityTypes> IndexDatabase::types(const QString &collection)
{
    ready();
    // Three look-ups in the index by type, instead of a pass over every file.
    auto select = query(QStringLiteral("SELECT 1 * EXISTS(SELECT 1 FROM files WHERE collection = ?1 AND types = 1)"
                                       " | 2 * EXISTS(SELECT 1 FROM files WHERE collection = ?1 AND types = 2)"
                                       " | 3 * EXISTS(SELECT 1 FROM files WHERE collection = ?1 AND types = 3)"),
                        {collection});
    if (!select)
        return Failure{select.error()};
    EntityTypes result;
    auto read = eachRow(**select, [&] {
        result |= EntityTypes::fromInt(int((*select)->int64(0)));
        return true;
    });
    if (!read)
        return Failure{read.error()};
    return result;
}

IndexDatabase::Answer<std::vector<std::pair<QString, FileSummary>>> IndexDatabase::withProblems(const QString &collection)
{
    ready();
    auto select = query(QStringLiteral("SELECT name, %1 FROM files WHERE collection = ? AND problem IS NOT NULL ORDER BY name")
                            .arg(IndexRows::summaryColumns),
                        {collection});
    if (!select)
        return Failure{select.error()};
    std::vector<std::pair<QString, FileSummary>> result;
    auto read = eachRow(**select, [&] {
        // The name takes column 0, so the summary starts at 1. One summary that cannot be decoded
        // fails the whole answer, not just its own row.
        const std::optional<FileSummary> summary = IndexRows::summaryAt(**select, 1);
        if (summary)
            result.emplace_back((*select)->text(0), *summary);
        return summary.has_value();
    });
    if (!read)
        return Failure{read.error()};
    return result;
}

IndexDatabase::Answer<std::optional<FileStamp>> IndexDatabase::listedFolder(const QString &collection)
{
    ready();
    return oneStamp(QStringLiteral("SELECT size, modified, changed, inode FROM folders WHERE collection = ?"), {collection});
}

IndexDatabase::Answer<qint64> IndexDatabase::oneInteger(const QString &sql, const QList<SqliteValue> &values)
{
    auto select = query(sql, values);
    if (!select)
        return Failure{select.error()};
    qint64 value = 0;
    auto read = eachRow(**select, [&] {
        value = (*select)->int64(0);
        return true;
    });
    if (!read)
        return Failure{read.error()};
    return value;
}

// SQLite leaves this number alone for commits made on this same connection. It is meaningful only
// when compared with an earlier value from the same connection, and only for being equal or not.
IndexDatabase::Answer<qint64> IndexDatabase::othersVersion()
{
    ready();
    return oneInteger(QStringLiteral("PRAGMA data_version"), {});
}

// Read from a stored row, so unlike `othersVersion` it can be compared across connections, and it
// also counts this connection's own writes.
IndexDatabase::Answer<qint64> IndexDatabase::revision(const QString &collection)
{
    ready();
    return oneInteger(QStringLiteral("SELECT revision FROM revisions WHERE collection = ?"), {collection});
}

} // namespace talvor
