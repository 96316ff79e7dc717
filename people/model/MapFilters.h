#pragma once

#include "people/graph/PeopleRecords.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

namespace talvor {

// Finds a person of the graph by id, or none.
using PersonLookup = std::function<const PersonNode *(const QString &id)>;

// The typed search text trimmed of white space and line breaks and lower-cased.
QString searchQuery(const QString &searchText);

// The members, in their order, whose name, or else whose role, contains the query; none for
// an empty query.
QList<PersonNode> searchHits(const QStringList &members, const PersonLookup &person, const QString &query);

// The members an open search with a non-empty query fades: all that it did not find.
QSet<QString> searchDimmedIDs(const QStringList &members, const QList<PersonNode> &hits, bool searching,
                              const QString &query);

// The members the familiarity filter fades. A person with a custom category belongs to no
// built-in level; an id that finds no person is faded by every filter but "all".
QSet<QString> familiarityDimmedIDs(const QStringList &members, const PersonLookup &person, const FamiliarityFilter &filter);

// A custom category as the category form saves it: the name trimmed of spaces and tabs
// (none when that leaves nothing), the emoji likewise or the label emoji when empty.
std::optional<FamiliarityTag> categoryFromForm(const QString &id, const QString &name, const QString &emoji);

// The emoji field keeps at most two user-perceived characters: three or more become the
// last two.
QString limitEmoji(const QString &text);

} // namespace talvor
