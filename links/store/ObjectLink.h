#pragma once

#include "core/Date.h"
#include "links/store/LinkObjectType.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace talvor {

// One directed link between two objects. The store compares identifiers only as texts and
// never interprets them: they are look-up keys, never parts of a path.
struct ObjectLink {
    // A new random UUID text for links made here.
    QString id;
    LinkObjectType sourceType = LinkObjectType::Reminder;
    QString sourceID;
    LinkObjectType targetType = LinkObjectType::Note;
    QString targetID;
    Date createdAt;
    // A few descriptive values of the target, written when the link is made ("title",
    // "folderID", "name", "email", "startDate").
    QMap<QString, QString> metadata;

    bool operator==(const ObjectLink &) const = default;
};

// Over all seven fields.
size_t qHash(const ObjectLink &link, size_t seed = 0) noexcept;

// The links document, "object-links.json", and the before and after values of the planning
// journal hook.
struct LinksData {
    static constexpr qint64 currentVersion = 1;

    qint64 version = currentVersion;
    QList<ObjectLink> links;
    // A set kept as a list, in no defined order.
    QStringList transcriptNoteIDs;

    bool operator==(const LinksData &) const = default;
};

} // namespace talvor
