#pragma once

#include "people/graph/PeopleRecords.h"

#include <QHash>
#include <QMap>
#include <QPointF>
#include <QStringList>

#include <functional>

namespace talvor {

// Where a project's members stand on the map (node centres, y downwards) and the size of
// the map's content. Only members appear.
struct MapLayout {
    QHash<QString, QPointF> positions;
    double width = 0;
    double height = 0;
};

using NameOf = std::function<QString(const QString &personID)>;

// An organisation chart from the "reports" links (a manages b): every manager centred over
// its reports, charts side by side, members without any reporting link in a row below.
// Stored positions play no part. Chains of any depth are walked without recursion.
MapLayout orgTreeLayout(const QStringList &members, const QList<PersonLink> &links, const NameOf &nameOf);

// The stored positions, and a spiral around the map's centre for members without one.
MapLayout freeMapLayout(const QStringList &members, const QMap<QString, QPointF> &positions);

// The layout the project's flag asks for.
MapLayout projectLayout(const PeopleProject &project, const NameOf &nameOf);

// Sorts stably by the names, compared locale-aware and without regard to case.
void sortPersonIDs(QStringList &ids, const NameOf &nameOf);

} // namespace talvor
