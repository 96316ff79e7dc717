/*
 * Checks repairGraph, which returns a repaired graph together with notes on what it changed. One
 * case feeds a consistent graph and expects no change; the others break the top-level lists, then
 * the inside of a project, then empty a member list. Two of them compare the notes in full, so
 * both the wording and the sequence of repairs are fixed here, and changing either means updating
 * those lists. The helpers build small graphs whose ids are single letters or short words, so a
 * note can be matched to its cause.
 */
#include "people/graph/GraphRepair.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// The name is the id in upper case, which lets a test tell the first holder of an id from a later
// one given another name.
PersonNode taggedPerson(const QString &id, const std::optional<QString> &tag = std::nullopt)
{
    PersonNode node;
    node.id = id;
    node.name = id.toUpper();
    node.customFamiliarityID = tag;
    return node;
}

// Members are taken as given, so a test can list ids that no person has.
PeopleProject project(const QString &id, const QStringList &members = {})
{
    PeopleProject p;
    p.id = id;
    p.members = members;
    return p;
}

// Three people, one tag and a project that satisfy every rule.
GraphData cleanGraph()
{
    GraphData graph;
    graph.people = {taggedPerson(u"a"_s, u"t"_s), taggedPerson(u"b"_s), taggedPerson(u"c"_s)};
    graph.familiarityTags = {FamiliarityTag{u"t"_s, u"Coach"_s, u"x"_s}};
    PeopleProject p = project(u"P"_s, {u"a"_s, u"b"_s, u"c"_s});
    p.links = {PersonLink{u"l1"_s, u"a"_s, u"b"_s, LinkKind::Reports, std::nullopt},
               PersonLink{u"l2"_s, u"b"_s, u"c"_s, LinkKind::Custom, u"x"_s}};
    // Status and position are set for one member each: a member without them is valid and must
    // cause no note.
    p.statuses = {{u"a"_s, AgreeStatus::Agree}};
    p.positions = {{u"b"_s, QPointF(1, 2)}};
    // The second group has no members, no title and no colour. It counts as valid, so repair must
    // not remove empty groups.
    p.clusters = {Cluster{u"g"_s, u"G"_s, u"#000000"_s, QRectF(0, 0, 10, 10), {u"a"_s, u"c"_s}}, Cluster{u"e"_s, u""_s, u""_s, {}, {}}};
    p.barriers = {Barrier{u"r"_s, u"text"_s, std::nullopt, std::nullopt, Date(5), false}};
    graph.projects = {p};
    return graph;
}

} // namespace

class GraphRepairTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanGraphComesBackUnchanged()
    {
        const GraphRepairResult result = repairGraph(cleanGraph());
        // Compares with a freshly built graph, which works because the ids and the date are
        // constants.
        QCOMPARE(result.graph, cleanGraph());
        QCOMPARE(result.notes, QStringList());
    }

    void peopleTagsAndProjectsKeepTheirFirstOccurrence()
    {
        GraphData graph;
        PersonNode second = taggedPerson(u"a"_s);
        second.name = u"second"_s;
        // QString() makes an optional that holds an empty text, which differs from one holding
        // nothing. It is treated as a reference to a missing tag and cleared.
        graph.people = {taggedPerson(u""_s), taggedPerson(u"a"_s, QString()), second, taggedPerson(u"b"_s, u"gone"_s)};
        graph.familiarityTags = {FamiliarityTag{u""_s, u""_s, u""_s}, FamiliarityTag{u"t"_s, u"1"_s, u""_s}, FamiliarityTag{u"t"_s, u"2"_s, u""_s}};
        graph.projects = {project(u""_s), project(u"P"_s), project(u"P"_s, {u"a"_s})};
        const GraphRepairResult result = repairGraph(graph);

        // Of four people, the one with an empty id and the second "a" go. "b" stays, since a
        // missing tag costs a person only the tag.
        QCOMPARE(result.graph.people.size(), 2);
        QCOMPARE(result.graph.people.at(0).name, u"A"_s);
        QCOMPARE(result.graph.people.at(0).customFamiliarityID, std::nullopt);
        QCOMPARE(result.graph.familiarityTags, (QList<FamiliarityTag>{FamiliarityTag{u"t"_s, u"1"_s, u""_s}}));
        QCOMPARE(result.graph.projects.size(), 1);
        // The second "P" listed a member. The empty list shows that the later duplicate was
        // neither merged in nor preferred.
        QCOMPARE(result.graph.projects.at(0).members, QStringList());
        // The order shows the sequence: people, tags, the tag references of people, then projects.
        // The tag with an empty id is reported with the duplicate wording, so that note ends in a
        // space, and the cleared empty reference leaves two spaces in a row.
        QCOMPARE(result.notes, (QStringList{
                                   u"удалён человек с пустым id"_s,
                                   u"удалён дубль человека a"_s,
                                   u"удалён дубль категории знакомства "_s,
                                   u"удалён дубль категории знакомства t"_s,
                                   u"снята несуществующая категория  у a"_s,
                                   u"снята несуществующая категория gone у b"_s,
                                   u"удалён проект с пустым id"_s,
                                   u"удалён дубль проекта P"_s,
                               }));
    }

    void projectContentsFollowTheMembers()
    {
        GraphData graph = cleanGraph();
        PeopleProject &p = graph.projects[0];
        // Reduces to a and b, and the rest of the project is judged against that list. "c" still
        // exists as a person but is no longer a member, so its position, status and group entry go
        // too.
        p.members = {u"a"_s, u"ghost"_s, u"b"_s, u"a"_s};
        // The first link is both memberless and a self-link; it is noted once, as memberless. The
        // last shares the id l2 with the one before it and is dropped although its ends are
        // swapped.
        p.links = {PersonLink{u"l0"_s, u"ghost"_s, u"ghost"_s, LinkKind::Custom, std::nullopt},
                   PersonLink{u"l1"_s, u"a"_s, u"a"_s, LinkKind::Custom, std::nullopt},
                   PersonLink{u"l2"_s, u"a"_s, u"b"_s, LinkKind::Custom, std::nullopt},
                   PersonLink{u"l2"_s, u"b"_s, u"a"_s, LinkKind::Custom, std::nullopt}};
        p.positions = {{u"a"_s, QPointF()}, {u"c"_s, QPointF()}};
        p.statuses = {{u"c"_s, AgreeStatus::Against}};
        // The non-member c and the repeated a are removed under one note, while the second "g"
        // gets its own, earlier note. Group "h" is already right and gets none.
        p.clusters = {Cluster{u"g"_s, u""_s, u""_s, {}, {u"a"_s, u"c"_s, u"a"_s}}, Cluster{u"g"_s, u"dup"_s, u""_s, {}, {}},
                      Cluster{u"h"_s, u""_s, u""_s, {}, {u"b"_s}}};
        p.barriers = {Barrier{u"r"_s, u"first"_s, {}, {}, {}, false}, Barrier{u"r"_s, u"second"_s, {}, {}, {}, true}};
        const GraphRepairResult result = repairGraph(graph);
        const PeopleProject &repaired = result.graph.projects.at(0);

        QCOMPARE(repaired.members, (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(repaired.links.size(), 1);
        // The first l2 ends in b and the second in a, so this tells which one survived.
        QCOMPARE(repaired.links.at(0).b, u"b"_s);
        QCOMPARE(repaired.positions.keys(), QStringList{u"a"_s});
        QVERIFY(repaired.statuses.isEmpty());
        QCOMPARE(repaired.clusters.size(), 2);
        QCOMPARE(repaired.clusters.at(0).memberIDs, QStringList{u"a"_s});
        QCOMPARE(repaired.barriers.size(), 1);
        QCOMPARE(repaired.barriers.at(0).text, u"first"_s);
        QCOMPARE(result.notes, (QStringList{
                                   u"из проекта P убран несуществующий участник ghost"_s,
                                   u"из проекта P убран повторный участник a"_s,
                                   u"в проекте P удалена связь без участника"_s,
                                   u"в проекте P удалена связь человека с самим собой"_s,
                                   u"в проекте P удалён дубль связи l2"_s,
                                   u"в проекте P удалена позиция не-участника c"_s,
                                   u"в проекте P удалён статус не-участника c"_s,
                                   u"в проекте P удалён дубль группы g"_s,
                                   u"в проекте P почищен состав группы g"_s,
                                   u"в проекте P удалён дубль стопора r"_s,
                               }));
    }

    void projectWithoutMembersKeepsItsGroupsAndBlockers()
    {
        GraphData graph = cleanGraph();
        graph.projects[0].members.clear();
        const GraphRepairResult result = repairGraph(graph);
        const PeopleProject &repaired = result.graph.projects.at(0);
        QVERIFY(repaired.links.isEmpty());
        QVERIFY(repaired.positions.isEmpty());
        QVERIFY(repaired.statuses.isEmpty());
        // Groups and blockers survive without members; only the group's member list is emptied.
        QCOMPARE(repaired.clusters.size(), 2);
        QVERIFY(repaired.clusters.at(0).memberIDs.isEmpty());
        QCOMPARE(repaired.barriers.size(), 1);
        // Two links, one position, one status and one emptied group make 5. The group that was
        // empty from the start adds no note.
        QCOMPARE(result.notes.size(), 2 + 1 + 1 + 1);
    }
};

TALVOR_TEST_MAIN(GraphRepairTest)
#include "tst_graphrepair.moc"
