/*
 * Checks the single steps of a planning pass on inputs made by hand: links built from stored link
 * records, schedule rows built from slots, the order of lists and candidates, candidates from
 * event receipts, contact normalization, failure texts and the timer. The link tests write records
 * as canonical JSON into a PlanningStoreState and hand it to linksFromRecords, together with a
 * projection that maps reference ids to local objects. Table-driven tests take their rows from the
 * slot of the same name ending in _data, which Qt Test runs first. The test class has no fields,
 * so no test depends on what another left behind.
 */
#include "app/planning/LinksFromRecords.h"
#include "app/planning/LocalObjectCandidates.h"
#include "app/planning/PlanningPassSteps.h"
#include "app/planning/PlanningPassTimer.h"
#include "app/planning/PlanningSyncStatusText.h"
#include "planning/records/CanonicalPlanningCodec.h"
#include "planning/records/LinkRecord.h"
#include "planning/records/PlanningRecordTypes.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

PlanningCandidate titledCandidate(PreviewObjectKind kind, const QString &key)
{
    // Filled by position: only kind and key vary, the rest is the same for each candidate, so
    // tests that need another title or calendar set it afterwards.
    return {{kind, key}, u"Title"_s,   std::nullopt, std::nullopt, u"other"_s,
            u"single"_s, std::nullopt, std::nullopt, std::nullopt};
}

// Ends are local keys here, not reference ids. The date is fixed, so an expected link that comes
// from a record must have its createdAt set to the record's time.
ObjectLink link(const QString &id, LinkObjectType sourceType, const QString &source, LinkObjectType targetType,
                const QString &target, QMap<QString, QString> metadata = {})
{
    return {id, sourceType, source, targetType, target, Date(700'000'000), std::move(metadata)};
}

// Ends are reference ids that the projection still has to resolve. `created` is in milliseconds,
// while the links' dates are compared in seconds.
LinkRecord record(const QString &id, const QString &source, const QString &target, bool deleted = false,
                  qint64 created = 1'700'000'000'000)
{
    return {1, id, source, target, u"related"_s, created, deleted};
}

void store(PlanningStoreState &state, const LinkRecord &link)
{
    // The key is derived from the id, so L1 is stored as "link-L1".
    state.upsertRecord(u"link-"_s + link.id, PlanningRecordTypes::link, canonicalPlanningJson(link.toJson()).value());
}

// Reference ids "reminder-A", "note-N", "contact-C", "recording-R", "event-E" bound to their
// local objects; "reminder-B" is an alias of "reminder-A".
PlanningProjection projection()
{
    PlanningProjection projection;
    // The ids "note-unknown", "reminder-gone" and "note-gone" used by the rows below have no entry
    // here, which is what makes them unresolved. The event's key has to be repeated with its
    // prefix in the links expected.
    projection.resolvedCandidates = {
        {u"reminder-A"_s, titledCandidate(PreviewObjectKind::Task, u"EXT-A"_s)},
        {u"reminder-B"_s, titledCandidate(PreviewObjectKind::Task, u"EXT-A"_s)},
        {u"note-N"_s, titledCandidate(PreviewObjectKind::Note, u"N"_s)},
        {u"contact-C"_s, titledCandidate(PreviewObjectKind::Person, u"C"_s)},
        {u"recording-R"_s, titledCandidate(PreviewObjectKind::Recording, u"R"_s)},
        {u"event-E"_s, titledCandidate(PreviewObjectKind::Event, u"tvevent1:E"_s)},
    };
    return projection;
}

QStringList ids(const QList<ObjectLink> &links)
{
    QStringList result;
    for (const ObjectLink &link : links)
        result.append(link.id);
    return result;
}

} // namespace

class TestPlanningPassSteps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linksFollowTheRecords_data()
    {
        QTest::addColumn<QList<ObjectLink>>("current");
        QTest::addColumn<QList<LinkRecord>>("records");
        QTest::addColumn<QList<ObjectLink>>("expected");

        const ObjectLink noteLink = link(u"L1"_s, LinkObjectType::Reminder, u"EXT-A"_s, LinkObjectType::Note, u"N"_s,
                                         {{u"title"_s, u"Minutes"_s}});
        const ObjectLink other = link(u"L0"_s, LinkObjectType::Reminder, u"X"_s, LinkObjectType::Contact, u"Y"_s);
        // Given as L1, L0 and expected as L0, L1: the result is put in order even when no record
        // touches a link.
        QTest::newRow("no records: sorted, unchanged")
            << QList<ObjectLink> {noteLink, other} << QList<LinkRecord> {} << QList<ObjectLink> {other, noteLink};
        // The deletion goes by the id L1 alone. Neither end of the record is in the projection,
        // and the link must go all the same.
        QTest::newRow("a deleted record removes its link, resolved or not")
            << QList<ObjectLink> {noteLink, other}
            << QList<LinkRecord> {record(u"L1"_s, u"reminder-gone"_s, u"note-gone"_s, true)}
            << QList<ObjectLink> {other};
        // "recording-R" does resolve, but to a kind that gives no link. L1 therefore keeps its old
        // ends, EXT-A and N, and its old date: the record neither updates nor removes it.
        QTest::newRow("a recording end adds nothing and keeps the link")
            << QList<ObjectLink> {noteLink} << QList<LinkRecord> {record(u"L1"_s, u"reminder-A"_s, u"recording-R"_s)}
            << QList<ObjectLink> {noteLink};
        QTest::newRow("an unresolved end adds nothing")
            << QList<ObjectLink> {} << QList<LinkRecord> {record(u"L2"_s, u"reminder-A"_s, u"note-unknown"_s)}
            << QList<ObjectLink> {};
        // The two reference ids differ, so the record itself is valid. Both resolve to the
        // reminder EXT-A, so the ends have to be compared after resolving, not before.
        QTest::newRow("two aliases of one object are no link")
            << QList<ObjectLink> {} << QList<LinkRecord> {record(u"L2"_s, u"reminder-A"_s, u"reminder-B"_s)}
            << QList<ObjectLink> {};
        ObjectLink replaced = link(u"L1"_s, LinkObjectType::Contact, u"C"_s, LinkObjectType::Event, u"tvevent1:E"_s,
                                   {{u"title"_s, u"Minutes"_s}});
        // The record's 1500 ms are 1.5 s: the half second must survive the conversion. The title
        // in the metadata comes from the old link, as a record has no place for it.
        replaced.createdAt = Date::fromUnixSeconds(1.5);
        QTest::newRow("a live record replaces ends and date, keeps metadata")
            << QList<ObjectLink> {noteLink}
            << QList<LinkRecord> {record(u"L1"_s, u"contact-C"_s, u"event-E"_s, false, 1500)}
            << QList<ObjectLink> {replaced};
        ObjectLink added = link(u"L3"_s, LinkObjectType::Reminder, u"EXT-A"_s, LinkObjectType::Note, u"N"_s);
        // The record's default of 1'700'000'000'000 ms, in seconds. Its source is the alias
        // "reminder-B", yet the link expected names the local key EXT-A.
        added.createdAt = Date::fromUnixSeconds(1'700'000'000);
        QTest::newRow("a live record adds a link without metadata")
            << QList<ObjectLink> {} << QList<LinkRecord> {record(u"L3"_s, u"reminder-B"_s, u"note-N"_s)}
            << QList<ObjectLink> {added};
        // Two links hold the id L1, so a record for L1 does not tell which one it means. Even a
        // deletion leaves both, in the order given, unlike the row with a single L1 above.
        const ObjectLink twin = link(u"L1"_s, LinkObjectType::Reminder, u"Z"_s, LinkObjectType::Note, u"W"_s);
        QTest::newRow("links sharing an id stay as they are")
            << QList<ObjectLink> {noteLink, twin}
            << QList<LinkRecord> {record(u"L1"_s, u"contact-C"_s, u"event-E"_s, true)}
            << QList<ObjectLink> {noteLink, twin};
    }

    void linksFollowTheRecords()
    {
        QFETCH(QList<ObjectLink>, current);
        QFETCH(QList<LinkRecord>, records);
        QFETCH(QList<ObjectLink>, expected);
        PlanningStoreState state;
        for (const LinkRecord &link : std::as_const(records))
            store(state, link);
        // T1 is a transcript note id; no record concerns it, and it must come back as given.
        const Result<LinksData, PlanningStoreError> result = linksFromRecords(current, {u"T1"_s}, state, projection());
        // The result is dereferenced below; on an error QVERIFY leaves the test before that
        // happens.
        QVERIFY(result);
        QCOMPARE(result->version, 1);
        // A wrong set or order of links fails here on plain ids, before the links are compared
        // field by field.
        QCOMPARE(ids(result->links), ids(expected));
        QCOMPARE(result->links, expected);
        QCOMPARE(result->transcriptNoteIDs, QStringList {u"T1"_s});
    }

    // Each row breaks one rule of a link record and keeps the rest valid, so the error can only
    // come from that rule.
    void aBrokenLinkRecordFailsTheWhole_data()
    {
        QTest::addColumn<LinkRecord>("broken");
        QTest::addColumn<bool>("schemaCase");

        LinkRecord longRelation = record(u"L9"_s, u"reminder-A"_s, u"note-N"_s);
        longRelation.relation = QString(129, u'r');
        QTest::newRow("relation of 129 characters") << longRelation << false;
        QTest::newRow("id outside the alphabet") << record(u"L.9"_s, u"reminder-A"_s, u"note-N"_s) << false;
        // Equal reference ids make the record invalid and fail the whole step, while two different
        // ids of one object, as in the alias row above, only give no link.
        QTest::newRow("equal ends") << record(u"L9"_s, u"note-N"_s, u"note-N"_s) << false;
        QTest::newRow("negative time") << record(u"L9"_s, u"reminder-A"_s, u"note-N"_s, false, -1) << false;
        LinkRecord version = record(u"L9"_s, u"reminder-A"_s, u"note-N"_s);
        version.schemaVersion = 2;
        // The flag picks the error expected: an unsupported version is told apart from a bad
        // field.
        QTest::newRow("schema version 2") << version << true;
    }

    void aBrokenLinkRecordFailsTheWhole()
    {
        QFETCH(LinkRecord, broken);
        QFETCH(bool, schemaCase);
        PlanningStoreState state;
        // A valid record stands beside the broken one: the step must fail as a whole, not skip the
        // broken record and return L1.
        store(state, record(u"L1"_s, u"reminder-A"_s, u"note-N"_s));
        // Put into the map directly and not through store(), so that upsertRecord has no say in
        // whether the broken record gets in.
        state.records.insert(u"link-"_s + broken.id,
                             {u"link-"_s + broken.id, PlanningRecordTypes::link.toString(),
                              canonicalPlanningJson(broken.toJson()).value(), 1, true, std::nullopt});
        const Result<LinksData, PlanningStoreError> result = linksFromRecords({}, {}, state, projection());
        QVERIFY(!result);
        QCOMPARE(result.error(),
                 PlanningStoreError {schemaCase ? LinkRecord::Invalid::UnsupportedSchemaVersion
                                                : LinkRecord::Invalid::InvalidField});
    }

    void slotsBecomeScheduleRows()
    {
        PlanningProjection projection;
        PlanningSlotV2::Revision placed;
        placed.startMilliseconds = 1'700'000'000'000;
        placed.durationSeconds = 1800;
        PlanningSlotV2::Revision unplaced;
        unplaced.durationSeconds = 900;
        // The rows expected carry the key without its "task:" prefix. A revision with a start
        // gives a row with that date and true; one without gives no date and false, but keeps its
        // duration.
        projection.slotRevisions = {{u"task:EXT-1"_s, placed}, {u"task:EXT-2"_s, unplaced}};
        QList<ScheduleStore::SyncRecord> rows = syncRecordsFromSlots(projection);
        // The order of the rows is not part of what is checked, so they are sorted by external id
        // before the comparison.
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.externalID < b.externalID; });
        // 1'700'000'000 seconds after the Unix epoch, written as a calendar date. It has to be
        // UTC: in local time the expected value would change with the machine's zone.
        const Date start = Date::fromDateTime(QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC));
        QCOMPARE(rows,
                 (QList<ScheduleStore::SyncRecord> {{u"EXT-1"_s, start, 1800, true},
                                                    {u"EXT-2"_s, std::nullopt, 900, false}}));
    }

    void listOrderKeepsLocalListsThePlanningOrderOmits()
    {
        // The first list gives the order, b then a. The second also has c, which the first omits,
        // so c follows at the end although it stood between the two.
        QCOMPARE(mergedListOrder({u"b"_s, u"a"_s}, {u"a"_s, u"c"_s, u"b"_s}), (QStringList {u"b"_s, u"a"_s, u"c"_s}));
        // With no planning order at all, the local lists remain.
        QCOMPARE(mergedListOrder({}, {u"a"_s}), QStringList {u"a"_s});
    }

    // Sorted again after any change, the candidates come in their own order, not in the one
    // kept of those before.
    void candidatesAreSortedByTitleStably()
    {
        const auto titled = [](const QString &key, const QString &title) {
            PlanningCandidate candidate = titledCandidate(PreviewObjectKind::Task, key);
            candidate.title = title;
            return candidate;
        };
        const QList<PlanningCandidate> given {titled(u"1"_s, u"b"_s), titled(u"2"_s, u"a"_s), titled(u"3"_s, u"b"_s),
                                              titled(u"4"_s, u"B"_s)};
        const auto keys = [](const QList<PlanningCandidate> &candidates) {
            QStringList keys;
            for (const PlanningCandidate &candidate : candidates)
                keys.append(candidate.reference.key);
            return keys;
        };
        // Titles are compared by code unit, so the capital "B" of 4 comes before the "a" of 2. 1
        // and 3 share the title "b" and stay in the order given.
        QCOMPARE(keys(candidatesByTitle(given)), (QStringList {u"4"_s, u"2"_s, u"1"_s, u"3"_s}));
        // The same input again: whatever is kept from the first call must not change the answer.
        QCOMPARE(keys(candidatesByTitle(given)), (QStringList {u"4"_s, u"2"_s, u"1"_s, u"3"_s}));
        QList<PlanningCandidate> retitled = given;
        // Candidate 2 moves from "a" to "c" and so from second place to last; the order found for
        // the earlier titles no longer fits.
        retitled[1].title = u"c"_s;
        QCOMPARE(keys(candidatesByTitle(retitled)), (QStringList {u"4"_s, u"1"_s, u"3"_s, u"2"_s}));
        QList<PlanningCandidate> otherwiseChanged = retitled;
        // The titles, and so the order, stay the same here. Key 1 is at index 1 of the result and
        // must carry the new calendar, so returning the candidates of the earlier call would fail.
        otherwiseChanged[0].calendarID = u"list-2"_s;
        QCOMPARE(candidatesByTitle(otherwiseChanged).at(1).calendarID, std::optional(u"list-2"_s));
    }

    void receiptsOfEditedEventsBecomeCandidates()
    {
        const EventLinkIdentity old {u"cal"_s, u"EXT-E"_s, u"single"_s};
        const EventLinkIdentity known {u"cal"_s, u"EXT-K"_s, u"single"_s};
        const auto receipt = [](const EventLinkIdentity &before) {
            // Each receipt gets an id of its own, so the two made for `old` differ as receipts and
            // can only be recognized as duplicates by their event identity.
            return EventIdentityJournal::Receipt {QUuid::createUuid(),
                                                  {before, u"caldav"_s, u"Old"_s},
                                                  EventIdentityJournal::Endpoint {before, u"local"_s, std::nullopt}};
        };
        const QList<PlanningCandidate> local {titledCandidate(PreviewObjectKind::Event, known.encoded())};
        const QList<PlanningCandidate> candidates =
            receiptCandidates({receipt(old), receipt(known), receipt(old)}, local);
        // Three receipts leave one candidate: `known` is already among the local ones, and the
        // second `old` repeats the first.
        QCOMPARE(candidates.size(), 1);
        // The source is "caldav", from the receipt's first endpoint and not the "local" of its
        // second, and the title stays empty.
        QCOMPARE(candidates.first(),
                 (PlanningCandidate {{PreviewObjectKind::Event, old.encoded()},
                                     QString(),
                                     u"cal"_s,
                                     u"EXT-E"_s,
                                     u"caldav"_s,
                                     u"single"_s,
                                     std::nullopt,
                                     std::nullopt,
                                     std::nullopt}));
    }

    void contactAddresses_data()
    {
        QTest::addColumn<QStringList>("emails");
        QTest::addColumn<std::optional<QString>>("email");
        // The first address counts, with the space before it and the line break after it removed.
        QTest::newRow("trimmed, lower case")
            << QStringList {u" Ann@Example.ORG\n"_s, u"b@x.org"_s} << std::optional(u"ann@example.org"_s);
        QTest::newRow("no @") << QStringList {u"ann.example.org"_s} << std::optional<QString>();
        // "@x.o" has 4 characters, so 250 letters make 254 in all, the longest address accepted;
        // 251 make 255, which the row below refuses.
        QTest::newRow("254 characters") << QStringList {QString(250, u'a') + u"@x.o"_s}
                                        << std::optional(QString(250, u'a') + u"@x.o"_s);
        QTest::newRow("255 characters") << QStringList {QString(251, u'a') + u"@x.o"_s} << std::optional<QString>();
        QTest::newRow("none") << QStringList {} << std::optional<QString>();
    }

    void contactAddresses()
    {
        QFETCH(QStringList, emails);
        QFETCH(std::optional<QString>, email);
        QCOMPARE(normalizedContactEmail(emails), email);
    }

    void contactPhones_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<std::optional<QString>>("phone");
        // Spaces, parentheses, hyphens and dots are dropped. Letters, as in the next row, are not
        // dropped but make the number unusable.
        QTest::newRow("international with punctuation") << u"+49 (30) 123-45.67"_s << std::optional(u"+49301234567"_s);
        QTest::newRow("an extension in letters") << u"+49 30 1234 ext 5"_s << std::optional<QString>();
        QTest::newRow("no plus") << u"030 1234567"_s << std::optional<QString>();
        // The four rows from here mark both limits: 7 and 15 digits after the plus are accepted, 6
        // and 16 are not.
        QTest::newRow("plus and 7 digits") << u"+1234567"_s << std::optional(u"+1234567"_s);
        QTest::newRow("plus and 6 digits") << u"+123456"_s << std::optional<QString>();
        QTest::newRow("plus and 15 digits") << u"+123456789012345"_s << std::optional(u"+123456789012345"_s);
        QTest::newRow("plus and 16 digits") << u"+1234567890123456"_s << std::optional<QString>();
        QTest::newRow("a second plus") << u"+49+301234567"_s << std::optional<QString>();
    }

    void contactPhones()
    {
        QFETCH(QString, written);
        QFETCH(std::optional<QString>, phone);
        // The second number is valid by the rules above. Where the first is refused the result is
        // still empty, so there is no falling back to a later number.
        QCOMPARE(normalizedContactPhone({written, u"+1999999999"_s}), phone);
    }

    void failureTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QString unavailable =
            u"The cloud is unavailable. Changes are saved on this computer; sync will retry later."_s;
        // These codes share one text. addRow formats the code into the row's name, so a failure
        // tells which of them it was.
        for (const int code : {3, 4, 6, 7, 23})
            QTest::addRow("code %d", code) << code << unavailable;
        QTest::newRow("signed out") << 9
                                    << u"Not signed in to a sync server: set one up in Settings > Sync Server. "
                                       u"Notes are kept on this computer."_s;
        QTest::newRow("newer version") << 14 << u"A newer version is in the cloud. Changes are saved; sync will retry."_s;
        QTest::newRow("storage full") << 25 << u"Cloud storage is full. Changes are saved on this computer."_s;
        QTest::newRow("anything else") << 28
                                       << u"Couldn't sync notes with the cloud. Changes are saved on this computer. If "
                                          u"the problem persists, contact Talvor support."_s;
    }

    void failureTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        const CloudError cloud = CloudError::make(CloudErrorCode(code));
        // The same cloud error must read the same whether it comes wrapped in a PlanningSyncError
        // or directly, as in the next line.
        QCOMPARE(planningSyncFailureText({PlanningSyncError {cloud}}), text);
        QCOMPARE(planningSyncFailureText({cloud}), text);
    }

    void failureTextsOfPlanningAndOfThisComputer()
    {
        QCOMPARE(planningSyncFailureText({PlanningSyncError {PlanningError::AccountChanged}}),
                 errorDescription(PlanningError::AccountChanged));
        const PlanningCoordinatorError local {ScheduleMutationError::persistenceFailed(u"disk full"_s)};
        const QString text = planningSyncFailureText(local);
        // A local failure gets a fixed beginning and ends with the error's own description, so the
        // cause is not lost.
        QVERIFY(text.startsWith(u"Couldn't sync schedules and links on this computer: "_s));
        QVERIFY(text.endsWith(local.description()));
        QVERIFY(!planningSyncFailureText({PlanningCoordinatorError::Kind::LinksNotWritable}).contains(u"iCloud"_s));
    }

    void requestsCoalesceAndTheLoopKeepsItsPeriod()
    {
        // Time moves only by advance(), and the callbacks are expected within fireDue(), so the
        // test never really waits.
        FakeClock clock(Date(100));
        int requests = 0;
        int loops = 0;
        PlanningPassTimer timer(
            clock, [&] { ++requests; }, [&] { ++loops; });
        // Three requests 0.2 s apart: one, 0.5 s after the third.
        timer.request();
        clock.advance(0.2);
        timer.request();
        clock.advance(0.2);
        timer.request();
        // The third request came at 0.4 s and is due at 0.9 s. This reaches 0.89 s, where nothing
        // may run; the 0.01 s below reaches it.
        clock.advance(0.49);
        timer.fireDue();
        QCOMPARE(requests, 0);
        clock.advance(0.01);
        timer.fireDue();
        // A second call at the same instant must not run the request again.
        timer.fireDue();
        QCOMPARE(requests, 1);

        timer.scheduleLoop(120);
        // 0.1 s short of the period of 120 s; the next step completes it, and calling fireDue()
        // twice there still counts one loop.
        clock.advance(119.9);
        timer.fireDue();
        QCOMPARE(loops, 0);
        clock.advance(0.1);
        timer.fireDue();
        timer.fireDue();
        QCOMPARE(loops, 1);
        // The loop has its own callback: its turn adds no request.
        QCOMPARE(requests, 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its .moc has to be included below, or its
// meta-object code would be missing at link time.
TALVOR_TEST_MAIN(TestPlanningPassSteps)
#include "tst_planningpasssteps.moc"
