/*
 * Gives people tests a graph file in a temporary folder, with the store and the view model that
 * read it, and small builders for the graph data. A test passes a GraphData, often teamGraph(), to
 * PeopleFixture, which encodes it to the file and has the model reload, so the data takes the same
 * path through the decoder as a saved file.
 */
#pragma once

#include "people/graph/GraphFile.h"
#include "people/graph/PeopleViewModel.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDiagnostics.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace talvor::test {

// A people graph in a temporary folder with its store and screen model.
struct PeopleFixture {
    // The member order matters: the folder, clock and diagnostics are built before the store and
    // model that use them, and are destroyed after them.
    QTemporaryDir folder;
    FakeClock clock{Date(790000000)};
    RecordingDiagnostics diagnostics;
    ContactGraphStore store{ContactGraphStore::Options{folder.filePath(QStringLiteral("contact-graph.json")),
                                                       RecoverableJSONFile::writeDurably, &clock}};
    PeopleViewModel people{store, diagnostics, clock};

    // Writes the graph as the file and loads it.
    explicit PeopleFixture(const GraphData &graph = {})
    {
        // The store and the model already exist here but were built before the file was written,
        // so the reload below is what brings the graph in.
        QFile file(folder.filePath(QStringLiteral("contact-graph.json")));
        if (file.open(QIODevice::WriteOnly))
            file.write(GraphFile::encode(graph).value());
        // Closing flushes what QFile still buffers; otherwise the reload could read an incomplete
        // file.
        file.close();
        people.reload();
    }

    // The ID must belong to a loaded project, because the lookup result is dereferenced unchecked.
    const PeopleProject &project(const QString &id) const { return *findByID(people.projects(), id); }
};

inline PersonNode personNamed(const QString &id, const QString &name, Familiarity familiarity = Familiarity::Stranger,
                              std::optional<QString> role = std::nullopt)
{
    PersonNode node;
    node.id = id;
    node.name = name;
    node.familiarity = familiarity;
    node.role = std::move(role);
    return node;
}

// The order of the ends carries meaning for LinkKind::Reports: a is the manager and b the one who
// reports, as in the links from Ann below.
inline PersonLink linkBetween(const QString &id, const QString &a, const QString &b, LinkKind kind,
                              std::optional<QString> label = std::nullopt)
{
    return PersonLink{id, a, b, kind, std::move(label)};
}

// Ann manages Ben and Cid; Dan stands apart. A free map with Ann and Ben placed, one group
// around Ann and Ben, and a category "Partners" that Dan carries.
inline GraphData teamGraph(bool layoutTree = false)
{
    GraphData graph;
    graph.people = {personNamed(QStringLiteral("ann"), QStringLiteral("Ann"), Familiarity::Friend, QStringLiteral("Lead")),
                    personNamed(QStringLiteral("ben"), QStringLiteral("Ben"), Familiarity::Friend),
                    personNamed(QStringLiteral("cid"), QStringLiteral("Cid"), Familiarity::Close),
                    personNamed(QStringLiteral("dan"), QStringLiteral("Dan"), Familiarity::Friend)};
    // Index 3 is Dan, so this line depends on the order of the list above.
    graph.people[3].customFamiliarityID = QStringLiteral("partners");
    graph.familiarityTags = {FamiliarityTag{QStringLiteral("partners"), QStringLiteral("Partners"), QStringLiteral("🤝")}};
    PeopleProject project;
    project.id = QStringLiteral("p1");
    project.name = QStringLiteral("Garden");
    project.members = {QStringLiteral("ann"), QStringLiteral("ben"), QStringLiteral("cid"), QStringLiteral("dan")};
    project.links = {linkBetween(QStringLiteral("l1"), QStringLiteral("ann"), QStringLiteral("ben"), LinkKind::Reports),
                     linkBetween(QStringLiteral("l2"), QStringLiteral("ann"), QStringLiteral("cid"), LinkKind::Reports),
                     linkBetween(QStringLiteral("l3"), QStringLiteral("ben"), QStringLiteral("dan"), LinkKind::Custom,
                                 QStringLiteral("neighbours"))};
    // Cid and Dan get no position, which leaves two of the four members unplaced.
    project.positions = {{QStringLiteral("ann"), QPointF(400, 300)}, {QStringLiteral("ben"), QPointF(600, 300)}};
    project.clusters = {Cluster{QStringLiteral("c1"), QStringLiteral("Core"), QStringLiteral("#34C759"), QRectF(),
                                {QStringLiteral("ann"), QStringLiteral("ben")}}};
    // Cid and Dan have no status, so the graph covers members with and without one.
    project.statuses = {{QStringLiteral("ann"), AgreeStatus::Agree}, {QStringLiteral("ben"), AgreeStatus::Against}};
    project.layoutTree = layoutTree;
    graph.projects = {project};
    return graph;
}

} // namespace talvor::test
