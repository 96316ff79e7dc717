/*
 * Checks how a planning state and the candidates found on the device become a projection, along
 * with the steps under it: reference and alias resolution, merged time blocks, candidate lookup
 * and the keys by which answers are kept. A hand-made fixture covers matching, links, conflicts
 * and duplicates, while larger generated states compare the indexes with plain scans. Answers
 * outlive a call, so the caching cases keep a strict order: build, change, build again, push the
 * kept answers out, build afresh and compare. Kept answers and the interface language are shared
 * by the cases, which is why init sets the language each time.
 */
#include "localization/Localization.h"
#include "planning/store/IdentityAliases.h"
#include "planning/store/LocalCandidateIndex.h"
#include "planning/store/PlanningProjection.h"
#include "planning/store/PlanningReferenceResolution.h"
#include "planning/store/SelectedRecords.h"
#include "planning/store/TimeBlockIndex.h"
#include "tests/planning/store/PlanningStateFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <functional>
#include <initializer_list>
#include <tuple>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
namespace Types = talvor::PlanningRecordTypes;

using TargetMap = QHash<QString, QSet<QString>>;
using TextMap = QHash<QString, QString>;
using OptionalSet = std::optional<QSet<QString>>;
// The alias names are needed because the comma inside QHash<QString, ...> would split the macro's
// argument in two; QFETCH takes them for the same reason.
Q_DECLARE_METATYPE(TargetMap)
Q_DECLARE_METATYPE(TextMap)
Q_DECLARE_METATYPE(OptionalSet)

namespace {

// The key is a local one such as local-R1, or the cloud form such as cloud:reminder-U that the
// projection gives an object without a local match.
PreviewReference task(const QString &key)
{
    return {PreviewObjectKind::Task, key};
}

// One key gives both names: R1 becomes the reference local-R1 and the external id ext-R1. The
// fixture's locators name the ext- part, so the two spellings have to stay in step.
PlanningCandidate localReminder(const QString &key, const QString &list = u"list-1"_s)
{
    return candidate(PreviewObjectKind::Task, u"local-"_s + key, list, u"ext-"_s + key);
}

// Revisions 2 and 3 both follow 1 and neither follows the other, so both are heads and the block
// is in conflict. `secondPlaced` decides whether revision 3 has a start, which settles the head
// that wins.
PlanningSlotV2 twoHeads(const QString &reminder, bool secondPlaced)
{
    return slotV2({revisionV2(1), revisionV2(2, {1}), revisionV2(3, {1}, secondPlaced ? std::optional<qint64>(1700000900000) : std::nullopt)},
                  reminder);
}

// Holds the four inputs of PlanningProjection::build together, so that a change under test can
// touch any of them through one argument.
struct ProjectionFixture {
    PlanningStoreState state;
    QList<PlanningCandidate> candidates;
    // From the key of a replaced document to the key of the one that took its place.
    QHash<QString, QString> redirects;
    // References counted as gone; a restore redirect is followed from these.
    QSet<QString> missing;
};

// Reminders R1 and R2 with concurrent time blocks and links; U located in an unbound
// calendar; D1 and D2 located at one local reminder; M gone and restored as N; A1 and A2
// aliases of one reminder; two notes whose documents were replaced by one local note; a
// contact found by phone; an object of an unknown type; calendars bound, unbound and bound
// through an alias; a list order.
ProjectionFixture projectionFixture()
{
    ProjectionFixture fixture;
    PlanningStoreState &state = fixture.state;
    for (const QString &calendar : {u"calendar-C1"_s, u"calendar-C2"_s, u"calendar-C3"_s, u"calendar-C4"_s})
        put(state, object(calendar, u"calendar"_s), Types::object);
    // C1 and C3 are bound directly. C4 reaches list-3 through its alias C3, and C2 has no list at
    // all, so what lies in C2 cannot be matched.
    state.calendarBindings.insert(u"calendar-C1"_s, u"list-1"_s);
    state.calendarBindings.insert(u"calendar-C3"_s, u"list-3"_s);
    put(state, edge(40, u"sameObject"_s, u"calendar-C3"_s, u"calendar-C4"_s, u"calendar"_s), Types::identityAlias);
    // C2 gets two descriptors, of which the projection is to report one, that with uuid(2). It is
    // put after uuid(3), so the first one put is not the one expected.
    put(state, PlanningExtensions::SourceDescriptor{1, uuid(3), u"calendar-C2"_s, u"caldav"_s, u"reminder"_s, u"Home"_s},
        Types::sourceDescriptor);
    put(state, PlanningExtensions::SourceDescriptor{1, uuid(2), u"calendar-C2"_s, u"caldav"_s, u"reminder"_s, u"Home (old)"_s},
        Types::sourceDescriptor);
    // C4 has a list through its alias, so this descriptor must not turn up among the unresolved
    // sources.
    put(state, PlanningExtensions::SourceDescriptor{1, uuid(4), u"calendar-C4"_s, u"local"_s, u"reminder"_s, u"Work"_s},
        Types::sourceDescriptor);
    // Neither order revision names the other, so both count. Together they list C1, C2, C3 and C4,
    // which comes down to list-1 and list-3: C2 has no list and C4 shares that of C3.
    put(state, listOrder({orderRevision(1, {}, {u"calendar-C1"_s, u"calendar-C2"_s, u"calendar-C3"_s}),
                          orderRevision(2, {}, {u"calendar-C4"_s})}),
        Types::listOrder);

    // Counted up before use, so the first reminder gets 101. Other cases rebuild R1's locator with
    // that number to replace or remove it, so R1 has to remain the first call below.
    int locator = 100;
    // `name` makes the reference and `item` the external id. They are separate so that two
    // references can point at one local reminder, as D1 and D2 do with ext-D.
    const auto reminder = [&](const QString &name, const QString &item, const QString &calendar = u"calendar-C1"_s) {
        const QString reference = u"reminder-"_s + name;
        put(state, object(reference, u"reminder"_s, u"Title "_s + name), Types::object);
        put(state, storeLocator(++locator, reference, calendar, u"ext-"_s + item), Types::locator);
    };
    reminder(u"R1"_s, u"R1"_s);
    reminder(u"R2"_s, u"R2"_s);
    reminder(u"U"_s, u"U"_s, u"calendar-C2"_s);
    reminder(u"D1"_s, u"D"_s);
    reminder(u"D2"_s, u"D"_s);
    reminder(u"N"_s, u"N"_s);
    reminder(u"A1"_s, u"A"_s);
    // A2 has no locator of its own; it can reach a local reminder just through the alias with A1.
    put(state, object(u"reminder-A2"_s, u"reminder"_s), Types::object);
    put(state, object(u"reminder-M"_s, u"reminder"_s), Types::object);
    put(state, edge(41, u"sameObject"_s, u"reminder-A1"_s, u"reminder-A2"_s), Types::identityAlias);
    // M has no locator either and leads to N by this redirect. The entry in `missing` belongs to
    // it: clearing that set has to change the projection, as a later case checks.
    put(state, edge(42, u"restoredAs"_s, u"reminder-M"_s, u"reminder-N"_s), Types::restoreRedirect);
    fixture.missing.insert(u"reminder-M"_s);

    // R1 gets a head without a start, R2 two placed heads. The block of D1 must not show, since D1
    // and D2 compete for one reminder, and the single revision of M is to appear at N.
    put(state, twoHeads(u"reminder-R1"_s, false), Types::timeBlockV2);
    put(state, twoHeads(u"reminder-R2"_s, true), Types::timeBlockV2);
    put(state, twoHeads(u"reminder-D1"_s, true), Types::timeBlockV2);
    put(state, slotV2({revisionV2(7)}, u"reminder-M"_s), Types::timeBlockV2);

    // L2 is L1 turned round and adds nothing. L3 ends at an object without a local match and is
    // kept. L4 has another relation, L5 joins two names of one reminder and L6 is deleted, so none
    // of these three may show.
    put(state, link(u"L1"_s, u"reminder-R1"_s, u"reminder-R2"_s), Types::link);
    put(state, link(u"L2"_s, u"reminder-R2"_s, u"reminder-R1"_s), Types::link);
    put(state, link(u"L3"_s, u"reminder-R1"_s, u"reminder-U"_s), Types::link);
    put(state, link(u"L4"_s, u"reminder-R1"_s, u"reminder-R2"_s, u"blocks"_s), Types::link);
    put(state, link(u"L5"_s, u"reminder-A1"_s, u"reminder-A2"_s), Types::link);
    LinkRecord deleted = link(u"L6"_s, u"reminder-R1"_s, u"reminder-N"_s);
    deleted.deleted = true;
    put(state, deleted, Types::link);

    put(state, object(u"note-old1"_s, u"note"_s, {}, u"old1"_s), Types::object);
    put(state, object(u"note-old2"_s, u"note"_s, {}, u"old2"_s), Types::object);
    // Only old1 gets a hint, so its title can name the kind of document, while old2 has to make do
    // with the text for a type not yet known.
    put(state, PlanningExtensions::DocumentHint{1, uuid(50), u"note-old1"_s, u"old1"_s, u"transcript"_s}, Types::documentHint);
    fixture.redirects = {{u"old1"_s, u"doc-new"_s}, {u"old2"_s, u"doc-new"_s}};

    put(state, object(u"contact-P"_s, u"contact"_s, u"Ann"_s), Types::object);
    // The locator has a phone and no e-mail, while the candidate below has both: the absent e-mail
    // must not stand in the way of the match.
    put(state, PlanningExtensions::ContactLocator{1, uuid(60), u"contact-P"_s, std::nullopt, u"+4912345678"_s, false},
        Types::contactLocator);
    // No such type is known to the projection. The object gets no title, yet its presence must not
    // make the build fail.
    put(state, object(u"gadget-G"_s, u"gadget"_s, u"Gadget"_s), Types::object);

    // D stands for both D1 and D2. There is no candidate for U, whose calendar is unbound, nor for
    // M.
    for (const QString &item : {u"R1"_s, u"R2"_s, u"D"_s, u"N"_s, u"A"_s})
        fixture.candidates.append(localReminder(item));
    fixture.candidates.append(candidate(PreviewObjectKind::Note, u"doc-new"_s));
    PlanningCandidate person = candidate(PreviewObjectKind::Person, u"contact-1"_s);
    person.contactEmail = u"ann@example.org"_s;
    person.contactPhone = u"+4912345678"_s;
    fixture.candidates.append(person);
    return fixture;
}

QStringList keyStrings(const QList<PreviewReference> &references)
{
    QStringList keys;
    for (const PreviewReference &reference : references)
        keys.append(reference.keyString());
    return keys;
}

// The candidates of `candidates` that `keep` accepts, by position: what a scan finds.
template <typename Keep>
QList<qsizetype> scan(const QList<PlanningCandidate> &candidates, Keep keep)
{
    // Positions come out in ascending order, and duplicates in the list give one position each;
    // the index has to answer in just this form.
    QList<qsizetype> found;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (keep(candidates.at(i)))
            found.append(i);
    }
    return found;
}

// Builds over other states until no answer of an earlier build is kept: the next build works
// everything out anew.
void pushOutKeptAnswers()
{
    // Two different states are built, one after the other, for the projection and for the aliases
    // alike. QVERIFY returns from this helper only, so a failure here is recorded but does not
    // stop the calling case.
    for (const QString &key : {u"X1"_s, u"X2"_s}) {
        PlanningStoreState other;
        put(other, object(u"reminder-"_s + key, u"reminder"_s), Types::object);
        QVERIFY(PlanningProjection::build(other, {localReminder(key)}, {}, {}));
        QVERIFY(resolveIdentityAliases(other));
    }
}

} // namespace

class PlanningProjectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function. Expected titles are in English, and one case
    // switches the shared language to Russian.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void resolveReference_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<TextMap>("aliases");
        QTest::addColumn<OptionalSet>("present");
        QTest::addColumn<QSet<QString>>("missing");
        QTest::addColumn<TargetMap>("targets");
        QTest::addColumn<std::optional<QString>>("resolved");
        const auto some = [](const QString &text) { return std::optional(text); };
        const QSet<QString> none;
        // An empty optional for `present` means that presence is not known, which differs from the
        // empty set used further down.
        QTest::newRow("no alias") << u"A"_s << TextMap{} << OptionalSet{} << QSet<QString>{u"A"_s} << TargetMap{} << some(u"A"_s);
        // The alias leads to B and there it ends. B is gone and has the target C, but without
        // knowledge of what is present no redirect is followed.
        QTest::newRow("alias without present")
            << u"A"_s << TextMap{{u"A"_s, u"B"_s}} << OptionalSet{} << QSet<QString>{u"B"_s} << TargetMap{{u"B"_s, {u"C"_s}}}
            << some(u"B"_s);
        QTest::newRow("restored, target present")
            << u"A"_s << TextMap{} << OptionalSet{{u"B"_s}} << QSet<QString>{u"A"_s} << TargetMap{{u"A"_s, {u"B"_s}}} << some(u"B"_s);
        // B is gone as well, so the walk goes on from it: A to B to C, where C is present.
        QTest::newRow("chain through a missing one")
            << u"A"_s << TextMap{} << OptionalSet{{u"C"_s}} << QSet<QString>{u"A"_s, u"B"_s}
            << TargetMap{{u"A"_s, {u"B"_s}}, {u"B"_s, {u"C"_s}}} << some(u"C"_s);
        // Both targets are present and nothing favours one, so there is no answer. That is
        // nullopt, and not A itself.
        QTest::newRow("fork") << u"A"_s << TextMap{} << OptionalSet{{u"B"_s, u"C"_s}} << QSet<QString>{u"A"_s}
                              << TargetMap{{u"A"_s, {u"B"_s, u"C"_s}}} << std::optional<QString>();
        // A and B are both gone and lead to each other. The walk has to notice this and end
        // without an answer instead of going round.
        QTest::newRow("cycle") << u"A"_s << TextMap{} << OptionalSet{none} << QSet<QString>{u"A"_s, u"B"_s}
                               << TargetMap{{u"A"_s, {u"B"_s}}, {u"B"_s, {u"A"_s}}} << std::optional<QString>();
        // B is not known as gone, so its own target C is not followed, and B is not present
        // either. The answer falls back to the reference asked for.
        QTest::newRow("target neither present nor missing, with targets")
            << u"A"_s << TextMap{} << OptionalSet{none} << QSet<QString>{u"A"_s} << TargetMap{{u"A"_s, {u"B"_s}}, {u"B"_s, {u"C"_s}}}
            << some(u"A"_s);
        QTest::newRow("target without targets, not present")
            << u"A"_s << TextMap{} << OptionalSet{none} << QSet<QString>{u"A"_s} << TargetMap{{u"A"_s, {u"B"_s}}} << some(u"A"_s);
        // Presence outweighs the rest: A is listed as gone and has a present target, and still
        // stays A.
        QTest::newRow("present keeps itself")
            << u"A"_s << TextMap{} << OptionalSet{{u"A"_s, u"B"_s}} << QSet<QString>{u"A"_s} << TargetMap{{u"A"_s, {u"B"_s}}}
            << some(u"A"_s);
    }

    void resolveReference()
    {
        QFETCH(QString, reference);
        QFETCH(TextMap, aliases);
        QFETCH(OptionalSet, present);
        QFETCH(QSet<QString>, missing);
        QFETCH(TargetMap, targets);
        QFETCH(std::optional<QString>, resolved);
        // The braces fill the inputs in the order present, missing, aliases, targets. The two
        // middle arguments have different types, but a new field placed between them would shift
        // what follows.
        QCOMPARE(resolvePlanningReference(reference, {present, missing, aliases, targets}), resolved);
    }

    void mergedTimeBlocks()
    {
        PlanningStoreState state;
        put(state, slotV1({revisionV1(1)}, u"reminder-X"_s), Types::timeBlockV1);
        put(state, slotV2({revisionV2(2)}, u"reminder-X"_s), Types::timeBlockV2);
        put(state, slotV2({revisionV2(3)}, u"reminder-Y"_s), Types::timeBlockV2);
        put(state, slotV1({revisionV1(4)}, u"reminder-Z"_s), Types::timeBlockV1);
        // All inputs are empty at first, so each reference stands for itself alone until the alias
        // map is filled further down.
        ReferenceResolutionInputs inputs;

        // The second version replaces the first of the same reminder.
        auto block = mergedSlotV2(u"reminder-X"_s, state, inputs);
        QCOMPARE(revisionIDs((*block)->revisions), uuids({2}));
        // A first version alone is upgraded.
        block = mergedSlotV2(u"reminder-Z"_s, state, inputs);
        // The upgraded block goes by the second version's name, slot2-, although the state holds
        // only a first-version record for Z.
        QCOMPARE((*block)->id, u"slot2-reminder-Z"_s);
        QCOMPARE((*block)->revisions.first().durationSeconds, 1800.0);
        // No block is a success with nothing in it, so a caller can tell it from a block that
        // could not be read.
        QCOMPARE(*mergedSlotV2(u"reminder-W"_s, state, inputs), std::nullopt);

        // Aliases: every block of the class, under the canonical reference.
        inputs.aliasMap = {{u"reminder-X"_s, u"reminder-X"_s}, {u"reminder-Y"_s, u"reminder-X"_s}};
        // Asking by either name gives one and the same block: revisions 2 of X and 3 of Y
        // together. Revision 1 stays out, since the second-version record of X replaces the first
        // before blocks are merged.
        for (const QString &asked : {u"reminder-X"_s, u"reminder-Y"_s}) {
            block = mergedSlotV2(asked, state, inputs);
            QCOMPARE((*block)->id, u"slot2-reminder-X"_s);
            QCOMPARE((*block)->reminderReferenceID, u"reminder-X"_s);
            QCOMPARE(revisionIDs((*block)->revisions), uuids({2, 3}));
        }

        put(state, slotV2({revisionV2(5)}, u"reminder-Q"_s), Types::timeBlockV2);
        // QByteArray::replace puts the extra member after each opening brace, which the canonical
        // decoding refuses. The question is about Z, not Q: one unreadable block fails the lookup
        // for other reminders too.
        state.records[u"slot2-reminder-Q"_s].payload.replace("{", "{\"extra\":1,");
        QVERIFY(mergedSlotV2(u"reminder-Z"_s, state, inputs).error().is(PlanningError::UnsupportedRecord));
    }

    void identityAliases()
    {
        PlanningStoreState state;
        // The edge is there but neither a nor b has an object yet, so no alias may come of it. The
        // same edge takes effect once the objects are added below.
        put(state, edge(1, u"sameObject"_s, u"a"_s, u"b"_s), Types::identityAlias);
        QVERIFY(resolveIdentityAliases(state)->aliasMap.isEmpty());

        for (const QString &reminder : {u"a"_s, u"b"_s, u"c"_s, u"w"_s, u"x"_s, u"y"_s, u"z"_s})
            put(state, object(reminder, u"reminder"_s), Types::object);
        put(state, object(u"e"_s, u"event"_s), Types::object);
        // With edge 1 this chains a, b and c into one class though no edge joins a and c directly;
        // w and x form a second class.
        put(state, edge(2, u"sameObject"_s, u"b"_s, u"c"_s), Types::identityAlias);
        put(state, edge(3, u"sameObject"_s, u"w"_s, u"x"_s), Types::identityAlias);
        // A restore does not merge x with y. It is reported as a target instead, and under w, the
        // canonical name of the class x belongs to.
        put(state, edge(4, u"restoredAs"_s, u"x"_s, u"y"_s), Types::restoreRedirect);
        // From here on nothing may count: this edge says event between two reminders, the next two
        // say reminder though e is an event, and the last one is revoked.
        put(state, edge(5, u"sameObject"_s, u"y"_s, u"z"_s, u"event"_s), Types::identityAlias);
        put(state, edge(6, u"sameObject"_s, u"e"_s, u"z"_s), Types::identityAlias);
        put(state, edge(7, u"restoredAs"_s, u"e"_s, u"z"_s), Types::restoreRedirect);
        PlanningExtensions::IdentityEdge revoked = edge(8, u"sameObject"_s, u"y"_s, u"z"_s);
        revoked.revoked = true;
        put(state, revoked, Types::identityAlias);

        const IdentityAliases aliases = *resolveIdentityAliases(state);
        // Each class goes by its first name, a or w, and the canonical reference maps to itself.
        // The objects y, z and e, which have no valid alias, are in the map too, each under its
        // own name.
        QCOMPARE(aliases.aliasMap,
                 (QHash<QString, QString>{{u"a"_s, u"a"_s}, {u"b"_s, u"a"_s}, {u"c"_s, u"a"_s}, {u"w"_s, u"w"_s}, {u"x"_s, u"w"_s},
                                          {u"y"_s, u"y"_s}, {u"z"_s, u"z"_s}, {u"e"_s, u"e"_s}}));
        QCOMPARE(aliases.restoreTargets, (TargetMap{{u"w"_s, {u"y"_s}}}));

        // One value for b spreads to all of a, b and c. The class of w and x disagrees, list-1
        // against list-2, and drops out entirely. A reference outside the alias map passes through
        // unchanged.
        const QMap<QString, QString> spread = groupAliasedReferences(
            {{u"b"_s, u"list-1"_s}, {u"w"_s, u"list-1"_s}, {u"x"_s, u"list-2"_s}, {u"other"_s, u"list-3"_s}}, aliases.aliasMap);
        QCOMPARE(spread, (QMap<QString, QString>{{u"a"_s, u"list-1"_s}, {u"b"_s, u"list-1"_s}, {u"c"_s, u"list-1"_s},
                                                 {u"other"_s, u"list-3"_s}}));
    }

    void emptyStateProjectsNothing()
    {
        // The candidates are given in full, so the empty result shows that they add nothing
        // without records that refer to them.
        const auto projection = PlanningProjection::build({}, projectionFixture().candidates, {}, {});
        QVERIFY(projection);
        QCOMPARE(*projection, PlanningProjection{});
    }

    void projectionFixture_()
    {
        const ProjectionFixture fixture = projectionFixture();
        const auto built = PlanningProjection::build(fixture.state, fixture.candidates, fixture.redirects, fixture.missing);
        QVERIFY(built);
        const PlanningProjection &projection = *built;

        // U has no candidate, so its end of L3 is written in the cloud form. The link is not
        // dropped for that.
        QCOMPARE(projection.links, (QList<PreviewLink>{{u"L1"_s, task(u"local-R1"_s), task(u"local-R2"_s)},
                                                       {u"L3"_s, task(u"local-R1"_s), task(u"cloud:reminder-U"_s)}}));
        // D1 and D2 are here although a matching reminder exists: two unaliased objects claim it,
        // so neither gets it. The replaced notes and the contact found their candidates and are
        // left out.
        QCOMPARE(keyStrings(projection.unresolvedObjects),
                 (QStringList{u"task:cloud:reminder-D1"_s, u"task:cloud:reminder-D2"_s, u"task:cloud:reminder-U"_s}));
        QCOMPARE(projection.objectTitles.value(u"task:cloud:reminder-U"_s), u"Title U"_s);
        QCOMPARE(projection.objectTitles.value(u"note:cloud:note-old1"_s), u"Transcript"_s);
        QCOMPARE(projection.objectTitles.value(u"note:cloud:note-old2"_s), u"Document not downloaded yet — type pending"_s);
        QCOMPARE(projection.objectTitles.value(u"person:cloud:contact-P"_s), u"Ann"_s);
        QVERIFY(!projection.objectTitles.contains(u"gadget:cloud:gadget-G"_s));
        QCOMPARE(projection.objectTitles.size(), 11);

        // R1's heads: one unplaced, which wins; R2's both placed, the smaller id wins; D1 is
        // contested; N carries the block of M, which it was restored from.
        QCOMPARE(projection.conflicts, 2);
        // R1 and R2 make up the two conflicts. The block of D1 has two heads as well, but gives
        // neither a conflict nor a revision as long as D1 has no reminder of its own.
        QCOMPARE(projection.slotRevisions,
                 (QHash<QString, PlanningSlotV2::Revision>{{u"task:local-R1"_s, revisionV2(3, {1}, std::nullopt)},
                                                           {u"task:local-R2"_s, revisionV2(2, {1})},
                                                           {u"task:local-N"_s, revisionV2(7)}}));

        // The list is in ascending order, as the map gives its keys. U, D1, D2 and the gadget have
        // no candidate.
        const QStringList resolved{u"contact-P"_s,   u"note-old1"_s,   u"note-old2"_s,  u"reminder-A1"_s, u"reminder-A2"_s,
                                   u"reminder-M"_s, u"reminder-N"_s, u"reminder-R1"_s, u"reminder-R2"_s};
        QCOMPARE(projection.resolvedCandidates.keys(), resolved);
        QCOMPARE(projection.resolvedCandidates.value(u"reminder-M"_s), localReminder(u"N"_s));
        QCOMPARE(projection.resolvedCandidates.value(u"note-old2"_s).reference, (PreviewReference{PreviewObjectKind::Note, u"doc-new"_s}));
        QCOMPARE(projection.resolvedCandidates.value(u"contact-P"_s).reference.key, u"contact-1"_s);
        // M shows the candidate of N, yet is not itself bound to it: a binding goes to the object
        // that was matched, not to one that was merely redirected there.
        QStringList bound = resolved;
        bound.removeOne(u"reminder-M"_s);
        QCOMPARE(projection.bindings.keys(), bound);

        // C2 alone is unresolved and is reported once, despite its two descriptors.
        QCOMPARE(projection.unresolvedSources.size(), 1);
        QCOMPARE(projection.unresolvedSources.first().id, uuid(2));
        QCOMPARE(projection.listOrder, (QStringList{u"list-1"_s, u"list-3"_s}));
        // A1 and A2 share a reminder too, but are already aliased, and M shares that of N by a
        // redirect. Neither pair counts as duplicates.
        QCOMPARE(projection.duplicateGroups, (QList<QStringList>{{u"reminder-D1"_s, u"reminder-D2"_s}}));
    }

    // The projection, its matching stage and the aliases keep their last answer: after the
    // fixture, each changed input must get the answer worked out afresh (once the kept one
    // is pushed out by builds over other inputs), and that answer must differ.
    void keptAnswersAreThoseOfTheirOwnInputs()
    {
        using Change = std::function<void(ProjectionFixture &)>;
        const QList<std::pair<const char *, Change>> changes{
            {"a time block moved",
             [](ProjectionFixture &fixture) { put(fixture.state, slotV2({revisionV2(9)}, u"reminder-R2"_s), Types::timeBlockV2); }},
            {"an object retitled",
             [](ProjectionFixture &fixture) {
                 // The name U comes from the object record, so this reaches the titles without
                 // touching any match.
                 put(fixture.state, object(u"reminder-U"_s, u"reminder"_s, u"Renamed"_s), Types::object);
             }},
            {"an alias added",
             [](ProjectionFixture &fixture) {
                 // The alias turns two rivals into one object: D1 and D2 stop being duplicates and
                 // the reminder they claim has an owner.
                 put(fixture.state, edge(43, u"sameObject"_s, u"reminder-D1"_s, u"reminder-D2"_s), Types::identityAlias);
             }},
            {"a restore redirect added",
             [](ProjectionFixture &fixture) {
                 // U is both redirected and marked as gone, as M is in the fixture, so that the
                 // redirect is followed.
                 put(fixture.state, edge(44, u"restoredAs"_s, u"reminder-U"_s, u"reminder-R1"_s), Types::restoreRedirect);
                 fixture.missing.insert(u"reminder-U"_s);
             }},
            {"a locator revoked",
             [](ProjectionFixture &fixture) {
                 // 101 is the number R1's locator got in the fixture. The record name is therefore
                 // the same, and put replaces the locator instead of adding a revoked one beside
                 // it.
                 PlanningLocator revoked = storeLocator(101, u"reminder-R1"_s, u"calendar-C1"_s, u"ext-R1"_s);
                 revoked.revoked = true;
                 put(fixture.state, revoked, Types::locator);
             }},
            {"a link deleted",
             [](ProjectionFixture &fixture) {
                 // The id L1 is that of the fixture's link, so this takes its place. L2 joins the
                 // same two reminders the other way round and is still there.
                 LinkRecord deleted = link(u"L1"_s, u"reminder-R1"_s, u"reminder-R2"_s);
                 deleted.deleted = true;
                 put(fixture.state, deleted, Types::link);
             }},
            {"a link added",
             [](ProjectionFixture &fixture) { put(fixture.state, link(u"L7"_s, u"reminder-N"_s, u"reminder-R2"_s), Types::link); }},
            {"a calendar unbound", [](ProjectionFixture &fixture) { fixture.state.calendarBindings.remove(u"calendar-C1"_s); }},
            {"a binding", [](ProjectionFixture &fixture) { fixture.state.bindings.insert(u"reminder-U"_s, localReminder(u"R1"_s)); }},
            {"an object quarantined",
             [](ProjectionFixture &fixture) { fixture.state.quarantine.insert(u"object-reminder-D2"_s, {"{}"}); }},
            {"a candidate gone", [](ProjectionFixture &fixture) { fixture.candidates.removeFirst(); }},
            {"a candidate retitled", [](ProjectionFixture &fixture) { fixture.candidates.first().title = u"Renamed"_s; }},
            {"no redirects", [](ProjectionFixture &fixture) { fixture.redirects.clear(); }},
            {"nothing missing", [](ProjectionFixture &fixture) { fixture.missing.clear(); }},
            {"the interface language",
             [](ProjectionFixture &) { Localization::shared().setLanguage(Localization::Language::Russian); }},
        };
        // Each change found walking the records, and told by its writer.
        for (const bool told : {false, true}) {
            for (const auto &[name, change] : changes) {
                // The last change leaves the shared language at Russian, so it has to be set back
                // before the next first build, and not merely once for the whole case.
                Localization::shared().setLanguage(Localization::Language::English);
                // A new fixture for each change, so that changes do not add up and a difference
                // can be put down to the one named.
                ProjectionFixture fixture = projectionFixture();
                // This first build also leaves the answer that the build after the change could
                // wrongly hand out again.
                const auto before = PlanningProjection::build(fixture.state, fixture.candidates, fixture.redirects, fixture.missing);
                const auto aliasesBefore = resolveIdentityAliases(fixture.state);
                QVERIFY(before && aliasesBefore);
                // Taken before the change because telling needs both states to name the records
                // that differ.
                const PlanningStoreState stateBefore = fixture.state;
                change(fixture);
                if (told)
                    tellRecordChanges(stateBefore, fixture.state);
                // The build under test: the earlier answer may still be kept, wholly or for some
                // stages. It has to come before pushOutKeptAnswers, or there would be nothing left
                // to mistake.
                const auto kept = PlanningProjection::build(fixture.state, fixture.candidates, fixture.redirects, fixture.missing);
                const auto keptAliases = resolveIdentityAliases(fixture.state);
                pushOutKeptAnswers();
                const auto fresh = PlanningProjection::build(fixture.state, fixture.candidates, fixture.redirects, fixture.missing);
                const auto freshAliases = resolveIdentityAliases(fixture.state);
                QVERIFY2(kept && fresh && keptAliases && freshAliases, name);
                QVERIFY2(*kept == *fresh, name);
                // Without this a change that alters nothing would pass even if the old answer were
                // returned. The aliases are only compared with each other, since many of the
                // changes do not touch them.
                QVERIFY2(!(*fresh == *before), name);
                QVERIFY2(keptAliases->aliasMap == freshAliases->aliasMap && keptAliases->restoreTargets == freshAliases->restoreTargets,
                         name);
            }
        }
    }

    // From build to build of many reminders with the same matching, the time blocks of the
    // reminders whose blocks changed are worked out again and the rest kept: each build gives
    // what a build from nothing gives, conflicts and failures included. Each sequence runs
    // walked and told.
    void timeBlocksFollowTheirRecordsFromBuildToBuild()
    {
        const GeneratedPlanning generated = generatedPlanning(60);
        // Gives a change that puts one second-version block for the reminder with the given
        // number, in place of the one it has, if any.
        const auto block = [](int reminder, QList<PlanningSlotV2::Revision> revisions) {
            return [reminder, revisions](PlanningStoreState &state) {
                put(state, slotV2(revisions, QStringLiteral("reminder-%1").arg(reminder)), Types::timeBlockV2);
            };
        };
        using Change = std::function<void(PlanningStoreState &)>;
        // The changes run one after the other on the same state and build on each other. Reminder
        // 8 loses its block, gets a new one and then one without a start; reminder 12 breaks and
        // is mended by the last entry. In the second, 9002 and 9003 both follow 9001 and make two
        // heads. Moving an entry changes what the later ones test.
        const QList<std::pair<const char *, Change>> changes {
            {"a block moved", block(2, {revisionV2(9001, {}, 1800000000000)})},
            {"a second head", block(2, {revisionV2(9001, {}, 1800000000000), revisionV2(9002, {9001}, std::nullopt, 900),
                                        revisionV2(9003, {9001}, 1800003600000, 2700)})},
            {"a conflict resolved", block(5, {revisionV2(9004, {}, 1800007200000)})},
            {"a block removed", [](PlanningStoreState &state) { state.records.remove(u"slot2-reminder-8"_s); }},
            {"a block added", block(8, {revisionV2(9005, {}, 1800010800000)})},
            {"a block without a start", block(8, {revisionV2(9006, {}, std::nullopt, 600)})},
            {"a block that does not decode",
             [](PlanningStoreState &state) { state.records[u"slot2-reminder-12"_s].payload = "{"; }},
            {"the block decoding again", block(12, {revisionV2(9007, {}, 1800014400000)})},
        };
        // Without first-version blocks a second-version one comes and goes without the
        // blocks being grouped anew.
        const PlanningStoreState secondVersionOnly = [&generated] {
            PlanningStoreState state = generated.state;
            state.records.removeIf([](const auto &entry) { return entry.value().type == Types::timeBlockV1; });
            return state;
        }();
        // Four runs: both base states, each walked and told. The bases are held by pointer, so the
        // lists carry no copies of the states.
        for (const auto &[told, base] : {std::pair(false, &generated.state), std::pair(true, &generated.state),
                                         std::pair(false, &secondVersionOnly), std::pair(true, &secondVersionOnly)}) {
            // A copy of its own for the run, since the changes stay in it and the base is used
            // again.
            PlanningStoreState state = *base;
            // Leaves a kept answer for the first change to start from.
            QVERIFY(PlanningProjection::build(state, generated.localCandidates, {}, {}));
            for (const auto &[name, change] : changes) {
                const PlanningStoreState before = state;
                change(state);
                if (told)
                    tellRecordChanges(before, state);
                const auto kept = PlanningProjection::build(state, generated.localCandidates, {}, {});
                pushOutKeptAnswers();
                const auto fresh = PlanningProjection::build(state, generated.localCandidates, {}, {});
                // Success or failure has to agree before either result is read; the broken block
                // makes both builds fail.
                QVERIFY2(bool(kept) == bool(fresh), name);
                if (!fresh) {
                    // The failure must be the same one too. The state is left broken on purpose
                    // for the next change, which starts from a failed build and has to recover.
                    QVERIFY2(kept.error() == fresh.error(), name);
                    continue;
                }
                QVERIFY2(kept->slotRevisions == fresh->slotRevisions, name);
                QVERIFY2(kept->conflicts == fresh->conflicts, name);
                // Two empty maps would agree as well, so each successful step must have blocks to
                // compare.
                QVERIFY2(!fresh->slotRevisions.isEmpty(), name);
            }
        }
    }

    // The key kept answers are found by: a copy of the state and an equal state built apart
    // give equal keys, and so does a change to records of other types; a change to a record
    // of the key's types, one added or removed, or other types, give another key. Each case
    // compares keys of two states in both orders, before and after either key was compared.
    void selectedRecordsKeysFollowTheRecordsOfTheirTypes()
    {
        using Change = std::function<void(PlanningStoreState &)>;
        const std::initializer_list<QStringView> types {Types::object, Types::locator};
        // The name of R1's locator as the fixture filed it, found again by its number 101.
        const QString locator = storeLocator(101, u"reminder-R1"_s, u"calendar-C1"_s, u"ext-R1"_s).recordName();
        // Whether the records of the key's types are the same, and whether the time blocks are;
        // the names written, as a writer that tells what it changed names them.
        const QList<std::tuple<const char *, Change, bool, bool, QSet<QString>>> cases {
            {"a copy", [](PlanningStoreState &) {}, true, true, {}},
            {"an equal state built apart", [](PlanningStoreState &state) { state = projectionFixture().state; }, true, true,
             {}},
            {"a time block moved",
             [](PlanningStoreState &state) { put(state, slotV2({revisionV2(9)}, u"reminder-R2"_s), Types::timeBlockV2); },
             true, false, {u"slot2-reminder-R2"_s}},
            {"a time block added",
             [](PlanningStoreState &state) { put(state, slotV2({revisionV2(9)}, u"reminder-N"_s), Types::timeBlockV2); },
             true, false, {u"slot2-reminder-N"_s}},
            {"a time block removed", [](PlanningStoreState &state) { state.records.remove(u"slot2-reminder-R2"_s); }, true,
             false, {u"slot2-reminder-R2"_s}},
            {"a time block turned into an object under its name",
             [](PlanningStoreState &state) { state.records[u"slot2-reminder-R2"_s].type = Types::object.toString(); },
             false, false, {u"slot2-reminder-R2"_s}},
            {"an object retitled",
             [](PlanningStoreState &state) { put(state, object(u"reminder-U"_s, u"reminder"_s, u"Renamed"_s), Types::object); },
             false, true, {u"object-reminder-U"_s}},
            {"an object added", [](PlanningStoreState &state) { put(state, object(u"reminder-N"_s, u"reminder"_s), Types::object); },
             false, true, {u"object-reminder-N"_s}},
            {"a locator removed", [&locator](PlanningStoreState &state) { state.records.remove(locator); }, false, true,
             {locator}},
            {"a time block written as it was",
             [](PlanningStoreState &state) { state.records[u"slot2-reminder-R2"_s].dirty = state.records[u"slot2-reminder-R2"_s].dirty; },
             true, true, {u"slot2-reminder-R2"_s, u"object-reminder-U"_s}},
        };
        // One state before every change: its comparisons with the others are kept apart.
        const PlanningStoreState before = projectionFixture().state;
        // Each change found walking the maps, and told by its writer.
        for (const auto &[name, change, same, sameBlocks, written] : cases) {
            // The last case writes an entry back with its own value and names an unchanged object
            // besides: names given as written may be more than those that differ, and the keys
            // must still come out equal.
            for (const bool told : {false, true}) {
                // Starts as a copy of `before`, so the two share their records until the change
                // touches them. The first case never does; the second replaces the state by an
                // equal one that shares nothing.
                PlanningStoreState after = before;
                change(after);
                if (told)
                    SelectedRecordsKey::noteChange(before.records, after.records, written);
                const SelectedRecordsKey first(before, types);
                const SelectedRecordsKey second(after, types);
                QVERIFY2((first == second) == same, name);
                QVERIFY2((second == first) == same, name);
                // Copied after `first` has been compared, so that a copy of a used key is tried
                // against a new key for the same records.
                const SelectedRecordsKey firstAgain = first;
                QVERIFY2((SelectedRecordsKey(after, types) == firstAgain) == same, name);
                // The types are part of the key: one for objects alone never equals one for
                // objects and locators, not even over the same state.
                QVERIFY2(!(SelectedRecordsKey(after, {Types::object}) == second), name);
                // The same two maps for other types: what is kept of their comparison answers
                // for those types too.
                QVERIFY2((SelectedRecordsKey(before, {Types::timeBlockV2}) == SelectedRecordsKey(after, {Types::timeBlockV2}))
                             == sameBlocks,
                         name);
                // The first comparison again with new keys in the other order, after the same maps
                // were compared for time blocks. That answer must not have taken the place of this
                // one.
                QVERIFY2((SelectedRecordsKey(after, types) == SelectedRecordsKey(before, types)) == same, name);
            }
        }
    }

    // The aliasing builds with the pass's redirects and missing references to share its
    // projection: what it acts on, the duplicates, must not depend on them.
    void duplicatesDoNotDependOnRedirectsOrMissingReferences()
    {
        ProjectionFixture fixture = projectionFixture();
        // A note of a replaced document also located at the duplicated reminder.
        put(fixture.state, object(u"note-old3"_s, u"note"_s, {}, u"old3"_s), Types::object);
        // Bound straight to the reminder D that D1 and D2 claim, while its document old3 is
        // redirected to doc-new. The note thus has two ways to a candidate, and must not join the
        // duplicates with either.
        fixture.state.bindings.insert(u"note-old3"_s, localReminder(u"D"_s));
        fixture.redirects.insert(u"old3"_s, u"doc-new"_s);
        const auto with = PlanningProjection::build(fixture.state, fixture.candidates, fixture.redirects, fixture.missing);
        const auto without = PlanningProjection::build(fixture.state, fixture.candidates, {}, {});
        QVERIFY(with && without);
        // Shows that redirects and missing references did matter to the matching; otherwise equal
        // duplicates would say nothing.
        QVERIFY(!(with->resolvedCandidates == without->resolvedCandidates));
        QCOMPARE(with->duplicateGroups, without->duplicateGroups);
        // Compared with the literal pair as well, since two empty lists would also be equal.
        QCOMPARE(with->duplicateGroups, (QList<QStringList>{{u"reminder-D1"_s, u"reminder-D2"_s}}));
    }

    void projectionFailsOnABrokenRecord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("payload");
        // Source and target are both x, and the record is marked as deleted. A deleted link is not
        // shown, but it is still checked and can fail the build.
        QTest::newRow("invalid link, even deleted")
            << u"link-L6"_s << QByteArray(R"({"createdAtMilliseconds":1,"deleted":true,"id":"L6","relation":"related","schemaVersion":1,"sourceReferenceID":"x","targetReferenceID":"x"})");
        // The gadget's type is passed over in the projection, yet its object has to decode: the
        // unknown type is tolerated, a broken record is not.
        QTest::newRow("object not canonical") << u"object-gadget-G"_s << QByteArray(R"({"schemaVersion":1})");
        QTest::newRow("time block of a resolved reminder") << u"slot2-reminder-R2"_s << QByteArray("[]");
        QTest::newRow("list order") << u"listOrder-reminderLists"_s << QByteArray("{}");
    }

    void projectionFailsOnABrokenRecord()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, payload);
        ProjectionFixture fixture = projectionFixture();
        // Indexing with a name that is not there would quietly add an entry, and the build could
        // then fail for a reason the row does not mean.
        QVERIFY(fixture.state.records.contains(name));
        fixture.state.records[name].payload = payload;
        QVERIFY(!PlanningProjection::build(fixture.state, fixture.candidates, fixture.redirects, fixture.missing));
    }

    // Entries are equal at once where they share their data, and told apart by any field
    // otherwise: the kept answers compare whole states by them.
    void entriesAreToldApartByEveryField_data()
    {
        using Change = std::function<void(PlanningStoreEntry &)>;
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("equal");
        QTest::newRow("a copy") << Change([](PlanningStoreEntry &) {}) << true;
        QTest::newRow("the same data unshared") << Change([](PlanningStoreEntry &entry) {
            // Building from pointer and length copies the characters into a new buffer. Equality
            // can then no longer rest on shared data and has to go by content.
            entry.name = QString(entry.name.constData(), entry.name.size());
            entry.type = QString(entry.type.constData(), entry.type.size());
            entry.payload = QByteArray(entry.payload.constData(), entry.payload.size());
            entry.systemFields = QByteArray(entry.systemFields->constData(), entry.systemFields->size());
        }) << true;
        QTest::newRow("name") << Change([](PlanningStoreEntry &entry) { entry.name[0] = u'X'; }) << false;
        QTest::newRow("type") << Change([](PlanningStoreEntry &entry) { entry.type[0] = u'X'; }) << false;
        // The payload {"a":1} becomes {Xa":1}, of the same length, so comparing sizes is not
        // enough to tell them apart.
        QTest::newRow("payload, same size") << Change([](PlanningStoreEntry &entry) { entry.payload[1] = 'X'; }) << false;
        QTest::newRow("generation") << Change([](PlanningStoreEntry &entry) { ++entry.generation; }) << false;
        QTest::newRow("dirty") << Change([](PlanningStoreEntry &entry) { entry.dirty = !entry.dirty; }) << false;
        // Dereferences the optional, which the test entry has set; the row after it covers a value
        // against none.
        QTest::newRow("system fields") << Change([](PlanningStoreEntry &entry) { (*entry.systemFields)[0] = 'X'; }) << false;
        QTest::newRow("no system fields") << Change([](PlanningStoreEntry &entry) { entry.systemFields.reset(); }) << false;
    }

    void entriesAreToldApartByEveryField()
    {
        using Change = std::function<void(PlanningStoreEntry &)>;
        QFETCH(Change, change);
        QFETCH(bool, equal);
        const PlanningStoreEntry entry{u"slot2-reminder-1"_s, Types::timeBlockV2.toString(), QByteArray("{\"a\":1}"), 3, false,
                                       QByteArray("fields")};
        PlanningStoreEntry other = entry;
        change(other);
        QCOMPARE(entry == other, equal);
        QCOMPARE(other == entry, equal);
        PlanningStoreState state;
        state.records.insert(entry.name, entry);
        PlanningStoreState changed;
        // Stored under the old name even where the change altered entry.name, so both maps have
        // the same key and the difference has to be found in the entry itself.
        changed.records.insert(entry.name, other);
        QCOMPARE(state == changed, equal);
    }

    void timeBlockIndexAnswersAsTheScan_data()
    {
        QTest::addColumn<bool>("withPresent");
        QTest::newRow("restore redirects followed") << true;
        QTest::newRow("aliases only") << false;
    }

    void timeBlockIndexAnswersAsTheScan()
    {
        QFETCH(bool, withPresent);
        const GeneratedPlanning generated = generatedPlanning(150);
        const IdentityAliases aliases = *resolveIdentityAliases(generated.state);
        // `present` starts out unset, and then only aliases apply. The restore targets are passed
        // in both rows but are followed just in the one that fills the set.
        ReferenceResolutionInputs inputs{std::nullopt, generated.missingReferences, aliases.aliasMap, aliases.restoreTargets};
        if (withPresent) {
            // The set holds canonical names, not the reminders as listed, because resolution goes
            // through the alias first and looks for the result here.
            QSet<QString> present;
            for (const QString &reminder : generated.reminders) {
                if (!generated.missingReferences.contains(reminder))
                    present.insert(aliases.canonicalID(reminder));
            }
            inputs.present = present;
        }
        const TimeBlockIndex index = *TimeBlockIndex::build(generated.state, inputs);
        int merged = 0;
        for (const QString &reminder : generated.reminders) {
            const auto fromIndex = index.mergedSlotV2(reminder);
            const auto fromScan = mergedSlotV2(reminder, generated.state, inputs);
            QVERIFY(fromIndex && fromScan);
            QCOMPARE(*fromIndex, *fromScan);
            // Counts reminders whose block holds more than three revisions, taken as a sign that
            // several blocks went into it.
            merged += *fromScan && (*fromScan)->revisions.size() > 3;
        }
        // The generated state exercises merges, not only single blocks.
        QVERIFY(merged > 10);
    }

    // The blocks one build decodes are taken up by the next only for the same records and
    // aliases: a block moved or an alias dropped in between shows.
    void timeBlockIndexFollowsItsStateFromBuildToBuild()
    {
        const GeneratedPlanning generated = generatedPlanning(60);
        const IdentityAliases aliases = *resolveIdentityAliases(generated.state);
        const ReferenceResolutionInputs aliased{std::nullopt, {}, aliases.aliasMap, aliases.restoreTargets};
        // Only the alias map is emptied; the restore targets stay, so the two sets of inputs
        // differ in one thing.
        ReferenceResolutionInputs unaliased = aliased;
        unaliased.aliasMap.clear();
        // The states branch off from this one by copying: firstVersionMoved and then replaced;
        // untouchedBlocks and then withoutABlock; twoMoved and then broken. A change made here
        // reaches all of them.
        PlanningStoreState moved = generated.state;
        put(moved, slotV2({revisionV2(9001, {}, 1800000000000)}, u"reminder-2"_s), Types::timeBlockV2);
        // The sequence drops and restores the aliases, which would test nothing if the generated
        // state had none.
        QVERIFY(aliases.aliasMap.contains(u"reminder-3"_s));
        // reminder-4 has a first-version block, which a second-version record replaces.
        QVERIFY(generated.state.records.contains(u"slot-reminder-4"_s));
        QVERIFY(!generated.state.records.contains(u"slot2-reminder-4"_s));
        PlanningStoreState firstVersionMoved = moved;
        put(firstVersionMoved, slotV1({revisionV1(9002)}, u"reminder-4"_s), Types::timeBlockV1);
        PlanningStoreState replaced = firstVersionMoved;
        put(replaced, slotV2({revisionV2(9003, {}, 1800000600000)}, u"reminder-4"_s), Types::timeBlockV2);
        PlanningStoreState untouchedBlocks = moved;
        put(untouchedBlocks, object(u"reminder-2"_s, u"reminder"_s, u"Renamed"_s), Types::object);
        PlanningStoreState withoutABlock = untouchedBlocks;
        withoutABlock.records.remove(u"slot2-reminder-2"_s);
        PlanningStoreState twoMoved = moved;
        put(twoMoved, slotV2({revisionV2(9004, {}, 1800001200000)}, u"reminder-8"_s), Types::timeBlockV2);
        put(twoMoved, slotV2({revisionV2(9005, {}, 1800001800000)}, u"reminder-12"_s), Types::timeBlockV2);
        PlanningStoreState broken = twoMoved;
        // Reminder 12 was moved validly in twoMoved, so the step from there to here breaks a block
        // that the build before had decoded.
        broken.records[u"slot2-reminder-12"_s].payload = "{";

        // From one build to the next the index places again only the records that differ
        // where the aliases are the same; every build answers as a scan of its state.
        const std::tuple<const char *, const PlanningStoreState *, ReferenceResolutionInputs> builds[] = {
            {"generated", &generated.state, aliased},
            {"a block moved", &moved, aliased},
            {"an alias dropped", &moved, unaliased},
            {"the block back", &generated.state, unaliased},
            {"the alias back", &generated.state, aliased},
            {"the block moved again", &moved, aliased},
            {"a first-version block moved", &firstVersionMoved, aliased},
            {"a first-version block replaced", &replaced, aliased},
            {"the first-version block back", &firstVersionMoved, aliased},
            {"another record changed", &untouchedBlocks, aliased},
            {"a block removed", &withoutABlock, aliased},
            {"the block added again", &untouchedBlocks, aliased},
            {"two blocks moved", &twoMoved, aliased},
            {"a block that does not decode", &broken, aliased},
            {"the blocks back", &generated.state, aliased},
        };
        // Each sequence walked, then told by the writer of each state.
        for (const bool told : {false, true}) {
            // The first state of a sequence has no forerunner, so there is nothing to tell.
            // `previous` then follows the order of `builds`, not the order in which the states
            // were derived.
            const PlanningStoreState *previous = nullptr;
            for (const auto &[label, state, inputs] : builds) {
                if (told && previous)
                    tellRecordChanges(*previous, *state);
                previous = state;
                const Result<TimeBlockIndex, PlanningStoreError> index = TimeBlockIndex::build(*state, inputs);
                for (const QString &reminder : generated.reminders) {
                    const auto fromScan = mergedSlotV2(reminder, *state, inputs);
                    // The scan fails for the broken state as the index does, whichever reminder is
                    // asked for. One agreement is enough, and the loop ends there because a failed
                    // index cannot be asked further.
                    QVERIFY2(bool(index) == bool(fromScan), label);
                    if (!index)
                        break;
                    const auto fromIndex = index->mergedSlotV2(reminder);
                    const auto effective = index->effectiveBlock(reminder);
                    QVERIFY2(fromIndex && fromScan && effective, label);
                    // Compared by hand so that the failure can name the reminder as well as the
                    // build; QVERIFY2 with the label alone would not show which of the sixty
                    // differs.
                    if (*fromIndex != *fromScan)
                        QFAIL(qPrintable(u"%1: %2"_s.arg(QLatin1StringView(label), reminder)));
                    QCOMPARE(effective->has_value(), fromScan->has_value());
                    if (*fromScan) {
                        // The index keeps the conflict and the current revision ready. Both are
                        // worked out here again from the scanned revisions: two or more heads are
                        // a conflict.
                        QCOMPARE((*effective)->conflicted, PlanningSlotV2::heads((*fromScan)->revisions).size() >= 2);
                        QCOMPARE((*effective)->current, PlanningSlotV2::currentRevision((*fromScan)->revisions));
                    }
                }
            }
        }
    }

    void candidateIndexAnswersAsAScan()
    {
        const GeneratedPlanning generated = generatedPlanning(300);
        QList<PlanningCandidate> candidates = generated.localCandidates;
        // By i % 3 a person has a phone only (0), both (2) or an e-mail only (1). E-mails repeat
        // after 7, phones after 5 and note keys after 11, so lookups have several positions to
        // return.
        for (int i = 0; i < 30; ++i) {
            PlanningCandidate person = candidate(PreviewObjectKind::Person, u"contact-%1"_s.arg(i));
            if (i % 3 != 0)
                person.contactEmail = u"p%1@example.org"_s.arg(i % 7);
            if (i % 3 != 1)
                person.contactPhone = u"+49%1"_s.arg(1000000 + i % 5);
            candidates.append(person);
            candidates.append(candidate(PreviewObjectKind::Note, u"doc-%1"_s.arg(i % 11)));
        }
        // The first candidate now stands at both ends of the list, and a lookup for it has to give
        // both positions.
        candidates.append(candidates.first());
        const LocalCandidateIndex index(candidates);

        // Five fields decide a match. The title is not one of them, so a renamed candidate is
        // still found by an older binding.
        for (const PlanningCandidate &binding : std::as_const(candidates))
            QCOMPARE(index.matchingBinding(binding), scan(candidates, [&](const PlanningCandidate &c) {
                         return c.reference == binding.reference && c.calendarID == binding.calendarID
                                && c.externalID == binding.externalID && c.providerClass == binding.providerClass
                                && c.occurrence == binding.occurrence;
                     }));
        // Just the payload of the locator goes into the lookup, so the reference r and calendar c
        // are mere fillers. Pairs of list and external id that no candidate has must give an empty
        // answer, as the scan does.
        for (int i = 0; i < 300; ++i) {
            const PlanningLocator locator = storeLocator(1, u"r"_s, u"c"_s, u"ext-%1"_s.arg(i));
            const QString list = u"list-%1"_s.arg(i % 10);
            QCOMPARE(index.matchingLocator(PreviewObjectKind::Task, list, locator.payload),
                     scan(candidates, [&](const PlanningCandidate &c) {
                         return c.reference.kind == PreviewObjectKind::Task && c.calendarID == list
                                && c.externalID == locator.payload.externalID && c.providerClass == locator.payload.providerClass
                                && c.occurrence == locator.payload.occurrence;
                     }));
        }
        // One key more than there are notes: doc-11 was never added and must find nothing.
        for (int i = 0; i < 12; ++i) {
            const QString key = u"doc-%1"_s.arg(i);
            QCOMPARE(index.notesWithKey(key), scan(candidates, [&](const PlanningCandidate &c) {
                         return c.reference.kind == PreviewObjectKind::Note && c.reference.key == key;
                     }));
        }
        // By i % 3 the locator has an e-mail only (0), both (1) or a phone only (2). Where both
        // are set both must match. At least one is always set, since with neither the scan would
        // accept every person.
        for (int i = 0; i < 40; ++i) {
            PlanningExtensions::ContactLocator locator{1, uuid(i), u"contact-x"_s, std::nullopt, std::nullopt, false};
            if (i % 3 != 2)
                locator.email = u"p%1@example.org"_s.arg(i % 8);
            if (i % 3 != 0)
                locator.phone = u"+49%1"_s.arg(1000000 + i % 6);
            // The values run one past those of the candidates, p7 and +491000005, so that some
            // locators find no one.
            QCOMPARE(index.matchingContact(locator), scan(candidates, [&](const PlanningCandidate &c) {
                         return c.reference.kind == PreviewObjectKind::Person && (!locator.email || c.contactEmail == locator.email)
                                && (!locator.phone || c.contactPhone == locator.phone);
                     }));
        }
    }
};

TALVOR_TEST_MAIN(PlanningProjectionTest)
#include "tst_planningprojection.moc"
