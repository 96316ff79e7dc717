/*
 * Checks the rules behind reminder rows: row equality, how a row is filled, the due filters, the
 * sort orders, the row cache and the record of our own saves. The reminders are built in memory by
 * small helpers, with no store behind them. The tests share one thing, the language in
 * Localization, which two of them switch to Russian, so init puts it back to English.
 */
#include "localization/Localization.h"
#include "platform/eventstore/internal/ItemState.h"
#include "reminders/model/OwnReminderSaves.h"
#include "reminders/model/ReminderFilter.h"
#include "reminders/model/ReminderOrders.h"
#include "reminders/model/ReminderRowCache.h"
#include "reminders/model/ReminderRowData.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// The zone is fixed, so an expected instant does not depend on the zone of the machine. 1 March
// 2025 at 9:30 is 8:30 UTC, as summer time has not begun.
Date berlinDate(int year, int month, int day, int hour = 0, int minute = 0)
{
    return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone("Europe/Berlin")));
}

// A reminder object as the store hands it out, with its file named after `uid`.
ReminderPtr reminder(const QString &uid, std::optional<Date> created = std::nullopt,
                     std::optional<DateComponents> due = std::nullopt, const QString &title = u"Task"_s)
{
    auto item = std::make_shared<Reminder>();
    ItemAddress address;
    // With the list L1 and a file named after the uid, the reminder a gets the item identifier
    // L1/a.ics, which rowOfAReminder checks.
    address.calendarIdentifier = u"L1"_s;
    address.fileName = uid + u".ics"_s;
    address.uid = uid;
    address.creationDate = created;
    ItemFields fields;
    fields.title = title;
    fields.dueComponents = due;
    ItemState::load(*item, fields, address, std::nullopt);
    return item;
}

ExternalEditRevision reminderRevision(const QString &identifier, const QString &digest)
{
    ExternalEditRevision reminderRevision;
    reminderRevision.kind = ExternalEditRevision::Kind::Reminder;
    reminderRevision.identifier = identifier;
    reminderRevision.digest = digest;
    return reminderRevision;
}

QStringList uids(const QList<ReminderPtr> &reminders)
{
    QStringList result;
    for (const ReminderPtr &item : reminders)
        result.append(item->externalIdentifier());
    return result;
}

RecoveredReminderDraft draft(const QString &key, double updatedAt)
{
    return RecoveredReminderDraft {key, std::nullopt, u"t"_s, QString(), std::nullopt, u"t"_s, Date(updatedAt)};
}

} // namespace

// QTest keeps the values of a data column by their metatype, and dueWindow_data has a column of
// this type. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<talvor::DateComponents>)

class ReminderRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and each data row, so a test that ends in Russian
    // cannot change the titles the next one expects.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void rowEquality_data();
    void rowEquality();
    void rowOfAReminder();
    void dueWindow_data();
    void dueWindow();
    void orders();
    void rowCacheKeysByObjectAndGeneration();
    void sharedRowsCarryEachRowsListAndDue();
    void ownSavesStandInForWhatTheyReplaced();
};

// The first column picks the branch in rowEquality that alters one field of the copy. A name
// without a branch there would leave the copy unaltered, and the two rows would compare equal.
void ReminderRulesTest::rowEquality_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("equal");
    QTest::newRow("another object, same content") << u"object"_s << true;
    // The same visible title, once with one code point for the accented letter and once with a
    // letter plus a combining accent. A plain QString comparison would call them different, yet
    // the rows must be equal.
    QTest::newRow("composed accent") << u"decomposed"_s << true;
    QTest::newRow("title") << u"title"_s << false;
    QTest::newRow("notes") << u"notes"_s << false;
    QTest::newRow("due instant") << u"due"_s << false;
    QTest::newRow("due missing") << u"no due"_s << false;
    // Fractions of a second count: 1800 differs from 1800.25 here, as 1000 does from 1000.5 in the
    // due row.
    QTest::newRow("duration digit") << u"duration"_s << false;
    QTest::newRow("revision missing") << u"no revision"_s << false;
    QTest::newRow("revision") << u"revision"_s << false;
}

void ReminderRulesTest::rowEquality()
{
    QFETCH(QString, change);
    QFETCH(bool, equal);

    ReminderRowData row;
    row.reminder = reminder(u"a"_s);
    row.id = u"L1/a.ics"_s;
    row.title = u"Caf\u00e9"_s;
    row.notes = u"notes"_s;
    row.due = Date(1000);
    row.duration = 1800;
    row.revision = reminderRevision(u"L1/a.ics"_s, u"1"_s);

    ReminderRowData other = row;
    if (change == u"object")
        other.reminder = reminder(u"a"_s);
    else if (change == u"decomposed")
        other.title = u"Cafe\u0301"_s;
    else if (change == u"title")
        other.title = u"Cafe"_s;
    else if (change == u"notes")
        other.notes = u"notes\n"_s;
    else if (change == u"due")
        other.due = Date(1000.5);
    else if (change == u"no due")
        other.due.reset();
    else if (change == u"duration")
        other.duration = 1800.25;
    else if (change == u"no revision")
        other.revision.reset();
    else if (change == u"revision")
        other.revision = reminderRevision(u"L1/a.ics"_s, u"2"_s);
    // Compared from both sides, because in the two "missing" rows just one side holds a value and
    // the answer must not depend on which.
    QCOMPARE(row == other, equal);
    QCOMPARE(other == row, equal);
}

void ReminderRulesTest::rowOfAReminder()
{
    const ReminderPtr dated = reminder(u"a"_s, std::nullopt, DateComponents::floatingMinute(berlinDate(2025, 3, 1, 9, 30)));
    // No date is passed, so the due must come from the floating components, read in the zone
    // given: 9:30 in Berlin.
    ReminderRowData row = ReminderRowData::make(dated, std::nullopt, 900, QTimeZone("Europe/Berlin"));
    QCOMPARE(row.id, u"L1/a.ics"_s);
    QCOMPARE(row.title, u"Task"_s);
    QCOMPARE(row.notes, QString());
    QCOMPARE(row.due, berlinDate(2025, 3, 1, 9, 30));
    QCOMPARE(row.duration, std::optional<double>(900));
    QVERIFY(row.revision);
    // A date given wins over the components.
    QCOMPARE(ReminderRowData::make(dated, Date(5), std::nullopt).due, Date(5));

    // No title at all is "Untitled" in the interface language; an empty one stays empty.
    const ReminderPtr untitled = reminder(u"b"_s, std::nullopt, std::nullopt, QString());
    QCOMPARE(ReminderRowData::make(untitled, std::nullopt, std::nullopt).title, u"Untitled"_s);
    // The same object gives another title after the switch, so "Untitled" is chosen when the row
    // is made and is not part of the reminder.
    Localization::shared().setLanguage(Localization::Language::Russian);
    QCOMPARE(ReminderRowData::make(untitled, std::nullopt, std::nullopt).title, u"Без названия"_s);
    QCOMPARE(
        ReminderRowData::make(reminder(u"c"_s, std::nullopt, std::nullopt, u""_s), std::nullopt, std::nullopt).title,
        u""_s);
}

// What each due must pass at noon on 1 March 2025. Today is the whole civil day from 00:00 to
// 23:59, and overdue begins with the day before. A due at 9:00 has passed by noon and still
// belongs to today, not to overdue.
void ReminderRulesTest::dueWindow_data()
{
    QTest::addColumn<std::optional<DateComponents>>("due");
    QTest::addColumn<bool>("today");
    QTest::addColumn<bool>("overdue");

    // The result is wrapped in an optional because QTest wants the value streamed in to have
    // exactly the type of its column.
    const auto floating = [](int month, int day, int hour, int minute) {
        return std::optional(DateComponents::floatingMinute(berlinDate(2025, month, day, hour, minute)));
    };
    QTest::newRow("none") << std::optional<DateComponents>() << false << false;
    // Components that are present but name no date count as no due date.
    QTest::newRow("no date in them") << std::optional(DateComponents {}) << false << false;
    QTest::newRow("today at midnight") << floating(3, 1, 0, 0) << true << false;
    QTest::newRow("today, already past") << floating(3, 1, 9, 0) << true << false;
    QTest::newRow("today, later") << floating(3, 1, 23, 59) << true << false;
    QTest::newRow("yesterday late") << floating(2, 28, 23, 59) << false << true;
    QTest::newRow("tomorrow at midnight") << floating(3, 2, 0, 0) << false << false;
    QTest::newRow("date only, today") << std::optional(DateComponents::dateOnly(2025, 3, 1)) << true << false;
    QTest::newRow("date only, yesterday") << std::optional(DateComponents::dateOnly(2025, 2, 28)) << false << true;
    // 19:00 in New York on 28 February is 00:00 UTC and 01:00 in Berlin on 1 March. The day that
    // counts is the one after conversion, not the one written in the components.
    DateComponents zoned = DateComponents::dateOnly(2025, 2, 28);
    zoned.hour = 19;
    zoned.minute = 0;
    zoned.timeZoneIdentifier = u"America/New_York"_s;
    QTest::newRow("zoned: yesterday there, today here") << std::optional(zoned) << true << false;
}

void ReminderRulesTest::dueWindow()
{
    QFETCH(std::optional<DateComponents>, due);
    QFETCH(bool, today);
    QFETCH(bool, overdue);

    // Noon on Saturday 1 March 2025 in Berlin.
    const ReminderDueWindow window(berlinDate(2025, 3, 1, 12), CivilCalendar(QLocale(u"de_DE"_s)));
    const ReminderPtr item = reminder(u"a"_s, std::nullopt, due);
    QVERIFY(window.passes(ReminderFilter::All, *item));
    QCOMPARE(window.passes(ReminderFilter::Today, *item), today);
    QCOMPARE(window.passes(ReminderFilter::Overdue, *item), overdue);
}

void ReminderRulesTest::orders()
{
    QList<ReminderPtr> reminders {reminder(u"old"_s, Date(10)), reminder(u"none"_s), reminder(u"new"_s, Date(30)),
                                  reminder(u"twin"_s, Date(10)), reminder(u"none2"_s)};
    // The creation dates give 30 first, then the two at 10, then the two without a date. The
    // titles are all "Task", so the identifiers settle the ties: old before twin, none before
    // none2.
    sortNewestCreatedFirst(reminders);
    QCOMPARE(uids(reminders), (QStringList {u"new"_s, u"old"_s, u"twin"_s, u"none"_s, u"none2"_s}));
    // Created in the same second: by title as file names go, then by identifier, in whatever
    // order the store read them.
    QList<ReminderPtr> sameSecond {reminder(u"c"_s, Date(20), std::nullopt, u"Task 10"_s),
                                   reminder(u"b"_s, Date(20), std::nullopt, u"task 9"_s),
                                   reminder(u"z"_s, Date(20), std::nullopt, u"Buy stamps"_s),
                                   reminder(u"a"_s, Date(20), std::nullopt, u"Task 10"_s)};
    // Case is ignored and digits compare as numbers, so "task 9" comes before "Task 10", and a
    // before c among the two equal titles. The second pass starts from the reverse of the sorted
    // list, which would expose a sort that leans on the order of its input.
    for (int pass = 0; pass < 2; ++pass) {
        std::reverse(sameSecond.begin(), sameSecond.end());
        sortNewestCreatedFirst(sameSecond);
        QCOMPARE(uids(sameSecond), (QStringList {u"z"_s, u"b"_s, u"a"_s, u"c"_s}));
    }
    // One reminder placed among the others goes where the sort of all of them puts it.
    QList<ReminderPtr> mixed = reminders + sameSecond;
    // w has the date and the title of b, so only the identifier separates them. x and y bring an
    // umlaut into the undated and the dated part.
    mixed.append({reminder(u"y"_s, Date(10), std::nullopt, u"Ärger 2"_s), reminder(u"x"_s, std::nullopt, std::nullopt, u"ärger 10"_s),
                  reminder(u"w"_s, Date(20), std::nullopt, u"task 9"_s)});
    std::reverse(mixed.begin(), mixed.end());
    sortNewestCreatedFirst(mixed);
    const NewestCreatedFirst before;
    for (qsizetype i = 0; i < mixed.size(); ++i) {
        // Neighbours must be strictly ordered. If two entries tied, the place looked up below
        // would not be unique.
        if (i + 1 < mixed.size())
            QVERIFY2(before(*mixed.at(i), *mixed.at(i + 1)), qPrintable(uids(mixed).join(u' ')));
        // Takes one entry out of the sorted list and asks for its place among the rest, which must
        // be the index it came from.
        QList<ReminderPtr> others = mixed;
        others.removeAt(i);
        QCOMPARE(newestCreatedFirstPlace(others, *mixed.at(i)), i);
    }

    QList<RecoveredReminderDraft> drafts {draft(u"a"_s, 1), draft(u"b"_s, 3), draft(u"c"_s, 2), draft(u"d"_s, 3)};
    // b and d share the time 3 and stay in that order, followed by c at 2 and a at 1.
    sortNewestUpdatedFirst(drafts);
    QCOMPARE(drafts.at(0).key + drafts.at(1).key + drafts.at(2).key + drafts.at(3).key, u"bdca"_s);

    QList<RecoveredReminderDraft> keys {draft(u"a10"_s, 0), draft(u"B1"_s, 0), draft(u"a2"_s, 0), draft(u"b03"_s, 0)};
    // Numbers count by value and case is ignored: a2 before a10, and B1 before b03 because 1 is
    // less than 3.
    sortByKeyAsFileNames(keys);
    QStringList order;
    for (const RecoveredReminderDraft &each : keys)
        order.append(each.key);
    QCOMPARE(order, (QStringList {u"a2"_s, u"a10"_s, u"B1"_s, u"b03"_s}));
}

void ReminderRulesTest::rowCacheKeysByObjectAndGeneration()
{
    ReminderRowCache cache;
    // Counts the calls of build, so the checks below can tell a cached row from one built again.
    int built = 0;
    const ReminderRowCache::Build build = [&](const ReminderPtr &item) {
        ++built;
        return ReminderRowData::make(item, std::nullopt, std::nullopt);
    };
    const ReminderPtr a = reminder(u"a"_s, std::nullopt, std::nullopt, QString());
    QCOMPARE(cache.row(a, 1, build).title, u"Untitled"_s);
    cache.row(a, 1, build);
    QCOMPARE(built, 1);
    // An object handed out anew is another key, even with the same contents.
    cache.row(reminder(u"a"_s), 1, build);
    QCOMPARE(built, 2);
    QCOMPARE(cache.size(), 2);

    // The new generation drops both rows of generation 1. Only a is built again, which leaves one
    // row in the cache.
    cache.row(a, 2, build);
    QCOMPARE(built, 3);
    QCOMPARE(cache.size(), 1);
    QCOMPARE(cache.generation(), 2);

    // A whole list at once: the rows are the cache's own, in the list's order, built on a miss.
    const ReminderPtr b = reminder(u"b"_s);
    const SharedReminderRows rows = cache.rows({b, a}, 2, build);
    // a already has its row in generation 2, so only b is built and the count goes from 3 to 4.
    QCOMPARE(built, 4);
    QCOMPARE(rows.positions.size(), 2);
    QCOMPARE(rows.at(0)->reminder, b);
    QCOMPARE(rows.at(1)->title, u"Untitled"_s);
    const SharedReminderRows again = cache.rows({a, b}, 2, build);
    // These are pointers, so equality means that both lists refer to the very same row and not to
    // a copy.
    QCOMPARE(again.at(0), rows.at(1));
    QCOMPARE(again.at(1), rows.at(0));
    QCOMPARE(built, 4);

    // The generation stays at 2, so the language alone forces the rebuild. Switching back builds
    // once more, as the earlier English row was not kept.
    Localization::shared().setLanguage(Localization::Language::Russian);
    QCOMPARE(cache.row(a, 2, build).title, u"Без названия"_s);
    QCOMPARE(built, 5);
    QCOMPARE(cache.rows({a}, 2, build).at(0)->title, u"Без названия"_s);
    QCOMPARE(built, 5);
    Localization::shared().setLanguage(Localization::Language::English);
    QCOMPARE(cache.rows({a}, 2, build).at(0)->title, u"Untitled"_s);
    QCOMPARE(built, 6);
}

// positions holds the places in all of the rows asked for, in the order asked. listPlaces and dues
// run parallel to all, and listPlaces leads on into lists, where a list stands once however many
// rows it has.
void ReminderRulesTest::sharedRowsCarryEachRowsListAndDue()
{
    ReminderRowCache cache;
    const ReminderRowCache::Build build = [](const ReminderPtr &item) {
        return ReminderRowData::make(item, std::nullopt, std::nullopt);
    };
    // A reminder of that list (none when empty), due at that hour of 1 March when given.
    const auto task = [](const QString &list, std::optional<int> hour) {
        auto item = std::make_shared<Reminder>();
        if (!list.isEmpty()) {
            StoreCalendar calendar;
            calendar.identifier = list;
            item->setCalendar(calendar);
        }
        if (hour)
            item->setDueDateComponents(DateComponents::floatingMinute(berlinDate(2025, 3, 1, *hour)));
        return ReminderPtr(item);
    };
    // Every row's list and due date, read through the side-by-side lists, are the row's own.
    const auto sideBySide = [](const SharedReminderRows &rows) {
        // A difference is returned as text, because the bare return inside QVERIFY does not fit a
        // lambda that returns a string. The caller's QCOMPARE then prints it.
        QStringList read;
        for (const qsizetype position : rows.positions) {
            const ReminderRowData &row = *rows.all.at(position);
            if (rows.lists.at(rows.listPlaces.at(position)) != row.listID || rows.dues.at(position) != row.due)
                return QStringLiteral("row %1 differs").arg(position);
            read.append(row.listID + (row.due ? u"@"_s + QString::number(row.due->secondsSinceReference()) : QString()));
        }
        if (QSet<QString>(rows.lists.cbegin(), rows.lists.cend()).size() != rows.lists.size())
            return QStringLiteral("a list is named twice");
        return read.join(u',');
    };
    const ReminderPtr work = task(u"work"_s, 9);
    const ReminderPtr loose = task(QString(), 10);
    const ReminderPtr home = task(u"home"_s, std::nullopt);
    const ReminderPtr work2 = task(u"work"_s, std::nullopt);
    const QString nine = QString::number(berlinDate(2025, 3, 1, 9).secondsSinceReference());
    const QString ten = QString::number(berlinDate(2025, 3, 1, 10).secondsSinceReference());

    QCOMPARE(sideBySide(cache.rows({work, loose, home}, 1, build)), u"work@%1,@%2,home"_s.arg(nine, ten));
    // Asked in another order, with rows built since the last time and rows left out.
    QCOMPARE(sideBySide(cache.rows({work2, home, work}, 1, build)), u"work,home,work@%1"_s.arg(nine));
    // Only work2 is asked for, but lists still covers the whole generation: work, home and the
    // empty identifier of loose.
    QCOMPARE(cache.rows({work2}, 1, build).lists.size(), 3);
    // A new counter value starts the lists again, from the rows built for it.
    const SharedReminderRows fresh = cache.rows({home, loose}, 2, build);
    QCOMPARE(sideBySide(fresh), u"home,@%1"_s.arg(ten));
    QCOMPARE(fresh.lists, (QStringList{u"home"_s, QString()}));

    // An object that takes another's place in the lists takes its row's place: no row stays
    // behind, and a pass in the old order finds the new row where the old one was.
    const ReminderPtr moved = task(u"work"_s, 9);
    // The raw pointer of the old object is the key to its row. moved takes position 0 from home
    // and loose keeps 1, so all stays at two rows, where appending would make three.
    cache.replace(home.get(), moved, 2, build);
    const SharedReminderRows after = cache.rows({moved, loose}, 2, build);
    QCOMPARE(after.all.size(), 2);
    QCOMPARE(after.positions, (QList<qsizetype>{0, 1}));
    QCOMPARE(sideBySide(after), u"work@%1,@%2"_s.arg(nine, ten));
    // One that has no row yet is left to be built when asked for.
    cache.replace(work2.get(), task(u"home"_s, 10), 2, build);
    QCOMPARE(cache.size(), 2);
}

void ReminderRulesTest::ownSavesStandInForWhatTheyReplaced()
{
    OwnReminderSaves saves;
    const ExternalEditRevision r0 = reminderRevision(u"L1/a.ics"_s, u"0"_s);
    const ExternalEditRevision r1 = reminderRevision(u"L1/a.ics"_s, u"1"_s);
    const ExternalEditRevision r2 = reminderRevision(u"L1/a.ics"_s, u"2"_s);
    QCOMPARE(saves.current(std::nullopt), std::nullopt);
    QCOMPARE(saves.current(r0), r0);

    // Two records form a chain, r0 to r1 to r2, and looking up any of the three must lead to its
    // end.
    saves.record(r0, r1);
    saves.record(r1, r2);
    QCOMPARE(saves.current(r0), r2);
    QCOMPARE(saves.current(r1), r2);
    QCOMPARE(saves.current(r2), r2);
    // Another reminder, or a revision none of our saves replaced, stands for itself.
    const ExternalEditRevision other = reminderRevision(u"L1/b.ics"_s, u"0"_s);
    QCOMPARE(saves.current(other), other);
    // The identifier is the recorded one but the digest is not, so a match on the identifier alone
    // would be wrong here.
    const ExternalEditRevision elsewhere = reminderRevision(u"L1/a.ics"_s, u"x"_s);
    QCOMPARE(saves.current(elsewhere), elsewhere);

    // Only the latest replaced revisions are kept.
    ExternalEditRevision previous = r2;
    // Adds exactly capacity further records, beginning with the one that replaces r2. That pushes
    // out r0 and r1, so r0 stands for itself again, while r2 is the oldest still known and leads
    // to the last revision.
    for (int i = 3; i < 3 + OwnReminderSaves::capacity; ++i) {
        const ExternalEditRevision next = reminderRevision(u"L1/a.ics"_s, QString::number(i));
        saves.record(previous, next);
        previous = next;
    }
    QCOMPARE(saves.current(r0), r0);
    QCOMPARE(saves.current(r2), previous);
}

TALVOR_TEST_MAIN(ReminderRulesTest)
#include "tst_reminderrules.moc"
