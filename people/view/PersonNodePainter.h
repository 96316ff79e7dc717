#pragma once

#include "people/graph/PeopleRecords.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <optional>

class QPainter;
class QPalette;

namespace talvor {

// The colour of a stance: its ring on the map, its chips and badges in the panels.
QColor stanceColor(AgreeStatus status);

// The ring colour and width of a stance; the unknown stance is a thin grey ring.
struct StanceRing {
    QColor color;
    double width = 3.5;
};
StanceRing stanceRing(AgreeStatus status);

// A person's disc: the contact's photo when given, else the name's gradient with its
// initials in white.
void paintPersonAvatar(QPainter &painter, const QRectF &disc, const QString &name,
                       const std::optional<QImage> &photo);

// One node of the people map, centred on `centre` in the painter's map coordinates.
struct PersonNodeLook {
    PersonNode person;
    AgreeStatus status = AgreeStatus::Unknown;
    QString badge;
    std::optional<QImage> photo;
    bool dimmed = false;
    bool selected = false;
    bool lifted = false;
    // The search pulse from 0 to 1, while it runs.
    std::optional<double> pulse;
};
void paintPersonNode(QPainter &painter, QPointF centre, const PersonNodeLook &look, const QPalette &palette);

} // namespace talvor
