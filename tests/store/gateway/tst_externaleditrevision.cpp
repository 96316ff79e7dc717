/*
 * These tests check how a remembered ExternalEditRevision is judged against the current one, and
 * which time range is searched to find the item again. Almost every case starts from the complete
 * revision made by eventRevision() and alters a field through changed(), so a failing row points
 * at that field. Comparison and equality are tested apart because they treat the start date
 * differently.
 */
#include "store/gateway/ExternalEditRevision.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;

// Test columns travel through Qt's meta-type system, which needs these types declared. The macro
// specialises a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<talvor::ExternalEditRevision>)
Q_DECLARE_METATYPE(talvor::ExternalEditRevision::Comparison)

namespace {

using Kind = ExternalEditRevision::Kind;
using Comparison = ExternalEditRevision::Comparison;

// Every optional field the tests clear is set here, so each can be taken away singly. Occurrence
// and start are the same date, so a test that has to tell them apart must change one.
ExternalEditRevision eventRevision()
{
    ExternalEditRevision revision;
    revision.kind = Kind::Event;
    revision.identifier = QStringLiteral("cal/weekly.ics");
    revision.externalIdentifier = QStringLiteral("weekly@example.com");
    revision.lastModifiedDate = Date(760000000);
    revision.digest = QString(64, QLatin1Char('a'));
    revision.occurrenceDate = Date(762000000);
    revision.calendarIdentifier = QStringLiteral("cal");
    revision.startDate = Date(762000000);
    return revision;
}

// The change is applied to a fresh copy, so no row affects another.
template <typename Change>
ExternalEditRevision changed(Change change)
{
    ExternalEditRevision revision = eventRevision();
    change(revision);
    return revision;
}

} // namespace

class ExternalEditRevisionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void compare_data();
    void compare();
    void equalityIncludesTheStart();
    void lookupInterval();
    void kindTexts();
};

void ExternalEditRevisionTest::compare_data()
{
    QTest::addColumn<std::optional<ExternalEditRevision>>("remembered");
    QTest::addColumn<std::optional<ExternalEditRevision>>("current");
    QTest::addColumn<Comparison>("expected");

    const std::optional<ExternalEditRevision> none;
    const std::optional<ExternalEditRevision> base = eventRevision();
    // With nothing remembered there is no basis for calling an item unchanged or deleted, so the
    // answer is Changed whether or not a current revision exists.
    QTest::newRow("both absent") << none << none << Comparison::Changed;
    QTest::newRow("nothing remembered") << none << base << Comparison::Changed;
    // Deleted needs a remembered revision and no current one.
    QTest::newRow("gone") << base << none << Comparison::Deleted;
    QTest::newRow("same") << base << base << Comparison::Unchanged;
    // The start is an hour later (3600 seconds), but compare() leaves it out.
    QTest::newRow("only the start moved")
        << base << std::optional(changed([](auto &r) { r.startDate = Date(762003600); })) << Comparison::Unchanged;
    // An equal digest alone is not enough: a modification date one second later already counts as
    // a change.
    QTest::newRow("same digest, newer modification")
        << base << std::optional(changed([](auto &r) { r.lastModifiedDate = Date(760000001); })) << Comparison::Changed;
    QTest::newRow("modification date lost")
        << base << std::optional(changed([](auto &r) { r.lastModifiedDate.reset(); })) << Comparison::Changed;
    // Dates absent on both sides count as equal, while the row before shows that losing one on a
    // single side is a change.
    QTest::newRow("no modification dates, same digest")
        << std::optional(changed([](auto &r) { r.lastModifiedDate.reset(); }))
        << std::optional(changed([](auto &r) { r.lastModifiedDate.reset(); })) << Comparison::Unchanged;
    QTest::newRow("other digest")
        << base << std::optional(changed([](auto &r) { r.digest = QString(64, QLatin1Char('b')); })) << Comparison::Changed;
    QTest::newRow("contact of the same identifier")
        << base << std::optional(changed([](auto &r) { r.kind = Kind::Contact; })) << Comparison::Changed;
    QTest::newRow("other identifier")
        << base << std::optional(changed([](auto &r) { r.identifier = QStringLiteral("cal/other.ics"); })) << Comparison::Changed;
    QTest::newRow("external identifier lost")
        << base << std::optional(changed([](auto &r) { r.externalIdentifier.reset(); })) << Comparison::Changed;
    // 604800 seconds later is seven days, so this is the next occurrence of a weekly event.
    QTest::newRow("other occurrence")
        << base << std::optional(changed([](auto &r) { r.occurrenceDate = Date(762604800); })) << Comparison::Changed;
    QTest::newRow("other calendar")
        << base << std::optional(changed([](auto &r) { r.calendarIdentifier = QStringLiteral("work"); })) << Comparison::Changed;
}

void ExternalEditRevisionTest::compare()
{
    QFETCH(std::optional<ExternalEditRevision>, remembered);
    QFETCH(std::optional<ExternalEditRevision>, current);
    QFETCH(Comparison, expected);
    QCOMPARE(ExternalEditRevision::compare(remembered, current), expected);
}

void ExternalEditRevisionTest::equalityIncludesTheStart()
{
    QVERIFY(eventRevision() == eventRevision());
    // The same shifted start that compare() reports as Unchanged makes two revisions unequal. Code
    // that has to ignore a moved start must use compare().
    QVERIFY(!(eventRevision() == changed([](auto &r) { r.startDate = Date(762003600); })));
    QVERIFY(!(eventRevision() == changed([](auto &r) { r.startDate.reset(); })));
}

void ExternalEditRevisionTest::lookupInterval()
{
    // The range reaches one day (86400 seconds) to either side of the start: 761913600 to
    // 762086400.
    QCOMPARE(eventRevision().lookupInterval(), (DateInterval{Date(762000000 - 86400), Date(762000000 + 86400)}));
    // Without a start the occurrence date takes its place, so 100 gives the range -86300 to 86500.
    const ExternalEditRevision withoutStart = changed([](auto &r) { r.startDate.reset(); r.occurrenceDate = Date(100); });
    QCOMPARE(withoutStart.lookupInterval(), (DateInterval{Date(100 - 86400), Date(100 + 86400)}));

    ExternalEditRevision reminder;
    reminder.kind = Kind::Reminder;
    reminder.identifier = QStringLiteral("list/task.ics");
    // With neither date there is no range at all, and callers have to handle the empty optional.
    QVERIFY(!reminder.lookupInterval());
}

void ExternalEditRevisionTest::kindTexts()
{
    // Each kind has to survive the way to its text and back.
    for (Kind kind : {Kind::Event, Kind::Reminder, Kind::Contact})
        QCOMPARE(ExternalEditRevision::kindFromRawValue(ExternalEditRevision::rawValue(kind)), kind);
    // The match is case-sensitive, so a capitalised name gives no kind.
    QVERIFY(!ExternalEditRevision::kindFromRawValue(QStringLiteral("Event")));
    QVERIFY(!ExternalEditRevision::kindFromRawValue(QString()));
}

TALVOR_TEST_MAIN(ExternalEditRevisionTest)
#include "tst_externaleditrevision.moc"
