/*
 * Runs the functions that add identity edges, document hints and contact locators to a planning
 * state, and the store pass that aliases objects sharing one local object. The writer cases call a
 * function on a PlanningStoreState in memory and then decode the payloads it left, so they judge
 * the stored record as well as the returned result. The aliasing cases save a state through
 * PlanningStoreCore into a temporary folder, run the pass and load the result through a separate
 * PlanningDatabase on that folder. Each case builds its own state, so none depends on another
 * having run.
 */
#include "planning/store/PlanningIdentityWriters.h"
#include "planning/store/PlanningStoreCore.h"
#include "tests/planning/store/PlanningStateFixtures.h"
#include "tests/planning/store/PlanningWriteLock.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
namespace Types = talvor::PlanningRecordTypes;

namespace {

// The decoded records of `type` in the state.
template <typename Record>
QList<Record> decodedRecordsOf(const PlanningStoreState &state, QStringView type)
{
    // The decode result is dereferenced unchecked, so Record and `type` have to belong together
    // and each matching payload has to decode. Records of other types are passed over undecoded.
    QList<Record> records;
    for (const PlanningStoreEntry &entry : state.records) {
        if (entry.type == type)
            records.append(*decodeCanonical<Record>(entry.payload));
    }
    return records;
}

// Every contact made here has the key contact-1, so two of them differ just in e-mail and phone.
PlanningCandidate person(std::optional<QString> email, std::optional<QString> phone)
{
    PlanningCandidate made = candidate(PreviewObjectKind::Person, u"contact-1"_s);
    made.contactEmail = std::move(email);
    made.contactPhone = std::move(phone);
    return made;
}

// Without a document kind the note gives the writer nothing to record, as nothingToRecord relies
// on; the key is the document the hint would name.
PlanningCandidate note(const QString &key, std::optional<QString> documentKind)
{
    PlanningCandidate made = candidate(PreviewObjectKind::Note, key);
    made.documentKind = std::move(documentKind);
    return made;
}

} // namespace

class PlanningIdentityWritersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void identityEdges()
    {
        PlanningStoreState state;
        // The ends are handed over as B, A and expected back as A, B: the writer puts them in
        // order, so a pair has one edge whichever end is named first.
        QVERIFY(addIdentityEdge(state, u"reminder-B"_s, u"reminder-A"_s, u"reminder"_s, u"userConfirmed"_s));
        // This is the same pair with another proof. The call succeeds but the first edge stands,
        // which is why userConfirmed is still the proof read back below.
        QVERIFY(addIdentityEdge(state, u"reminder-A"_s, u"reminder-B"_s, u"reminder"_s, u"exactLocalObject"_s));
        // An edge from a reference to itself also succeeds and leaves no record, so three calls
        // end in one edge.
        QVERIFY(addIdentityEdge(state, u"reminder-A"_s, u"reminder-A"_s, u"reminder"_s, u"userConfirmed"_s));
        QList<PlanningExtensions::IdentityEdge> edges = decodedRecordsOf<PlanningExtensions::IdentityEdge>(state, Types::identityAlias);
        QCOMPARE(edges.size(), 1);
        QCOMPARE(edges.first().fromReferenceID, u"reminder-A"_s);
        QCOMPARE(edges.first().toReferenceID, u"reminder-B"_s);
        QCOMPARE(edges.first().proof, u"userConfirmed"_s);
        // The entry is looked up by the name the decoded edge works out for itself; a record filed
        // under another name would give a default entry here.
        QVERIFY(state.records.value(*edges.first().recordName()).dirty);

        // Another object type is another edge; a revoked edge does not count.
        QVERIFY(addIdentityEdge(state, u"reminder-A"_s, u"reminder-B"_s, u"event"_s, u"userConfirmed"_s));
        PlanningExtensions::IdentityEdge revoked = edge(9, u"sameObject"_s, u"reminder-C"_s, u"reminder-D"_s);
        revoked.revoked = true;
        put(state, revoked, Types::identityAlias);
        QVERIFY(addIdentityEdge(state, u"reminder-D"_s, u"reminder-C"_s, u"reminder"_s, u"userConfirmed"_s));
        edges = decodedRecordsOf<PlanningExtensions::IdentityEdge>(state, Types::identityAlias);
        // The four are A-B as reminder, A-B as event, the revoked C-D and the new C-D. The revoked
        // record stays beside its live successor, so the count below has to leave it out.
        QCOMPARE(edges.size(), 4);
        QCOMPARE(std::count_if(edges.cbegin(), edges.cend(),
                               [](const auto &edge) { return edge.fromReferenceID == u"reminder-C" && !edge.revoked; }),
                 1);
    }

    void contactLocators_data()
    {
        QTest::addColumn<PlanningCandidate>("contact");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<std::optional<QString>>("phone");
        const std::optional<QString> email = u"ann@example.org"_s, phone = u"+4912345678"_s, none;
        // With both at hand just the e-mail goes into the locator; the phone is recorded when
        // there is no e-mail.
        QTest::newRow("e-mail and phone") << person(email, phone) << email << none;
        QTest::newRow("phone only") << person(none, phone) << none << phone;
    }

    void contactLocators()
    {
        QFETCH(PlanningCandidate, contact);
        QFETCH(std::optional<QString>, email);
        QFETCH(std::optional<QString>, phone);
        PlanningStoreState state;
        QVERIFY(addDocumentHintOrContactLocator(state, u"contact-P"_s, contact));
        // The repeated call must find the locator of the first one, or the state would hold two
        // for one contact.
        QVERIFY(addDocumentHintOrContactLocator(state, u"contact-P"_s, contact));
        const auto locators = decodedRecordsOf<PlanningExtensions::ContactLocator>(state, Types::contactLocator);
        QCOMPARE(locators.size(), 1);
        QCOMPARE(locators.first().referenceID, u"contact-P"_s);
        QCOMPARE(locators.first().email, email);
        QCOMPARE(locators.first().phone, phone);
    }

    void nothingToRecord()
    {
        PlanningStoreState state;
        // A contact without e-mail or phone, a note without a kind and a task all count as success
        // with no record written, so a caller need not sort candidates first.
        QVERIFY(addDocumentHintOrContactLocator(state, u"contact-P"_s, person(std::nullopt, std::nullopt)));
        QVERIFY(addDocumentHintOrContactLocator(state, u"note-D1"_s, note(u"D1"_s, std::nullopt)));
        QVERIFY(addDocumentHintOrContactLocator(state, u"reminder-R"_s, candidate(PreviewObjectKind::Task, u"R"_s)));
        QVERIFY(state.records.isEmpty());
    }

    void documentHints()
    {
        PlanningStoreState state;
        QVERIFY(addDocumentHintOrContactLocator(state, u"note-D1"_s, note(u"D1"_s, u"transcript"_s)));
        // A hint of that kind stands, whatever document key comes next.
        QVERIFY(addDocumentHintOrContactLocator(state, u"note-D1"_s, note(u"D2"_s, u"transcript"_s)));
        const auto hints = decodedRecordsOf<PlanningExtensions::DocumentHint>(state, Types::documentHint);
        QCOMPARE(hints.size(), 1);
        QCOMPARE(hints.first().documentID, u"D1"_s);

        // note-D9 has no hint yet, so this call cannot end early on a standing one as the call for
        // D2 did; it has to report InvalidRecord.
        const auto misfit = addDocumentHintOrContactLocator(state, u"note-D9"_s, note(u"D1"_s, u"note"_s));
        QVERIFY(!misfit);
        QCOMPARE(misfit.error(), PlanningStoreError{PlanningExtensions::Invalid::InvalidRecord});
        // note-D1 already has a transcript hint. A call with another kind is an error and not a
        // second hint.
        QVERIFY(!addDocumentHintOrContactLocator(state, u"note-D1"_s, note(u"D1"_s, u"audio"_s)));
    }

    void aliasExactLocalObjects_()
    {
        QTemporaryDir folder;
        PlanningStoreCore core(folder.path());
        PlanningStoreState state;
        put(state, object(u"calendar-C1"_s, u"calendar"_s), Types::object);
        state.calendarBindings.insert(u"calendar-C1"_s, u"list-1"_s);
        for (const QString &reference : {u"reminder-R1"_s, u"reminder-R2"_s, u"reminder-R3"_s}) {
            put(state, object(reference, u"reminder"_s), Types::object);
            // The record count serves as locator number and has grown by each turn: 2 for R1, 4
            // for R2, 6 for R3. With equal numbers one locator could replace another.
            put(state, storeLocator(int(state.records.size()), reference, u"calendar-C1"_s, u"ext-1"_s), Types::locator);
        }
        QVERIFY(core.save(state));
        const QList<PlanningCandidate> local{candidate(PreviewObjectKind::Task, u"local-1"_s, u"list-1"_s, u"ext-1"_s)};
        {
            // Nothing to alias while the reminder is not on this device: nothing is written.
            const PlanningWriteLock lock(core.database());
            // The result is dereferenced, so the pass must succeed with false even while the lock
            // is held. The scope ends before the next pass, which does have to write.
            QCOMPARE(*core.aliasExactLocalObjects({}), false);
        }

        QCOMPARE(*core.aliasExactLocalObjects(local), true);
        const auto edges = decodedRecordsOf<PlanningExtensions::IdentityEdge>(*PlanningDatabase(folder.path()).load(), Types::identityAlias);
        // Three names need two edges, R1 to R2 and R1 to R3; the pair R2 and R3 follows from them
        // and gets none.
        QCOMPARE(edges.size(), 2);
        for (const auto &edge : edges) {
            QCOMPARE(edge.fromReferenceID, u"reminder-R1"_s);
            QCOMPARE(edge.proof, u"exactLocalObject"_s);
            QCOMPARE(edge.objectType, u"reminder"_s);
        }
        // Now one object under three names: no duplicates are left.
        QCOMPARE(*core.aliasExactLocalObjects(local), false);
    }

    void aliasingRefusesOtherObjects_data()
    {
        QTest::addColumn<QString>("firstType");
        QTest::addColumn<QString>("secondType");
        // Two notes agree in type and are refused all the same, so the second row's difference in
        // type is not the sole reason for a refusal.
        QTest::newRow("notes") << u"note"_s << u"note"_s;
        QTest::newRow("a reminder and an event") << u"reminder"_s << u"event"_s;
    }

    void aliasingRefusesOtherObjects()
    {
        QFETCH(QString, firstType);
        QFETCH(QString, secondType);
        QTemporaryDir folder;
        PlanningStoreCore core(folder.path());
        // Both objects are bound to the one local reminder.
        const PlanningCandidate local = candidate(PreviewObjectKind::Task, u"local-1"_s, u"list-1"_s, u"ext-1"_s);
        PlanningStoreState state;
        put(state, object(u"item-A"_s, firstType), Types::object);
        put(state, object(u"item-B"_s, secondType), Types::object);
        state.bindings.insert(u"item-A"_s, local);
        state.bindings.insert(u"item-B"_s, local);
        QVERIFY(core.save(state));

        const auto aliased = core.aliasExactLocalObjects({local});
        QVERIFY(!aliased);
        QVERIFY(aliased.error().is(PlanningError::UnsupportedRecord));
        // Loading the saved state unchanged shows that a refused pass leaves no partial edge
        // behind.
        QCOMPARE(*PlanningDatabase(folder.path()).load(), state);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output is included below, after the
// class it refers to.
TALVOR_TEST_MAIN(PlanningIdentityWritersTest)
#include "tst_planningidentitywriters.moc"
