#pragma once

#include "platform/eventstore/internal/ComponentReader.h"

#include <QString>

#include <limits>
#include <memory>
#include <vector>

namespace talvor {

// What identifies one version of a file: if any of these differ, the file changed.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedNanoseconds = 0;
    qint64 changedNanoseconds = 0;
    quint64 inode = 0;

    bool isValid() const { return size >= 0; }
    bool operator==(const FileStamp &) const = default;

    // The stamp of the file (or folder) at `path` now; invalid when there is none.
    static FileStamp of(const QString &path, bool folder = false);
};

// One item of a file: a single event or reminder, or a series with its overrides.
struct ParsedItem {
    EntityType type = EntityType::Event;
    QString uid;
    // The single item or the series; absent when a file holds only overrides.
    std::optional<ComponentData> master;
    std::vector<ComponentData> overrides;
    // The span of every occurrence, for range look-ups; +infinity for an endless series.
    double firstStart = 0;
    double lastEnd = 0;

    bool isSeries() const { return master && master->isSeries(); }
    // The override of the occurrence that originally starts at `recurrenceId`.
    const ComponentData *override(Date recurrenceId) const;
    // The latest override with RANGE=THISANDFUTURE of an occurrence before `recurrenceId`.
    const ComponentData *rangeOverride(Date recurrenceId) const;
};

// A file of a collection as parsed: its items, or why it could not be read.
struct FileRecord {
    QString fileName;
    FileStamp stamp;
    std::vector<ParsedItem> items;
    // Why the file was skipped, or why it is read but must not be rewritten.
    QString problem;
    // Readable but left with parser errors: never rewritten.
    bool damaged = false;

    bool isSkipped() const { return items.empty(); }
    const ParsedItem *item(const QString &uid) const;
};

using FileRecordPtr = std::shared_ptr<const FileRecord>;

namespace FileParser {

constexpr double unbounded = std::numeric_limits<double>::infinity();

// Parses the bytes of one .ics file.
FileRecord parse(const QString &fileName, const FileStamp &stamp, const QByteArray &bytes);
// The items of a parsed VCALENDAR, grouped by UID; `refused` names the first property whose
// date or time does not exist.
std::vector<ParsedItem> items(icalcomponent *calendar, QString &refused);

} // namespace FileParser

} // namespace talvor
