#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "planning/records/PlanningExtensionsInvalid.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

namespace talvor::PlanningExtensions {

// The user's order of reminder lists (record type "TalvorListOrderV1", record name
// "listOrder-reminderLists") as a graph of revisions: each names the revisions it replaces
// and carries a complete order. Two versions merge by union; a revision id always carries
// the same content.
struct ListOrder {
    struct Revision {
        // UUID text.
        QString id;
        // Ids of other revisions of this list order, strictly ascending by code point.
        QStringList parents;
        // The reminder lists in display order: planning identifiers, none repeated.
        QStringList calendarReferenceIDs;

        QJsonObject toJson() const;
        static Result<Revision, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

        bool operator==(const Revision &other) const;
    };

    qint64 schemaVersion = 1;
    // "reminderLists", the only scope.
    QString scope;
    // At least one, ids distinct, parent links without a cycle.
    QList<Revision> revisions;

    // Invalid::RevisionCycle when the parent links form a cycle, Invalid::InvalidRecord for
    // every other broken rule.
    Result<void, Invalid> validate() const;
    // "listOrder-" + scope.
    QString recordName() const;

    // The heads of `revisions` (no revision names them as a parent), sorted by id.
    static QList<Revision> currentRevisions(const QList<Revision> &revisions);
    // The effective order: the heads' lists concatenated in head order, each list kept at its
    // first place.
    static QStringList currentOrder(const QList<Revision> &revisions);

    // Both valid with one scope, united: every revision of both, sorted by id, valid as a
    // whole. Invalid::ConflictingChange when the scopes differ or one id holds two contents.
    static Result<ListOrder, Invalid> merge(const ListOrder &stored, const ListOrder &incoming);

    QJsonObject toJson() const;
    static Result<ListOrder, JsonDecodeError> fromJson(const QJsonValue &json, const QString &path = {});

    bool operator==(const ListOrder &other) const;
};

} // namespace talvor::PlanningExtensions
