#pragma once

#include "core/Date.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>
#include <variant>

namespace talvor {

// How well the user knows a person; the order of the filter tabs and pickers.
enum class Familiarity { Friend, Close, Acquainted, Stranger };
// A member's stance on a project.
enum class AgreeStatus { Agree, Neutral, Unknown, Against, Hostile };
// A line of the organisational structure, or any other relation.
enum class LinkKind { Reports, Custom };

inline constexpr std::array allFamiliarities{Familiarity::Friend, Familiarity::Close, Familiarity::Acquainted,
                                             Familiarity::Stranger};
inline constexpr std::array allAgreeStatuses{AgreeStatus::Agree, AgreeStatus::Neutral, AgreeStatus::Unknown,
                                             AgreeStatus::Against, AgreeStatus::Hostile};

QString rawValue(Familiarity familiarity);
QString rawValue(AgreeStatus status);
QString rawValue(LinkKind kind);
std::optional<Familiarity> familiarityFromRaw(const QString &raw);
std::optional<AgreeStatus> agreeStatusFromRaw(const QString &raw);
std::optional<LinkKind> linkKindFromRaw(const QString &raw);
// The titles in the interface language.
QString title(Familiarity familiarity);
QString title(AgreeStatus status);

struct PersonNode {
    QString id;
    // The system contact the person was taken from.
    std::optional<QString> contactID;
    QString name;
    std::optional<QString> role;
    std::optional<QString> email;
    Familiarity familiarity = Familiarity::Stranger;
    // A user category classifying the person instead of or beside the built-in familiarity.
    std::optional<QString> customFamiliarityID;
    // Kept and written back; not interpreted here.
    std::optional<QString> sourceOrgID;

    bool operator==(const PersonNode &) const = default;
};

struct FamiliarityTag {
    QString id;
    QString name;
    QString emoji;

    bool operator==(const FamiliarityTag &) const = default;
};

struct PersonLink {
    QString id;
    QString a;
    QString b;
    LinkKind kind = LinkKind::Custom;
    std::optional<QString> label;

    bool operator==(const PersonLink &) const = default;
};

// A named, coloured rectangle grouping people on a project map.
struct Cluster {
    QString id;
    QString name;
    QString colorHex;
    QRectF frame;
    QStringList memberIDs;

    bool operator==(const Cluster &) const = default;
};

// Something that blocks a project.
struct Barrier {
    QString id;
    QString text;
    std::optional<QString> sourceNoteID;
    std::optional<QString> sourceNoteTitle;
    Date date;
    bool resolved = false;

    bool operator==(const Barrier &) const = default;
};

struct PeopleProject {
    static inline const QString defaultColorHex = QStringLiteral("#0A84FF");

    QString id;
    QString name;
    QString colorHex = defaultColorHex;
    QStringList members;
    QList<PersonLink> links;
    QList<Cluster> clusters;
    QMap<QString, AgreeStatus> statuses;
    QMap<QString, QPointF> positions;
    QList<Barrier> barriers;
    // An org-structure tree rather than a free map.
    bool layoutTree = true;
    Date createdAt;
    Date updatedAt;

    bool operator==(const PeopleProject &) const = default;
};

// The whole people graph, the content of "contact-graph.json".
struct GraphData {
    static constexpr qint64 currentVersion = 1;

    qint64 version = currentVersion;
    QList<PersonNode> people;
    QList<PeopleProject> projects;
    QList<FamiliarityTag> familiarityTags;

    bool operator==(const GraphData &) const = default;
};

// The familiarity filter of the people views; never stored.
struct FamiliarityFilter {
    struct All {
        bool operator==(const All &) const = default;
    };
    struct Tag {
        QString id;
        bool operator==(const Tag &) const = default;
    };
    std::variant<All, Familiarity, Tag> value;

    static FamiliarityFilter all() { return {}; }
    static FamiliarityFilter familiarity(Familiarity familiarity) { return {familiarity}; }
    static FamiliarityFilter tag(QString id) { return {Tag{std::move(id)}}; }

    bool operator==(const FamiliarityFilter &) const = default;
};

// The first element of `list` whose id is `id`.
template <typename T>
const T *findByID(const QList<T> &list, const QString &id)
{
    for (const T &item : list)
        if (item.id == id)
            return &item;
    return nullptr;
}
template <typename T>
T *findByID(QList<T> &list, const QString &id)
{
    for (T &item : list)
        if (item.id == id)
            return &item;
    return nullptr;
}

} // namespace talvor
