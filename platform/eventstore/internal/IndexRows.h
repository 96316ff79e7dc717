#pragma once

#include "core/DurableFile.h"
#include "platform/eventstore/internal/FileRecord.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace talvor {

class SqliteStatement;

// How a file's summary is kept in a row of the tree's index, for its reads and its writes.
struct IndexRows {
    // The columns of a summary, in the order `summaryAt` reads them.
    static const QString summaryColumns;
    // The items of a summary as one blob, and back; none for a blob that is not one.
    static QByteArray encodeItems(const std::vector<ItemSummary> &items);
    static std::optional<std::vector<ItemSummary>> decodeItems(const QByteArray &bytes);
    // The summary in the columns `summaryColumns` from `first` on; none when its items cannot be read.
    static std::optional<FileSummary> summaryAt(const SqliteStatement &row, int first);
    // The four stamp columns from `first` on.
    static FileStamp stampAt(const SqliteStatement &select, int first);
};

} // namespace talvor
