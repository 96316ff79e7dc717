/*
 * Exercises the JSON reader and writer of the contact graph: what fills absent keys, which inputs
 * are refused and how the refusal is classed, and what the writer omits or rejects. Reading cases
 * mostly go through decoded(), which supplies one fixed read time so that invented dates can be
 * compared exactly. Writing cases look at the produced JSON through written(), and the round trip
 * joins both directions. The madeDefaults flag is followed along the way, since it tells the
 * caller that the decoded graph holds values the file does not.
 */
#include "people/graph/GraphFile.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// Absent creation, update and blocker dates come back equal to this value, so a constant keeps
// those checks independent of the clock.
const Date readAt(790000000);

// Ends the whole test program on failure, because QVERIFY by default leaves with a bare return and
// this function must return a value. Inputs meant to be refused therefore call GraphFile::decode
// directly.
GraphFile::Content decoded(const QByteArray &bytes)
{
    auto result = GraphFile::decode(bytes, readAt);
    if (!result)
        qFatal("did not decode: %s", qPrintable(result.error().description));
    return result.value();
}

// Parses the bytes with Qt rather than with GraphFile::decode, so a mistake shared by reader and
// writer cannot hide itself.
QJsonObject written(const GraphData &graph)
{
    const auto bytes = GraphFile::encode(graph);
    if (!bytes)
        qFatal("did not encode");
    return QJsonDocument::fromJson(bytes.value()).object();
}

} // namespace

class GraphFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyObjectReadsAsEmptyGraph()
    {
        const GraphFile::Content content = decoded("{}");
        QCOMPARE(content.graph, GraphData());
        // Absent lists and an absent version do not count as invented values.
        QVERIFY(!content.madeDefaults);
        QVERIFY(GraphFile::decode(R"({"version":1})", readAt).hasValue());
    }

    void missingKeysTakeTheirDefaults()
    {
        const GraphFile::Content content = decoded(R"({"people":[{"id":"p"}],"familiarityTags":[{"id":"t"}],
            "projects":[{"id":"x","links":[{"id":"l"}],"clusters":[{"id":"c"}],"barriers":[{"id":"b"}]}]})");
        const GraphData &graph = content.graph;
        QCOMPARE(graph.people.at(0).familiarity, Familiarity::Stranger);
        QCOMPARE(graph.people.at(0).role, std::nullopt);
        // The default is U+1F3F7 followed by the variation selector U+FE0F. The comparison is
        // exact, so dropping the selector fails here.
        QCOMPARE(graph.familiarityTags.at(0).emoji, u"\U0001F3F7\uFE0F"_s);
        const PeopleProject &project = graph.projects.at(0);
        QCOMPARE(project.colorHex, u"#0A84FF"_s);
        QVERIFY(project.layoutTree);
        QCOMPARE(project.createdAt, readAt);
        QCOMPARE(project.updatedAt, readAt);
        QCOMPARE(project.links.at(0).kind, LinkKind::Custom);
        QCOMPARE(project.clusters.at(0).colorHex, u"#8E8E93"_s);
        QCOMPARE(project.clusters.at(0).frame, QRectF());
        QVERIFY(!project.barriers.at(0).resolved);
        QCOMPARE(project.barriers.at(0).date, readAt);
        // Dates were invented: the reader must write them back.
        QVERIFY(content.madeDefaults);
        // The default is true, so an explicit false needs its own case: a reader that confused
        // false with absent would still pass the check above.
        QVERIFY(!decoded(R"({"projects":[{"id":"x","layoutTree":false,"createdAt":1,"updatedAt":2}]})")
                     .graph.projects.at(0)
                     .layoutTree);
    }

    // Null gives an empty optional for role, the default for an enum, and is accepted in place of
    // a list. A refusal of the null projects value would abort in decoded().
    void nullReadsLikeMissing()
    {
        const GraphData graph = decoded(R"({"people":[{"id":"p","role":null,"familiarity":null}],"projects":null})").graph;
        QCOMPARE(graph.people.at(0).role, std::nullopt);
        QCOMPARE(graph.people.at(0).familiarity, Familiarity::Stranger);
    }

    void missingIdsAreReportedAsInvented()
    {
        const GraphFile::Content first = decoded(R"({"people":[{"name":"Ann"}]})");
        const GraphFile::Content second = decoded(R"({"people":[{"name":"Ann"}]})");
        QVERIFY(first.madeDefaults);
        // Identical bytes yield different ids on each read, so an invented id stays stable only
        // once it has been written back.
        QVERIFY(first.graph.people.at(0).id != second.graph.people.at(0).id);
        // Familiarity is absent here too, yet the flag stays false: a fixed default is the same on
        // the next read and needs no writing.
        QVERIFY(!decoded(R"({"people":[{"id":"p","name":"Ann"}]})").madeDefaults);
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not json") << QByteArray("{\"people\":");
        QTest::newRow("array at the top") << QByteArray("[]");
        // Unknown enum texts are refused rather than mapped to a default, unlike a missing or null
        // familiarity, which reads as Stranger.
        QTest::newRow("unknown familiarity") << QByteArray(R"({"people":[{"id":"p","familiarity":"enemy"}]})");
        QTest::newRow("unknown stance") << QByteArray(R"({"projects":[{"id":"x","statuses":{"p":"maybe"}}]})");
        QTest::newRow("unknown link kind") << QByteArray(R"({"projects":[{"id":"x","links":[{"kind":"boss"}]}]})");
        QTest::newRow("point without y") << QByteArray(R"({"projects":[{"id":"x","positions":{"p":{"x":1}}}]})");
        QTest::newRow("name of wrong type") << QByteArray(R"({"people":[{"id":"p","name":3}]})");
        QTest::newRow("members not texts") << QByteArray(R"({"projects":[{"id":"x","members":[1]}]})");
        QTest::newRow("layoutTree text") << QByteArray(R"({"projects":[{"id":"x","layoutTree":"yes"}]})");
        // The largest double is about 1.8e308, so 1e999 here and 1e400 below have no finite value
        // and must not reach the graph.
        QTest::newRow("infinite position") << QByteArray(R"({"projects":[{"id":"x","positions":{"p":{"x":1e999,"y":0}}}]})");
        QTest::newRow("infinite frame") << QByteArray(R"({"projects":[{"id":"x","clusters":[{"id":"c","w":-1e999}]}]})");
        QTest::newRow("infinite date") << QByteArray(R"({"projects":[{"id":"x","createdAt":1e400}]})");
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, bytes);
        const auto result = GraphFile::decode(bytes, readAt);
        QVERIFY(!result);
        QCOMPARE(result.error().kind, RecoverableJSONFile::DecodeFailure::Kind::Damaged);
    }

    void otherVersionIsIncompatible()
    {
        // The people value has the wrong type on purpose. Getting IncompatibleFormat rather than
        // Damaged shows that the version is judged before the contents.
        const auto result = GraphFile::decode(R"({"version":2,"people":"not even a list"})", readAt);
        QVERIFY(!result);
        QCOMPARE(result.error().kind, RecoverableJSONFile::DecodeFailure::Kind::IncompatibleFormat);
        QCOMPARE(result.error().description, u"unsupported contact-graph format version 2"_s);
    }

    void roundTripKeepsEveryField()
    {
        GraphData graph;
        // One person has each optional set and the other has none, so both forms pass through the
        // file. The Cyrillic text and the emoji below also check the text encoding.
        graph.people = {PersonNode{u"p1"_s, u"c1"_s, u"Анна Иванова"_s, u"CTO"_s, u"anna@example.com"_s, Familiarity::Close, u"t1"_s, u"org"_s},
                        PersonNode{u"p2"_s, std::nullopt, u"Boris"_s, std::nullopt, std::nullopt, Familiarity::Friend,
                                   std::nullopt, std::nullopt}};
        graph.familiarityTags = {FamiliarityTag{u"t1"_s, u"Coach"_s, u"🎾"_s}};
        PeopleProject project;
        project.id = u"x"_s;
        project.name = u"Launch"_s;
        project.colorHex = u"#112233"_s;
        project.members = {u"p1"_s, u"p2"_s};
        project.links = {PersonLink{u"l1"_s, u"p1"_s, u"p2"_s, LinkKind::Reports, u"boss"_s}};
        project.clusters = {Cluster{u"c1"_s, u"Team"_s, u"#445566"_s, QRectF(1.5, -2, 300, 200), {u"p1"_s}}};
        project.statuses = {{u"p1"_s, AgreeStatus::Hostile}};
        project.positions = {{u"p2"_s, QPointF(-10.25, 4)}};
        // The fractions .5 here and .25 below are exact in binary, so dates can be compared for
        // equality after the trip through text.
        project.barriers = {Barrier{u"b1"_s, u"Budget frozen"_s, u"n1"_s, u"Weekly"_s, Date(700000000.5), true}};
        project.layoutTree = false;
        project.createdAt = Date(600000000.25);
        project.updatedAt = Date(600000001);
        graph.projects = {project};

        const auto bytes = GraphFile::encode(graph);
        QVERIFY(bytes);
        const GraphFile::Content back = decoded(bytes.value());
        QCOMPARE(back.graph, graph);
        QVERIFY(!back.madeDefaults);
    }

    void writingLeavesOutAbsentOptionalsAndAlwaysWritesVersionOne()
    {
        GraphData graph;
        // The version held in memory is ignored when writing; 5 still comes out as 1.
        graph.version = 5;
        graph.people = {PersonNode{u"p"_s, std::nullopt, u"Ann"_s, std::nullopt, std::nullopt, Familiarity::Stranger,
                                   std::nullopt, std::nullopt}};
        PeopleProject project;
        project.id = u"x"_s;
        // A negative size is written as its positive extent: -4 by -3 becomes w 4 and h 3.
        project.clusters = {Cluster{u"c"_s, u""_s, u"#000000"_s, QRectF(0, 0, -4, -3), {}}};
        graph.projects = {project};
        const QJsonObject object = written(graph);
        QCOMPARE(object.value(u"version"_s).toInteger(), 1);
        const QJsonObject person = object.value(u"people"_s).toArray().at(0).toObject();
        // QJsonObject returns its keys sorted, hence the alphabetical list. Absent optionals have
        // no key at all, not a null.
        QCOMPARE(person.keys(), (QStringList{u"familiarity"_s, u"id"_s, u"name"_s}));
        const QJsonObject cluster =
            object.value(u"projects"_s).toArray().at(0).toObject().value(u"clusters"_s).toArray().at(0).toObject();
        QCOMPARE(cluster.value(u"w"_s).toDouble(), 4.0);
        QCOMPARE(cluster.value(u"h"_s).toDouble(), 3.0);
    }

    // JSON has no NaN, and Qt would write null in its place, silently losing the coordinate. The
    // encoder has to return no value instead.
    void nonFiniteNumbersCannotBeWritten()
    {
        GraphData graph;
        PeopleProject project;
        project.id = u"x"_s;
        project.positions = {{u"p"_s, QPointF(qQNaN(), 0)}};
        graph.projects = {project};
        QVERIFY(!GraphFile::encode(graph));
    }
};

TALVOR_TEST_MAIN(GraphFileTest)
#include "tst_graphfile.moc"
