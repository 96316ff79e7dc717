#pragma once

#include "core/Date.h"

#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace talvor {

// The busy times of collections for one range each, as a free-time search asks them again and
// again: kept by collection folder with the version of its index they were read at. The store
// forgets a folder's entry when its watcher tells of a change there; it keeps none for a
// folder it does not watch.
class BusyTimeCache {
public:
    using Span = std::pair<Date, Date>;

    // The range worth reading and keeping for a query of [from, to): whole days around it, so
    // that a search a moment later still falls inside; none for a range too long to be read
    // whole (the occurrence caps could cut it).
    static std::optional<std::pair<Date, Date>> keptRange(Date from, Date to, double longestSeconds);

    // Appends the kept spans of `folder` that overlap [from, to) and answers true when an entry
    // of this index version covers the range; answers false and appends nothing otherwise.
    bool appendOverlapping(const QString &folder, quint64 version, Date from, Date to, std::vector<Span> &result) const;
    // Keeps the spans of every timed occurrence overlapping [from, to), in place of what the
    // folder had.
    void keep(const QString &folder, quint64 version, Date from, Date to, std::vector<Span> spans);
    void forget(const QString &folder);

private:
    struct Entry {
        quint64 version = 0;
        Date from;
        Date to;
        std::vector<Span> spans;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace talvor
