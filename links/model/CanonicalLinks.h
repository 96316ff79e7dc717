#pragma once

#include "links/store/ObjectLink.h"

#include <QList>

namespace talvor {

// The links as the interface sees them: sorted by id (stable, by text), each link between an
// event, a reminder, a note and a contact turned to the directions event -> note,
// event -> contact, reminder -> event, reminder -> note and reminder -> contact (a turned
// link loses its target's descriptive metadata: "title", "folderID", "email", "name",
// "startDate"), and of several links with the same ends only the one with the smallest id.
QList<ObjectLink> canonicalLinks(QList<ObjectLink> links);

} // namespace talvor
