/*
 * Reads stamps and summaries out of index rows by column position, and packs a summary's items
 * into one blob whose layout the encoder and the decoder must keep the same, field by field.
 */
#include "platform/eventstore/internal/IndexRows.h"

#include "core/sqlite/SqliteDatabase.h"

#include <QDataStream>

namespace talvor {

// `summaryAt` reads by offset: 0 to 3 the stamp, 4 the problem, 5 the damage flag, 6 the items.
const QString IndexRows::summaryColumns = QStringLiteral("size, modified, changed, inode, problem, damaged, items");

QByteArray IndexRows::encodeItems(const std::vector<ItemSummary> &items)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Pinned on both sides, so that a newer Qt still reads blobs written earlier.
    stream.setVersion(QDataStream::Qt_6_0);
    stream << quint32(items.size());
    for (const ItemSummary &item : items)
        stream << quint8(item.type) << item.uid << item.firstStart << item.lastEnd << item.countedEnds;
    return bytes;
}

std::optional<std::vector<ItemSummary>> IndexRows::decodeItems(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    stream >> count;
    // Checked before the vector is sized, so a garbled count cannot ask for billions of items.
    if (count > 100000)
        return std::nullopt;
    std::vector<ItemSummary> items(count);
    for (ItemSummary &item : items) {
        quint8 type = 0;
        stream >> type >> item.uid >> item.firstStart >> item.lastEnd >> item.countedEnds;
        if (type != quint8(EntityType::Event) && type != quint8(EntityType::Reminder))
            return std::nullopt;
        item.type = EntityType(type);
    }
    // Catches blobs cut short and blobs with bytes left over. An empty blob fails too: an empty
    // list is four zero bytes.
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return std::nullopt;
    return items;
}

std::optional<FileSummary> IndexRows::summaryAt(const SqliteStatement &row, int first)
{
    FileSummary summary;
    summary.stamp = FileStamp{row.int64(first), row.int64(first + 1), row.int64(first + 2), quint64(row.int64(first + 3))};
    summary.problem = row.text(first + 4);
    summary.damaged = row.int64(first + 5) != 0;
    std::optional<std::vector<ItemSummary>> items = decodeItems(row.blob(first + 6));
    if (!items)
        return std::nullopt;
    summary.items = std::move(*items);
    return summary;
}

FileStamp IndexRows::stampAt(const SqliteStatement &select, int first)
{
    // SQLite integers are signed, so an inode of 2^63 or more is stored as negative; the cast
    // restores it.
    return FileStamp{select.int64(first), select.int64(first + 1), select.int64(first + 2),
                     quint64(select.int64(first + 3))};
}

} // namespace talvor
