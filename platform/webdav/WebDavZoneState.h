#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

namespace talvor {

// An asset field as the server keeps it: a file named by the SHA-256 of its bytes.
struct WebDavAssetReference {
    QString digest;
    qint64 size = 0;

    bool operator==(const WebDavAssetReference &) const = default;
};

using WebDavFieldValue = std::variant<QString, qint64, WebDavAssetReference>;
using WebDavFields = QMap<QString, WebDavFieldValue>;

// One batch of one zone: the records it saves (all their fields) and deletes. Its number is
// its place in the zone's history; its random id tells one writer's file from another's.
struct WebDavCommit {
    struct Save {
        QString name;
        QString type;
        WebDavFields fields;
    };
    struct Deletion {
        QString name;
        QString type;
    };

    qint64 number = 0;
    QString id;
    // Seconds since 2001-01-01T00:00:00Z by the writer's clock: the records' dates.
    double date = 0;
    QList<Save> saves;
    QList<Deletion> deletions;

    // The change tag of every record the commit saves.
    QString changeTag() const;
    QByteArray encoded() const;
    // Reads only a complete commit of number `number` whose names, types and keys the cloud
    // accepts; none otherwise.
    static std::optional<WebDavCommit> decode(const QByteArray &bytes, qint64 number);
};

struct WebDavRecordState {
    QString type;
    QString changeTag;
    double created = 0;
    double modified = 0;
    // Where the last change stands in the zone's order (see WebDavZoneState::sequence).
    qint64 sequence = 0;
    WebDavFields fields;
};

struct WebDavTombstone {
    QString type;
    qint64 sequence = 0;
};

// A zone as its commits make it: the live records and the deleted ones, each with the place
// of its last change. A snapshot is this state written down at one commit.
class WebDavZoneState {
public:
    // Every item of a commit gets its own place: the commit's number times this, plus the
    // item's index (a request carries at most 400 items).
    static constexpr qint64 placesPerCommit = 1024;
    static qint64 sequence(qint64 commit, qsizetype index) { return commit * placesPerCommit + index; }

    qint64 head() const { return m_head; }
    // The last place a state at this head can have given.
    qint64 headSequence() const { return sequence(m_head, placesPerCommit - 1); }
    const QHash<QString, WebDavRecordState> &records() const { return m_records; }
    const QHash<QString, WebDavTombstone> &tombstones() const { return m_tombstones; }

    // Applies the next commit; one not after the head changes nothing.
    void apply(const WebDavCommit &commit);
    // Steps over a commit number whose file is void.
    void skip(qint64 number);

    QByteArray snapshot() const;
    static std::optional<WebDavZoneState> fromSnapshot(const QByteArray &bytes, qint64 number);

private:
    qint64 m_head = 0;
    QHash<QString, WebDavRecordState> m_records;
    QHash<QString, WebDavTombstone> m_tombstones;
};

} // namespace talvor
