/*
 * Checks how a change of schedule rows becomes planning revisions to be journalled, and how that
 * record is stored and read back. The build tests compare the rows before and after a change and
 * expect one new revision per changed row, placed on top of the revisions already observed for it.
 * Further tests cover the parts this rests on: the time zone name, the conversion of starts to
 * milliseconds and the derived identifiers. The last two read stored bytes strictly and collect
 * the observed histories from a planning state and its projection. Input that cannot be recorded
 * must end in an UnsupportedRecord error.
 */
#include "core/UuidText.h"
#include "planning/bridge/LocalPlanningScheduleContext.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/records/RevisionGraph.h"
#include "tests/planning/store/PlanningStateFixtures.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTimeZone>

#include <limits>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

using Row = ScheduleStore::SyncRecord;
using Revision = PlanningSlotV2::Revision;
using Histories = LocalPlanningScheduleContext::Histories;

// In milliseconds this is 1700000000000, the number the expected revisions below carry.
const Date start = Date::fromUnixSeconds(1700000000);

Row row(const QString &externalID, std::optional<Date> plannedStart, double duration, bool isOnCalendar)
{
    return Row {externalID, plannedStart, duration, isOnCalendar};
}

} // namespace

// The types become columns of test tables, which Qt passes as QVariant. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<Row>)
Q_DECLARE_METATYPE(Histories)

class LocalPlanningScheduleContextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The three expected columns describe the one revision that is added: its start, its duration
    // and its parents. An empty start means that the row is no longer placed in the calendar.
    void eachChangedRowGetsOneRevision_data()
    {
        QTest::addColumn<QList<Row>>("before");
        QTest::addColumn<QList<Row>>("after");
        QTest::addColumn<Histories>("observed");
        QTest::addColumn<std::optional<qint64>>("startMilliseconds");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QStringList>("parents");

        const QList<Row> placed {row(u"E1"_s, start, 1800, true)};
        QTest::newRow("placed, no history")
            << QList<Row>() << placed << Histories() << std::optional<qint64>(1700000000000) << 1800.0 << QStringList();
        // The row keeps its start but is off the calendar, so the revision has no start. The
        // duration is the new one, 2700, not the 1800 from before.
        QTest::newRow("taken off the calendar") << placed << QList<Row> {row(u"E1"_s, start, 2700, false)}
                                                << Histories() << std::optional<qint64>() << 2700.0 << QStringList();
        // With no row left afterwards, the duration can only come from the row before: 1800.
        QTest::newRow("row removed") << placed << QList<Row>() << Histories() << std::optional<qint64>() << 1800.0
                                     << QStringList();
        // Revision 2 names 1 as its parent, so 1 is no head any more and the new revision gets 2
        // as its only parent.
        QTest::newRow("on top of the only head")
            << QList<Row>() << placed << Histories {{u"E1"_s, {revisionV2(1), revisionV2(2, {1})}}}
            << std::optional<qint64>(1700000000000) << 1800.0 << uuids({2});
        // Revisions 2 and 3 both follow 1 and nothing follows them, so both are heads. They are
        // given in the order 3, 2 and expected as parents in the order 2, 3, so the parents are
        // sorted.
        QTest::newRow("on top of two heads")
            << QList<Row>() << placed << Histories {{u"E1"_s, {revisionV2(1), revisionV2(3, {1}), revisionV2(2, {1})}}}
            << std::optional<qint64>(1700000000000) << 1800.0 << uuids({2, 3});
    }

    void eachChangedRowGetsOneRevision()
    {
        QFETCH(QList<Row>, before);
        QFETCH(QList<Row>, after);
        QFETCH(Histories, observed);
        QFETCH(std::optional<qint64>, startMilliseconds);
        QFETCH(double, duration);
        QFETCH(QStringList, parents);

        const LocalPlanningScheduleContext context = LocalPlanningScheduleContext::build(before, after, observed).value();
        QCOMPARE(context.version, 1);
        // One changed row must give one key, whether the row appeared, changed or went away.
        QCOMPARE(context.edits.keys(), QStringList {u"E1"_s});
        const QList<Revision> history = context.edits.value(u"E1"_s);
        QCOMPARE(history.size(), observed.value(u"E1"_s).size() + 1);
        // The new identifier may sort anywhere among the observed ones, so the added revision is
        // looked up below and not taken from the end.
        QCOMPARE(history, sortedById(history));
        // The added revision is the one that the observed history does not contain. This also
        // relies on the size check above, which leaves room for just one.
        const auto added = std::find_if(history.cbegin(), history.cend(), [&](const Revision &revision) {
            return !observed.value(u"E1"_s).contains(revision);
        });
        QVERIFY(added != history.cend());
        QVERIFY(isUuidText(added->id) && added->id == added->id.toUpper());
        QCOMPARE(added->startMilliseconds, startMilliseconds);
        QCOMPARE(added->durationSeconds, duration);
        QCOMPARE(added->parents, parents);
        // This holds where the system zone has a name; the next test covers zones that have none.
        QCOMPARE(added->timeZone, QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    }

    // The zone a revision names is the system's, where the system names one; a zone given as
    // a rule (a TZ value such as "CET-1CEST,M3.5.0,M10.5.0/3", which the C library takes) names
    // none, and the change is still journalled, under UTC: its start is absolute anyway.
    void theSystemZoneIsNamedWhereItHasAName_data()
    {
        // The value is put into the TZ variable of the process, from which the system zone is
        // taken.
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QString>("timeZone");
        QTest::newRow("a zone") << QByteArray("Asia/Tokyo") << u"Asia/Tokyo"_s;
        QTest::newRow("a rule") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << u"UTC"_s;
        // A POSIX value with a quoted name: the zone is called +03 and lies three hours east of
        // UTC, since POSIX counts offsets westward. It is no name from the zone database.
        QTest::newRow("a fixed offset") << QByteArray("<+03>-3") << u"UTC"_s;
    }

    void theSystemZoneIsNamedWhereItHasAName()
    {
        QFETCH(QByteArray, tz);
        QFETCH(QString, timeZone);
        const QByteArray given = qgetenv("TZ");
        // A failed check returns from the function at once, so the old value is put back by a
        // guard and not by a last line. The guard refers to given, which must therefore be
        // declared before it.
        const auto restore = qScopeGuard([&given] { qputenv("TZ", given); });
        qputenv("TZ", tz);
        const auto context =
            LocalPlanningScheduleContext::build({}, {row(u"E1"_s, start, 1800, true)}, Histories());
        // The message asks for error() only when there is one, since a context that was built has
        // no error to describe.
        QVERIFY2(context, context ? "" : qPrintable(context.error().description()));
        QCOMPARE(context->edits.value(u"E1"_s).first().timeZone, timeZone);
    }

    // Rows that are equal on both sides give no edits, even one without a start. An identifier
    // that occurs twice on either side is refused, because its row before or after the change
    // would be ambiguous.
    void unchangedAndRepeatedRows()
    {
        const QList<Row> rows {row(u"E1"_s, start, 1800, true), row(u"E2"_s, std::nullopt, 0, false)};
        QCOMPARE(LocalPlanningScheduleContext::build(rows, rows, {}).value().edits, Histories());
        // Both rows are E1 but differ in duration, 1800 against 900, so neither could be picked as
        // the right one.
        const QList<Row> repeated {row(u"E1"_s, start, 1800, true), row(u"E1"_s, start, 900, true)};
        QVERIFY(LocalPlanningScheduleContext::build(repeated, rows, {}).error().is(PlanningError::UnsupportedRecord));
        QVERIFY(LocalPlanningScheduleContext::build(rows, repeated, {}).error().is(PlanningError::UnsupportedRecord));
        // A start the planning records cannot carry stops the change before it is journalled.
        const QList<Row> farAway {row(u"E1"_s, Date::fromUnixSeconds(1e12), 1800, true)};
        // 10^12 seconds are 10^15 milliseconds, which a qint64 could hold, so the limit is
        // narrower than the integer type.
        QVERIFY(LocalPlanningScheduleContext::build({}, farAway, {}).error().is(PlanningError::UnsupportedRecord));
    }

    // A missing date is valid and stays missing, while a date that cannot be carried is an error.
    // The two must not be mixed up, hence the separate "valid" column.
    void epochMilliseconds_data()
    {
        QTest::addColumn<std::optional<Date>>("date");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<std::optional<qint64>>("milliseconds");
        QTest::newRow("none") << std::optional<Date>() << true << std::optional<qint64>();
        // 0.9 ms gives 0 where rounding would give 1, so the fraction is cut off.
        QTest::newRow("0.9 ms after 1970")
            << std::optional(Date::fromUnixSeconds(0.0009)) << true << std::optional<qint64>(0);
        // Cutting goes towards zero on this side of 1970 too: -0.5 ms gives 0, where rounding down
        // would give -1.
        QTest::newRow("0.5 ms before 1970")
            << std::optional(Date::fromUnixSeconds(-0.0005)) << true << std::optional<qint64>(0);
        QTest::newRow("before 1970") << std::optional(Date::fromUnixSeconds(-1.5)) << true
                                     << std::optional<qint64>(-1500);
        QTest::newRow("an ordinary start") << std::optional(start) << true << std::optional<qint64>(1700000000000);
        QTest::newRow("10^12 seconds") << std::optional(Date::fromUnixSeconds(1e12)) << false
                                       << std::optional<qint64>();
        // NaN fails every ordinary comparison, so a range check has to be written so that it does
        // not let it through.
        QTest::newRow("not a number") << std::optional(Date(std::numeric_limits<double>::quiet_NaN())) << false
                                      << std::optional<qint64>();
    }

    void epochMilliseconds()
    {
        QFETCH(std::optional<Date>, date);
        QFETCH(bool, valid);
        QFETCH(std::optional<qint64>, milliseconds);
        // The function needs its namespace here, because this test method has the same name and
        // would hide it.
        const Result<std::optional<qint64>, PlanningStoreError> converted = talvor::epochMilliseconds(date);
        QCOMPARE(converted.hasValue(), valid);
        if (valid)
            QCOMPARE(*converted, milliseconds);
        else
            QVERIFY(converted.error().is(PlanningError::UnsupportedRecord));
    }

    void revisionIdsDependOnlyOnOperationAndReminder()
    {
        const QString operation = uuid(1);
        // Worked out from the SHA-256 of the JSON array, "/" escaped.
        QCOMPARE(scheduleContextID(operation, u"E/1"_s).value(), u"1CAD9506-91B2-52FD-BB0C-B2F04A12DAE0"_s);
        // A text outside ASCII fixes the encoding that goes into the hash; another one would give
        // another identifier.
        QCOMPARE(scheduleContextID(u"op"_s, u"Задача"_s).value(), u"81445FB2-DF4E-5A1B-8719-B0A879DF7084"_s);
        QCOMPARE(scheduleContextID(operation, u"E1"_s).value(), scheduleContextID(operation, u"E1"_s).value());
        // The order of the two texts counts, so an operation and a reminder with swapped texts do
        // not share an identifier.
        QVERIFY(scheduleContextID(operation, u"E1"_s).value() != scheduleContextID(u"E1"_s, operation).value());
        for (const QString &reminder : {u"E1"_s, u"E2"_s, u"x"_s, QString()}) {
            // In the 8-4-4-4-12 form, position 14 opens the third group and holds the version,
            // here 5. Position 19 opens the fourth and holds the variant, which for standard UUIDs
            // is 8, 9, A or B.
            const QString id = scheduleContextID(operation, reminder).value();
            QCOMPARE(id.at(14), u'5');
            QVERIFY(QStringLiteral("89AB").contains(id.at(19)));
        }
        // A text that is no valid UTF-16 cannot be encoded: an error, not a crash.
        QVERIFY(scheduleContextID(operation, QString(QChar(0xD800))).error().is(PlanningError::UnsupportedRecord));
    }

    // encoded() writes contexts that decodeChecked() must refuse, which lets most bad cases be
    // made by encoding a bad context. Whether one is acceptable is thus decided when it is read.
    void storedContextsMustBeExactlyWhatTheyEncodeTo_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        const LocalPlanningScheduleContext context {1, {{u"E1"_s, {revisionV2(1), revisionV2(2, {1})}}}};
        const QByteArray encoded = context.encoded().value();
        QJsonObject json = QJsonDocument::fromJson(encoded).object();
        QTest::newRow("as encoded") << encoded << true;
        // QJsonObject sorts its keys and toJson() indents by default, so these bytes may differ
        // from the encoded ones. They must still be accepted: the content has to match, not the
        // layout.
        QTest::newRow("another key order") << QJsonDocument(json).toJson() << true;
        json.insert(u"extra"_s, 1);
        // The extra key is valid JSON and would be lost on encoding again, which makes the content
        // differ.
        QTest::newRow("an extra key") << QJsonDocument(json).toJson(QJsonDocument::Compact) << false;
        QTest::newRow("version 2") << LocalPlanningScheduleContext {2, context.edits}.encoded().value() << false;
        QTest::newRow("an empty key")
            << LocalPlanningScheduleContext {1, {{QString(), {revisionV2(1)}}}}.encoded().value() << false;
        Revision notUuid = revisionV2(1);
        notUuid.id = u"R1"_s;
        QTest::newRow("a revision id that is no UUID")
            << LocalPlanningScheduleContext {1, {{u"E1"_s, {notUuid}}}}.encoded().value() << false;
        Revision unknownZone = revisionV2(1);
        unknownZone.timeZone = u"Mars/Olympus"_s;
        QTest::newRow("an unknown time zone")
            << LocalPlanningScheduleContext {1, {{u"E1"_s, {unknownZone}}}}.encoded().value() << false;
        QTest::newRow("not JSON") << QByteArray("{") << false;
    }

    void storedContextsMustBeExactlyWhatTheyEncodeTo()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        const Result<LocalPlanningScheduleContext, PlanningStoreError> decoded =
            LocalPlanningScheduleContext::decodeChecked(bytes);
        QCOMPARE(decoded.hasValue(), valid);
        // Both valid cases hold the same context, so one expected history serves them.
        if (valid)
            QCOMPARE(decoded->edits.value(u"E1"_s), (QList<Revision> {revisionV2(1), revisionV2(2, {1})}));
    }

    void observedHistoriesFollowTheBoundReminders()
    {
        PlanningStoreState state;
        put(state, object(u"reminder-A"_s, u"reminder"_s), PlanningRecordTypes::object);
        put(state, object(u"reminder-B"_s, u"reminder"_s), PlanningRecordTypes::object);
        // The alias joins A and B into one object, so the blocks of both belong together although
        // only B is resolved to a reminder below.
        put(state, edge(1, u"sameObject"_s, u"reminder-A"_s, u"reminder-B"_s), PlanningRecordTypes::identityAlias);
        put(state, slotV2({revisionV2(1)}, u"reminder-A"_s), PlanningRecordTypes::timeBlockV2);
        put(state, slotV2({revisionV2(1), revisionV2(2, {1})}, u"reminder-B"_s), PlanningRecordTypes::timeBlockV2);
        // C has a block but no resolved candidate yet, so its revision 3 must not appear in the
        // first result.
        put(state, object(u"reminder-C"_s, u"reminder"_s), PlanningRecordTypes::object);
        put(state, slotV2({revisionV2(3)}, u"reminder-C"_s), PlanningRecordTypes::timeBlockV2);
        PlanningProjection projection;
        projection.resolvedCandidates.insert(u"reminder-B"_s, candidate(PreviewObjectKind::Task, u"E1"_s));
        // An event candidate gives no history; only the task has one.
        projection.resolvedCandidates.insert(u"event-X"_s, candidate(PreviewObjectKind::Event, u"E3"_s));

        const Histories histories = LocalPlanningScheduleContext::observedHistories(state, projection).value();
        // Revision 1 is in the blocks of both A and B and comes out once.
        QCOMPARE(histories, (Histories {{u"E1"_s, {revisionV2(1), revisionV2(2, {1})}}}));

        // Two references of one reminder: the revisions of both blocks, one per id, by id.
        put(state, object(u"reminder-D"_s, u"reminder"_s), PlanningRecordTypes::object);
        // The block lists its revisions as 3, 2, 1, so the order 1, 2, 3 expected below has to
        // come from sorting.
        put(state, slotV2({revisionV2(3), revisionV2(2, {1}), revisionV2(1)}, u"reminder-D"_s),
            PlanningRecordTypes::timeBlockV2);
        projection.resolvedCandidates.insert(u"reminder-D"_s, candidate(PreviewObjectKind::Task, u"E1"_s));
        projection.resolvedCandidates.insert(u"reminder-C"_s, candidate(PreviewObjectKind::Task, u"E0"_s));
        QCOMPARE(LocalPlanningScheduleContext::observedHistories(state, projection).value(),
                 (Histories {{u"E0"_s, {revisionV2(3)}}, {u"E1"_s, {revisionV2(1), revisionV2(2, {1}), revisionV2(3)}}}));
        // D is taken out again, so the conflict below can only come from C and the pair A and B.
        projection.resolvedCandidates.remove(u"reminder-D"_s);

        // Two references of one reminder whose blocks give one revision id two contents.
        put(state, slotV2({revisionV2(1, {}, 1700000000000, 900)}, u"reminder-C"_s), PlanningRecordTypes::timeBlockV2);
        // C now stands for E1 as well. Its revision 1 lasts 900 seconds, unlike revision 1 in the
        // blocks of A and B, and picking either content would lose the other.
        projection.resolvedCandidates.insert(u"reminder-C"_s, candidate(PreviewObjectKind::Task, u"E1"_s));
        QVERIFY(LocalPlanningScheduleContext::observedHistories(state, projection)
                    .error()
                    .is(PlanningError::UnsupportedRecord));
    }
};

TALVOR_TEST_MAIN(LocalPlanningScheduleContextTest)
#include "tst_localplanningschedulecontext.moc"
