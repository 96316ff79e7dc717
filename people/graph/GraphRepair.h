#pragma once

#include "people/graph/PeopleRecords.h"

#include <QStringList>

namespace talvor {

struct GraphRepairResult {
    GraphData graph;
    // One Russian text per thing removed or changed, in the order met.
    QStringList notes;
};

// Brings a graph into its consistent form: unique non-empty ids of people, categories and
// projects; members that are people of the graph, each once; links between two different
// members with unique ids; positions, statuses and group members of members only; unique
// group and blocker ids. The first occurrence of an id is kept, nothing is merged or added.
// Linear in the size of the graph.
GraphRepairResult repairGraph(GraphData graph);

} // namespace talvor
