#pragma once

#include "core/Date.h"
#include "planning/preview/PreviewObjectKind.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace talvor {

// What the planning bridge reads of the link store: its links and transcript note ids, in
// the JSON form of the link store's document (keys "version", "links", "transcriptNoteIDs";
// a link's keys "id", "sourceType", "sourceID", "targetType", "targetID", "createdAt" in
// seconds since 2001, "metadata"). The link store keeps the same values; the coordinator's
// links hook and the bridge's snapshot hand them over in this form.

// The kind of object at one end of a link; raw values "project", "reminderList",
// "reminder", "note", "contact", "event".
enum class LocalLinkType { Project, ReminderList, Reminder, Note, Contact, Event };

// The planning kind of a link end: a reminder is a task, a contact a person.
PreviewObjectKind previewObjectKind(LocalLinkType type);

struct LocalLink {
    QString id;
    LocalLinkType sourceType = LocalLinkType::Reminder;
    QString sourceID;
    LocalLinkType targetType = LocalLinkType::Reminder;
    QString targetID;
    Date createdAt;
    QMap<QString, QString> metadata;

    bool operator==(const LocalLink &) const = default;
};

struct LocalLinksData {
    qint64 version = 1;
    QList<LocalLink> links;
    QStringList transcriptNoteIDs;

    bool operator==(const LocalLinksData &) const = default;
};

} // namespace talvor
