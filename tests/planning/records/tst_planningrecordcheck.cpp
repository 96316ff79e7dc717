/*
 * Drives validatePlanningRecord(), which takes a record type, a record name, the stored payload if
 * there is one, and the incoming payload, and returns the bytes to keep or an error. The tests
 * follow its stages: payloads must decode and be canonical, the name must fit the content, the
 * rules of the type must hold, and a stored copy then limits or merges with the new one. Expected
 * bytes are built with canonical(), so comparisons are exact. The error's cause shows which stage
 * refused, and several tests depend on that difference.
 */
#include "localization/Localization.h"
#include "planning/records/PlanningRecordCheck.h"
#include "tests/planning/records/PlanningRecordFixtures.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The general refusal. Causes from links, extension records and the JSON decoder are compared
// separately, because they are passed on as they are.
const PlanningRecordError unsupported{PlanningError::UnsupportedRecord};

Result<QByteArray, PlanningRecordError> check(QStringView type, const QString &name, const std::optional<QByteArray> &stored,
                                              const QByteArray &incoming)
{
    return validatePlanningRecord(type, name, stored, incoming);
}

// Reads a returned payload back for a look at its revisions. value() takes success for granted, so
// this is only for payloads the check has already accepted.
template <typename Record>
Record decoded(const QByteArray &payload)
{
    return decodeCanonical<Record>(payload).value();
}

// Builds the same link each time except for the flag, so that a live and a deleted copy can be
// merged without a conflict.
LinkRecord link(bool deleted = false)
{
    return {1, u"L1"_s, u"reminder-A"_s, u"note-B"_s, u"related"_s, 1700000000000, deleted};
}

} // namespace

class PlanningRecordCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void objectRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<PlanningObject>("object");
        QTest::addColumn<bool>("accepted");
        const PlanningObject event = planningObject();
        // A note differs from the event in three fields that depend on each other: the type, the
        // reference "note-D1" and the document ID "D1" contained in that reference.
        const PlanningObject note = changed(event, [](PlanningObject &o) {
            o.referenceID = u"note-D1"_s;
            o.objectType = u"note"_s;
            o.documentID = u"D1"_s;
        });
        // An object's record name is "object-" followed by its reference ID. Rows that test
        // another rule keep the name in step with the reference, so that the name is not what
        // fails.
        QTest::newRow("event") << u"object-event-E1"_s << event << true;
        QTest::newRow("note of its document") << u"object-note-D1"_s << note << true;
        QTest::newRow("note of another document")
            << u"object-note-D1"_s << changed(note, [](PlanningObject &o) { o.documentID = u"D2"_s; }) << false;
        // Only a note reference may carry a document ID. It is refused here although E1 does match
        // the end of the event reference.
        QTest::newRow("document on a non-note reference")
            << u"object-event-E1"_s << changed(event, [](PlanningObject &o) { o.documentID = u"E1"_s; }) << false;
        QTest::newRow("other name") << u"object-event-E2"_s << event << false;
        QTest::newRow("name without prefix") << u"event-E1"_s << event << false;
        // The object type is an open set: an unknown word is accepted as long as it has the form
        // of a token. The dot in the next row breaks that form.
        QTest::newRow("object type outside the table")
            << u"object-event-E1"_s << changed(event, [](PlanningObject &o) { o.objectType = u"whiteboard_2"_s; }) << true;
        QTest::newRow("object type with a dot")
            << u"object-event-E1"_s << changed(event, [](PlanningObject &o) { o.objectType = u"white.board"_s; }) << false;
        // The name is built from the same 129 characters as the reference, so the two agree and
        // only the length can cause the refusal. With 128 the same construction passes.
        QTest::newRow("reference of 129 bytes") << u"object-"_s + QString(129, u'r')
                                                << changed(event, [](PlanningObject &o) { o.referenceID = QString(129, u'r'); })
                                                << false;
        QTest::newRow("reference of 128 bytes") << u"object-"_s + QString(128, u'r')
                                                << changed(event, [](PlanningObject &o) { o.referenceID = QString(128, u'r'); })
                                                << true;
        QTest::newRow("empty reference") << u"object-"_s << changed(event, [](PlanningObject &o) { o.referenceID.clear(); })
                                         << false;
        QTest::newRow("reference with a space") << u"object-event E1"_s
                                                << changed(event, [](PlanningObject &o) { o.referenceID = u"event E1"_s; })
                                                << false;
        QTest::newRow("negative time") << u"object-event-E1"_s
                                       << changed(event, [](PlanningObject &o) { o.createdAtMilliseconds = -1; }) << false;
        QTest::newRow("schema 2") << u"object-event-E1"_s << changed(event, [](PlanningObject &o) { o.schemaVersion = 2; })
                                  << false;
        // The title is free text and may be empty, unlike the reference.
        QTest::newRow("empty title") << u"object-event-E1"_s << changed(event, [](PlanningObject &o) { o.snapshot.title.clear(); })
                                     << true;
    }
    void objectRules()
    {
        QFETCH(QString, name);
        QFETCH(PlanningObject, object);
        QFETCH(bool, accepted);
        // With nothing stored there is no earlier version to compare with, so the rows test the
        // incoming object alone.
        const auto result = check(u"TalvorObjectV1", name, std::nullopt, canonical(object));
        QCOMPARE(bool(result), accepted);
        if (!accepted)
            QCOMPARE(result.error(), unsupported);
    }

    void anObjectIsStoredAsReceivedAndNeverChanges()
    {
        const QByteArray stored = canonical(planningObject());
        // This is the stored object with its keys in another order and an extra space. It counts
        // as equal to the stored one, and the bytes come back exactly as received, neither
        // re-encoded nor replaced by the stored copy.
        const QByteArray reordered = "{\"snapshot\":{\"title\":\"Standup\"}, \"schemaVersion\":1,\"referenceID\":\"event-E1\","
                                     "\"objectType\":\"event\",\"createdAtMilliseconds\":1700000000000}";
        QCOMPARE(*check(u"TalvorObjectV1", u"object-event-E1"_s, stored, reordered), reordered);
        // The same title in another normal form is the same title.
        const QByteArray decomposed = canonical(changed(planningObject(), [](PlanningObject &o) { o.snapshot.title = u"Caf\u00E9"_s; }));
        const QByteArray composed = canonical(changed(planningObject(), [](PlanningObject &o) { o.snapshot.title = u"Cafe\u0301"_s; }));
        // One title uses U+00E9, the other an e followed by U+0301. The strings differ code unit
        // by code unit, so titles have to be normalized before they are compared.
        QVERIFY(check(u"TalvorObjectV1", u"object-event-E1"_s, decomposed, composed));

        const auto retitled = canonical(changed(planningObject(), [](PlanningObject &o) { o.snapshot.title = u"Retro"_s; }));
        QCOMPARE(check(u"TalvorObjectV1", u"object-event-E1"_s, stored, retitled).error(), unsupported);
        // Objects are immutable, and a creation time one millisecond later already counts as a
        // change.
        const auto retimed = canonical(changed(planningObject(), [](PlanningObject &o) { o.createdAtMilliseconds += 1; }));
        QCOMPARE(check(u"TalvorObjectV1", u"object-event-E1"_s, stored, retimed).error(), unsupported);
    }

    void locatorRules_data()
    {
        QTest::addColumn<PlanningLocator>("locator");
        QTest::addColumn<bool>("accepted");
        const PlanningLocator locator = planningLocator();
        QTest::newRow("valid") << locator << true;
        // Locator type, entity type, provider class and occurrence are free text and may all be
        // empty. The external ID two rows further down may not, since it is what the locator
        // points with.
        QTest::newRow("empty free texts") << changed(locator, [](PlanningLocator &l) {
            l.locatorType.clear();
            l.payload.entityType.clear();
            l.payload.providerClass.clear();
            l.payload.occurrence.clear();
        }) << true;
        QTest::newRow("id not a uuid") << changed(locator, [](PlanningLocator &l) { l.id = u"locator-1"_s; }) << false;
        QTest::newRow("empty external id") << changed(locator, [](PlanningLocator &l) { l.payload.externalID.clear(); }) << false;
        QTest::newRow("negative time") << changed(locator, [](PlanningLocator &l) { l.createdAtMilliseconds = -1; }) << false;
        QTest::newRow("bad calendar reference")
            << changed(locator, [](PlanningLocator &l) { l.payload.calendarReferenceID = u"calendar/1"_s; }) << false;
        QTest::newRow("bad reference") << changed(locator, [](PlanningLocator &l) { l.referenceID.clear(); }) << false;
    }
    void locatorRules()
    {
        QFETCH(PlanningLocator, locator);
        QFETCH(bool, accepted);
        // The name is derived from the locator's own ID, even a malformed one, so a mismatch of
        // names cannot hide which rule refused a row.
        QCOMPARE(bool(check(u"TalvorLocatorV1", u"locator-"_s + locator.id, std::nullopt, canonical(locator))), accepted);
    }

    void aLocatorCanOnlyBecomeRevoked()
    {
        const QString name = u"locator-"_s + uuid(1);
        const QByteArray live = canonical(planningLocator());
        const QByteArray revoked = canonical(changed(planningLocator(), [](PlanningLocator &l) { l.revoked = true; }));
        // Revoking is the single change a stored locator allows.
        QCOMPARE(*check(u"TalvorLocatorV1", name, live, revoked), revoked);
        // A live copy arriving after the revocation is no error, but the revoked version is what
        // comes back. A late copy therefore cannot bring the locator to life again.
        QCOMPARE(*check(u"TalvorLocatorV1", name, revoked, live), revoked);
        // Any other difference, here in the occurrence, is refused even though the ID and name
        // still fit.
        const auto moved = canonical(changed(planningLocator(), [](PlanningLocator &l) { l.payload.occurrence = u"other"_s; }));
        QCOMPARE(check(u"TalvorLocatorV1", name, live, moved).error(), unsupported);
        QCOMPARE(check(u"TalvorLocatorV1", u"locator-"_s + uuid(2), std::nullopt, live).error(), unsupported);
    }

    void aLinkIsMergedAndStaysDeleted()
    {
        // Deletion wins in both directions. The second call receives a live copy after the
        // deletion and must still return the deleted one.
        QCOMPARE(*check(u"TalvorLinkV1", u"link-L1"_s, canonical(link()), canonical(link(true))), canonical(link(true)));
        QCOMPARE(*check(u"TalvorLinkV1", u"link-L1"_s, canonical(link(true)), canonical(link())), canonical(link(true)));
        const LinkRecord other = changed(link(), [](LinkRecord &l) { l.relation = u"blocks"_s; });
        // A failed merge keeps the link's own error as the cause. A wrong record name, by
        // contrast, gives the general UnsupportedRecord below.
        QCOMPARE(check(u"TalvorLinkV1", u"link-L1"_s, canonical(link()), canonical(other)).error(),
                 PlanningRecordError{LinkRecord::Invalid::Conflict});
        QCOMPARE(check(u"TalvorLinkV1", u"link-L2"_s, std::nullopt, canonical(link())).error(), unsupported);
        const LinkRecord selfLink = changed(link(), [](LinkRecord &l) { l.targetReferenceID = l.sourceReferenceID; });
        QCOMPARE(check(u"TalvorLinkV1", u"link-L1"_s, std::nullopt, canonical(selfLink)).error(),
                 PlanningRecordError{LinkRecord::Invalid::InvalidField});
    }

    void aTimeBlockComesBackCanonicalAndMerged()
    {
        const QString name = u"slot2-reminder-R1"_s;
        const QByteArray unsorted = canonical(slotV2({revisionV2(2, {1}), revisionV2(1)}));
        // Without a stored copy there is nothing to merge, so the revisions keep the order 2, 1 in
        // which they came.
        QCOMPARE(*check(u"TalvorTimeBlockV2", name, std::nullopt, unsorted), unsorted);
        // Once a copy is stored the merge runs, even for identical payloads, and the result has
        // its revisions sorted by ID. The bytes returned can thus differ from both inputs.
        QCOMPARE(revisionIDs(decoded<PlanningSlotV2>(*check(u"TalvorTimeBlockV2", name, unsorted, unsorted)).revisions), uuids({1, 2}));

        // The two sides share revision 1 and each adds a child of it. The union keeps both
        // branches: 1, 2 and 1, 3 give 1, 2, 3.
        const QByteArray stored = canonical(slotV2({revisionV2(1), revisionV2(2, {1})}));
        const QByteArray incoming = canonical(slotV2({revisionV2(1), revisionV2(3, {1})}));
        QCOMPARE(revisionIDs(decoded<PlanningSlotV2>(*check(u"TalvorTimeBlockV2", name, stored, incoming)).revisions), uuids({1, 2, 3}));
    }

    // The prefix belongs to the version: "slot-" for the first and "slot2-" for the second.
    // Exchanging them is refused in either direction, so records of both versions for one
    // reference never share a name.
    void timeBlocksMustBeNamedForTheirVersion()
    {
        const QByteArray first = canonical(slotV1({revisionV1(1)}));
        const QByteArray second = canonical(slotV2({revisionV2(1)}));
        QVERIFY(check(u"TalvorTimeBlockV1", u"slot-reminder-R1"_s, std::nullopt, first));
        QCOMPARE(check(u"TalvorTimeBlockV1", u"slot2-reminder-R1"_s, std::nullopt, first).error(), unsupported);
        QCOMPARE(check(u"TalvorTimeBlockV2", u"slot-reminder-R1"_s, std::nullopt, second).error(), unsupported);
        // A first-version payload lacks the key of the second version's duration.
        QVERIFY(std::holds_alternative<JsonDecodeError>(
            check(u"TalvorTimeBlockV2", u"slot2-reminder-R1"_s, std::nullopt, first).error().cause));
    }

    void refusalsBeforeAnyRule_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("decoderError");
        // Valid JSON that is not an object fails in the decoder, and its error is kept as the
        // cause. The next row uses a link name for a time block and still reports the decoder's
        // error, so decoding comes before the name check.
        QTest::newRow("array") << u"TalvorLinkV1"_s << QByteArray("[1,2]") << true;
        QTest::newRow("string") << u"TalvorTimeBlockV2"_s << QByteArray("\"slot\"") << true;
        // chopped(1) removes the closing brace so that one more key can be appended. Such a
        // payload decodes, but it is not canonical, and the refusal is the general one and not a
        // decoder error.
        QTest::newRow("extra key") << u"TalvorLinkV1"_s << canonical(link()).chopped(1) + ",\"note\":\"\"}" << false;
    }
    void refusalsBeforeAnyRule()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, payload);
        QFETCH(bool, decoderError);
        const auto result = check(type, u"link-L1"_s, std::nullopt, payload);
        QVERIFY(!result);
        QCOMPARE(std::holds_alternative<JsonDecodeError>(result.error().cause), decoderError);
        if (!decoderError)
            QCOMPARE(result.error(), unsupported);
    }

    // The incoming deletion is valid and would normally win the merge. It is refused because the
    // stored payload holds an unknown key, which a merge would silently drop.
    void aStoredPayloadThatIsNotCanonicalBlocksEveryNewVersion()
    {
        const QByteArray damaged = canonical(link()).chopped(1) + ",\"note\":\"\"}";
        QCOMPARE(check(u"TalvorLinkV1", u"link-L1"_s, damaged, canonical(link(true))).error(), unsupported);
    }

    void otherTypesGoToTheExtensionRecords()
    {
        const QStringList lists{u"calendar-A"_s};
        const QByteArray order = canonical(listOrder({orderRevision(1, {}, lists)}));
        // A list order is accepted under a fixed name, and the canonical payload comes back
        // unchanged.
        QCOMPARE(*check(u"TalvorListOrderV1", u"listOrder-reminderLists"_s, std::nullopt, order), order);
        // Extension records report their own InvalidRecord for a wrong name, where the types above
        // give UnsupportedRecord.
        QCOMPARE(check(u"TalvorListOrderV1", u"listOrder-other"_s, std::nullopt, order).error(),
                 PlanningRecordError{PlanningExtensions::Invalid::InvalidRecord});
    }

    void errorsDescribeThemselves()
    {
        // The texts below are English, and the language is process-wide state, so it is set before
        // the first description is read.
        Localization::shared().setLanguage(Localization::Language::English);
        // A link error has no text of its own and is described with the sentence for an
        // unsupported record. A PlanningError keeps its own text, as the next check shows.
        QCOMPARE(PlanningRecordError{LinkRecord::Invalid::Conflict}.description(),
                 u"Unsupported planning record. Original data was preserved."_s);
        QCOMPARE(PlanningRecordError{PlanningError::SignInRequired}.description(), u"No sync server is set up: add one in Settings > Sync Server to sync schedules and links."_s);
        // The description of a missing key is general and does not mention "id". The expected text
        // contains the curly apostrophe U+2019, and a plain one would not match.
        const JsonDecodeError missing{JsonDecodeError::Kind::KeyNotFound, u"id"_s, {}};
        QCOMPARE(PlanningRecordError{missing}.description(), u"The data couldn\u2019t be read because it is missing."_s);
    }
};

TALVOR_TEST_MAIN(PlanningRecordCheckTest)
#include "tst_planningrecordcheck.moc"
