#pragma once

#include "core/FileStamp.h"
#include "platform/eventstore/internal/ComponentReader.h"

#include <QString>

#include <limits>
#include <memory>
#include <vector>

namespace talvor {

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
    // Not read this time (an I/O error): neither cached nor indexed, and read again next time.
    bool transient = false;

    bool isSkipped() const { return items.empty(); }
    const ParsedItem *item(const QString &uid) const;
};

using FileRecordPtr = std::shared_ptr<const FileRecord>;

// What the index keeps of one item of a file, so that the file need not be parsed to be found.
struct ItemSummary {
    EntityType type = EntityType::Event;
    QString uid;
    double firstStart = 0;
    double lastEnd = 0;
    // Per rule of the series, the last instance of a COUNT rule (iCalendar local time text);
    // empty for other rules.
    QList<QByteArray> countedEnds;

    bool operator==(const ItemSummary &) const = default;
};

// What the index keeps of one file: its stamp, its items and its problem.
struct FileSummary {
    FileStamp stamp;
    std::vector<ItemSummary> items;
    QString problem;
    bool damaged = false;

    bool isSkipped() const { return items.empty(); }
    // The span every occurrence of the file lies in.
    double firstStart() const;
    double lastEnd() const;
    EntityTypes types() const;
    const ItemSummary *item(const QString &uid, EntityType type) const;

    static FileSummary of(const FileRecord &record);
    bool operator==(const FileSummary &) const = default;
};

namespace FileParser {

constexpr double unbounded = std::numeric_limits<double>::infinity();

// Parses the bytes of one .ics file. `known`, the summary of the same version of the file,
// spares walking COUNT rules to their end.
FileRecord parse(const QString &fileName, const FileStamp &stamp, const QByteArray &bytes, const FileSummary *known = nullptr);
// The items of a parsed VCALENDAR, grouped by UID; `refused` names the first property whose
// date or time does not exist.
std::vector<ParsedItem> items(icalcomponent *calendar, QString &refused, const FileSummary *known = nullptr);

} // namespace FileParser

} // namespace talvor
