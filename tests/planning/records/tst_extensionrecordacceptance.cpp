/*
 * Feeds record payloads to validateRecord and checks which are accepted, what bytes come back and
 * how a refusal is reported. Each call takes a record type, a record name, the payload already
 * stored, if there is one, and the incoming payload. A table of rows covers the verdicts, and the
 * slots around it compare the returned bytes, which the table does not. A refusal carries either
 * an Invalid value or a JsonDecodeError as its cause, and invalidOf sees only the first.
 */
#include "planning/records/ExtensionRecordAcceptance.h"
#include "tests/planning/records/PlanningRecordFixtures.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace talvor::test;
using namespace talvor::PlanningExtensions;
using namespace Qt::StringLiterals;

// Lets the optional payload be a column of the test table. The macro specialises a template of the
// global namespace, so it stands outside the unnamed one.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// A stored value of std::nullopt means that there is no earlier record to reconcile with.
Result<QByteArray, RecordError> accept(QStringView type, const QString &name, const std::optional<QByteArray> &stored,
                                       const QByteArray &incoming)
{
    return validateRecord(type, name, stored, incoming);
}

// Returns nullopt for success and also for a refusal whose cause is not an Invalid, so a caller
// that must tell these apart has to test the result itself.
std::optional<Invalid> invalidOf(const Result<QByteArray, RecordError> &result)
{
    if (result)
        return std::nullopt;
    const auto *invalid = std::get_if<Invalid>(&result.error().cause);
    return invalid ? std::optional(*invalid) : std::nullopt;
}

template <typename Record>
Record decodedRecord(const QByteArray &payload)
{
    return decodeCanonical<Record>(payload).value();
}

// Fits restoreRedirect() with its default arguments. The row "redirect under another archive"
// pairs the same payload with digest(2) and is refused.
const QString redirectName = u"documentRestore-"_s + digest(1);

} // namespace

class ExtensionRecordAcceptanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void acceptsAnyKeyOrderAndReturnsCanonicalBytes()
    {
        // The keys are out of order, with spaces and a line break mixed in. The values must equal
        // those of the sourceDescriptor() fixture, because the result is compared with its
        // canonical bytes.
        const QByteArray loose = "{ \"label\" : \"Work\",\n \"entityType\":\"event\", \"providerClass\":\"caldav\","
                                 "\"calendarReferenceID\":\"calendar-C1\",\"id\":\"" + uuid(1).toLatin1()
                                 + "\", \"schemaVersion\" : 1 }";
        const auto accepted = accept(u"TalvorSourceDescriptorV1", u"sourceDescriptor-"_s + uuid(1), std::nullopt, loose);
        QVERIFY(accepted);
        QCOMPARE(*accepted, canonical(sourceDescriptor()));
    }

    // Each row: a record type, its name, what is stored, what arrives, and the verdict.
    void reconcilesWithTheStoredRecord_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QByteArray>>("stored");
        QTest::addColumn<QByteArray>("incoming");
        QTest::addColumn<std::optional<Invalid>>("failure");
        // An empty optional in the failure column means that the record must be accepted.
        const std::optional<Invalid> ok;
        const auto conflict = std::optional(Invalid::ConflictingChange);
        const auto invalid = std::optional(Invalid::InvalidRecord);

        const QByteArray descriptor = canonical(sourceDescriptor());
        const QString descriptorName = u"sourceDescriptor-"_s + uuid(1);
        QTest::newRow("descriptor again") << u"TalvorSourceDescriptorV1"_s << descriptorName << std::optional(descriptor)
                                          << descriptor << ok;
        QTest::newRow("descriptor with another label")
            << u"TalvorSourceDescriptorV1"_s << descriptorName << std::optional(descriptor)
            << canonical(changed(sourceDescriptor(), [](SourceDescriptor &d) { d.label = u"Home"_s; })) << conflict;
        // Nothing is stored, so the refusal comes from the name alone: it ends in uuid(2) while
        // the payload carries uuid(1).
        QTest::newRow("descriptor under another name") << u"TalvorSourceDescriptorV1"_s << (u"sourceDescriptor-"_s + uuid(2))
                                                       << std::optional<QByteArray>() << descriptor << invalid;

        const QByteArray hint = canonical(documentHint());
        QTest::newRow("hint with another kind")
            << u"TalvorDocumentHintV1"_s << (u"documentHint-"_s + uuid(1)) << std::optional(hint)
            << canonical(changed(documentHint(), [](DocumentHint &h) { h.kind = u"transcript"_s; })) << conflict;

        const QByteArray redirect = canonical(restoreRedirect());
        const QByteArray revokedRedirect = canonical(changed(restoreRedirect(), [](DocumentRestoreRedirect &r) { r.revoked = true; }));
        QTest::newRow("redirect revoked") << u"TalvorDocumentRestoreRedirectV1"_s << redirectName << std::optional(redirect)
                                          << revokedRedirect << ok;
        // Accepted does not mean un-revoked: the bytes returned for this pair are still the
        // revoked ones, as aRevocationStaysWhicheverSideHasIt checks.
        QTest::newRow("redirect un-revoked") << u"TalvorDocumentRestoreRedirectV1"_s << redirectName
                                             << std::optional(revokedRedirect) << redirect << ok;
        QTest::newRow("redirect of another original")
            << u"TalvorDocumentRestoreRedirectV1"_s << redirectName << std::optional(redirect)
            << canonical(restoreRedirect(u"D2"_s)) << conflict;
        QTest::newRow("redirect under another archive")
            << u"TalvorDocumentRestoreRedirectV1"_s << (u"documentRestore-"_s + digest(2)) << std::optional<QByteArray>()
            << redirect << invalid;

        const QByteArray locator = canonical(contactLocator());
        const QString locatorName = u"contactLocator-"_s + uuid(1);
        QTest::newRow("contact locator gains a phone")
            << u"TalvorContactLocatorV1"_s << locatorName << std::optional(locator)
            << canonical(changed(contactLocator(), [](ContactLocator &l) { l.phone = u"+4930123456"_s; })) << conflict;
        // Here chopped(1) takes off the closing brace so that the extra key can be added as text.
        // An explicit null is refused as InvalidRecord.
        QTest::newRow("contact locator with null phone") << u"TalvorContactLocatorV1"_s << locatorName
                                                         << std::optional<QByteArray>()
                                                         << locator.chopped(1) + ",\"phone\":null}" << invalid;

        const QByteArray alias = canonical(identityEdge());
        QTest::newRow("alias revoked") << u"TalvorIdentityAliasV1"_s << (u"alias-"_s + uuid(1)) << std::optional(alias)
                                       << canonical(changed(identityEdge(), [](IdentityEdge &e) { e.revoked = true; })) << ok;
        QTest::newRow("alias with another proof")
            << u"TalvorIdentityAliasV1"_s << (u"alias-"_s + uuid(1)) << std::optional(alias)
            << canonical(changed(identityEdge(), [](IdentityEdge &e) { e.objectType = u"event"_s; })) << conflict;
        // One edge serves three rows. It passes with the type TalvorRestoreRedirectV1 and a name
        // that starts with redirect-; changing either of the two gets it refused.
        const QByteArray restoredEdge = canonical(changed(identityEdge(), [](IdentityEdge &e) {
            e.kind = u"restoredAs"_s;
            e.proof = u"localRecreation"_s;
        }));
        QTest::newRow("alias type with a restoredAs edge") << u"TalvorIdentityAliasV1"_s << (u"redirect-"_s + uuid(1))
                                                           << std::optional<QByteArray>() << restoredEdge << invalid;
        QTest::newRow("restore redirect type") << u"TalvorRestoreRedirectV1"_s << (u"redirect-"_s + uuid(1))
                                               << std::optional<QByteArray>() << restoredEdge << ok;
        QTest::newRow("restore redirect under an alias name") << u"TalvorRestoreRedirectV1"_s << (u"alias-"_s + uuid(1))
                                                              << std::optional<QByteArray>() << restoredEdge << invalid;

        // The listOrder fixture fits the name listOrder-reminderLists, under which
        // listOrdersGrowByRevisions has it accepted.
        const QByteArray order = canonical(listOrder({orderRevision(1, {}, {u"calendar-A"_s})}));
        QTest::newRow("list order under another scope name") << u"TalvorListOrderV1"_s << u"listOrder-calendars"_s
                                                             << std::optional<QByteArray>() << order << invalid;
        QTest::newRow("core type") << u"TalvorTimeBlockV1"_s << u"slot-reminder-R1"_s << std::optional<QByteArray>()
                                   << canonical(slotV1({revisionV1(1)})) << invalid;
        QTest::newRow("unknown type") << u"TalvorSomethingV1"_s << descriptorName << std::optional<QByteArray>() << descriptor
                                      << invalid;
        // The incoming descriptor is valid; the refusal is due to the extra key x in the stored
        // bytes. These still parse as JSON, so the verdict is InvalidRecord, whereas stored text
        // that is not JSON gives a JsonDecodeError in decoderErrorsPassThrough.
        QTest::newRow("stored payload not canonical") << u"TalvorSourceDescriptorV1"_s << descriptorName
                                                      << std::optional(descriptor.chopped(1) + ",\"x\":1}") << descriptor
                                                      << invalid;
    }
    void reconcilesWithTheStoredRecord()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(std::optional<QByteArray>, stored);
        QFETCH(QByteArray, incoming);
        QFETCH(std::optional<Invalid>, failure);
        const auto accepted = accept(type, name, stored, incoming);
        // Success must go with an empty failure. The next check cannot show this alone, since
        // invalidOf gives nullopt for a decode error too, which would look like the expected
        // success.
        QVERIFY2(bool(accepted) != failure.has_value(), accepted ? accepted->constData() : "refused");
        QCOMPARE(invalidOf(accepted), failure);
    }

    void aRevocationStaysWhicheverSideHasIt()
    {
        const QByteArray live = canonical(restoreRedirect());
        const QByteArray revoked = canonical(changed(restoreRedirect(), [](DocumentRestoreRedirect &r) { r.revoked = true; }));
        // The two sides swap places between the first two calls and the result is the same. The
        // third call shows that two live copies stay live.
        QCOMPARE(*accept(u"TalvorDocumentRestoreRedirectV1", redirectName, live, revoked), revoked);
        QCOMPARE(*accept(u"TalvorDocumentRestoreRedirectV1", redirectName, revoked, live), revoked);
        QCOMPARE(*accept(u"TalvorDocumentRestoreRedirectV1", redirectName, live, live), live);
    }

    void listOrdersGrowByRevisions()
    {
        const QStringList lists{u"calendar-A"_s};
        // Revision 2 is listed before revision 1, and with nothing stored the payload comes back
        // byte for byte.
        const QByteArray unsorted = canonical(listOrder({orderRevision(2, {1}, lists), orderRevision(1, {}, lists)}));
        const QString name = u"listOrder-reminderLists"_s;
        QCOMPARE(*accept(u"TalvorListOrderV1", name, std::nullopt, unsorted), unsorted);

        const QByteArray stored = canonical(listOrder({orderRevision(1, {}, lists), orderRevision(3, {1}, lists)}));
        const auto merged = accept(u"TalvorListOrderV1", name, stored, unsorted);
        QVERIFY(merged);
        // Stored 1 and 3 plus incoming 2 and 1 make three, since revision 1 counts once. Revision
        // 2 at index 1 shows that the lists are not just joined: appended to the stored ones it
        // would be at index 2.
        QCOMPARE(decodedRecord<ListOrder>(*merged).revisions.size(), 3);
        QCOMPARE(decodedRecord<ListOrder>(*merged).revisions[1].id, uuid(2));

        // Revision 1 names 2 and revision 2 names 1, so neither can come first. This has its own
        // verdict, RevisionCycle, apart from InvalidRecord.
        const auto cycle = accept(u"TalvorListOrderV1", name, std::nullopt,
                                  canonical(listOrder({orderRevision(1, {2}, lists), orderRevision(2, {1}, lists)})));
        QCOMPARE(invalidOf(cycle), Invalid::RevisionCycle);
    }

    void decoderErrorsPassThrough()
    {
        const auto missing = accept(u"TalvorSourceDescriptorV1", u"sourceDescriptor-"_s + uuid(1), std::nullopt, "{\"schemaVersion\":1}");
        QVERIFY(!missing);
        // The pointer leads into missing, so that result has to stay in a named variable while
        // error is used.
        const auto *error = std::get_if<JsonDecodeError>(&missing.error().cause);
        QVERIFY(error);
        QCOMPARE(error->kind, JsonDecodeError::Kind::KeyNotFound);

        // The incoming payload is valid and the stored one is not, which shows that stored bytes
        // are decoded too and that their error is passed on in the same way.
        const auto storedGarbage = accept(u"TalvorSourceDescriptorV1", u"sourceDescriptor-"_s + uuid(1), QByteArray("not json"),
                                          canonical(sourceDescriptor()));
        QVERIFY(!storedGarbage && std::holds_alternative<JsonDecodeError>(storedGarbage.error().cause));
    }
};

TALVOR_TEST_MAIN(ExtensionRecordAcceptanceTest)
#include "tst_extensionrecordacceptance.moc"
