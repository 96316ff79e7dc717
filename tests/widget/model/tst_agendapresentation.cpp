/*
 * Checks how a widget's agenda is derived from a snapshot: which tasks it lists, what it says when
 * there are none, and how rows, labels, colours and completion states come out. The helpers build
 * tasks and entries around one fixed moment, noon on 14 March 2026 in Berlin, so no result depends
 * on the clock or zone of the machine. Most tests build an AgendaPresentation from an entry, a
 * reminders-only flag, a widget family, a system language and a calendar, and then read its
 * values. The others call its static functions directly.
 */
#include "core/CivilCalendar.h"
#include "tests/support/TestMain.h"
#include "widget/model/AgendaPresentation.h"

// Lets these types travel through test data columns and QFETCH. The macro has to stand outside any
// namespace, hence its place above the helpers.
Q_DECLARE_METATYPE(talvor::WidgetFamily)
Q_DECLARE_METATYPE(talvor::CompletionState)

using namespace Qt::StringLiterals;
using namespace talvor;

namespace {

// The tests need the Europe/Berlin zone to be available on the machine.
CivilCalendar berlinCalendar()
{
    return *CivilCalendar::inTimeZone(u"Europe/Berlin"_s);
}

// Year and month are fixed, so callers give only the day and the time. The result is unwrapped
// with value(), so pass only times that exist.
Date berlin(int day, int hour, int minute = 0)
{
    return berlinCalendar().date(2026, 3, day, hour, minute).value();
}

// The signature is a constant and is not derived from the time: every timed reminder gets the same
// one, and every untimed one gets "none". Events get no signature.
WidgetTask task(const QString &id, bool isReminder, std::optional<Date> time, bool done = false)
{
    WidgetTask t;
    t.id = id;
    t.title = u"Title "_s + id;
    t.isReminder = isReminder;
    t.time = time;
    t.done = done;
    t.itemIdentifier = id;
    if (isReminder)
        t.dueSignature = time ? u"2026:3:14:9:0:_|Europe/Berlin"_s : u"none"_s;
    return t;
}

// By default the snapshot is from 08:00 on the entry's own day, so it counts as current at noon.
// The list of pending completions starts empty.
AgendaEntry entryOf(QList<WidgetTask> tasks, Date generatedAt = berlin(14, 8), bool hasAccess = true)
{
    return AgendaEntry{berlin(14, 12), WidgetSnapshot{generatedAt, std::move(tasks), u"en_US"_s, hasAccess}, {}};
}

// Keeps the order of the tasks, so comparing IDs also checks the sorting.
QStringList ids(const QList<WidgetTask> &tasks)
{
    QStringList result;
    for (const WidgetTask &t : tasks)
        result.append(t.id);
    return result;
}

} // namespace

class TestAgendaPresentation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachWidgetListsItsOwnTasks()
    {
        // With the flag off, events and reminders are mixed but need a time, so r2 and e2 drop
        // out. With it on, only reminders count and r2 stays without a time. The finished r3
        // appears in neither list.
        const AgendaEntry entry = entryOf({task(u"e1"_s, false, berlin(14, 9)), task(u"r1"_s, true, berlin(14, 10)),
                                           task(u"r2"_s, true, std::nullopt), task(u"r3"_s, true, berlin(14, 11), true),
                                           task(u"e2"_s, false, std::nullopt)});
        const CivilCalendar calendar = berlinCalendar();
        QCOMPARE(ids(AgendaPresentation::visibleTasks(entry, false, calendar)), (QStringList{u"e1"_s, u"r1"_s}));
        QCOMPARE(ids(AgendaPresentation::visibleTasks(entry, true, calendar)), (QStringList{u"r1"_s, u"r2"_s}));
    }

    // An empty message column means that no message is expected. Freshness goes by calendar day
    // and not by age: a snapshot from 23:59 the day before is only about twelve hours old at noon,
    // yet it is refused even with tasks in it. Missing access matters only when there is nothing
    // to list, and finished tasks count as nothing.
    void theMessageInPlaceOfAnEmptyList_data()
    {
        QTest::addColumn<AgendaEntry>("entry");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows");

        const QList<WidgetTask> open{task(u"r1"_s, true, berlin(14, 10))};
        QTest::newRow("no snapshot") << AgendaEntry{berlin(14, 12), std::nullopt, {}} << u"Open Talvor to refresh"_s << 0;
        QTest::newRow("of yesterday, with tasks") << entryOf(open, berlin(13, 23, 59)) << u"Open Talvor to refresh"_s << 0;
        QTest::newRow("no access") << entryOf({}, berlin(14, 8), false) << u"Allow access in Talvor"_s << 0;
        QTest::newRow("no access but tasks") << entryOf(open, berlin(14, 8), false) << QString() << 1;
        QTest::newRow("nothing today") << entryOf({}) << u"Nothing for today"_s << 0;
        QTest::newRow("only done") << entryOf({task(u"r1"_s, true, berlin(14, 10), true)}) << u"Nothing for today"_s << 0;
    }

    void theMessageInPlaceOfAnEmptyList()
    {
        QFETCH(AgendaEntry, entry);
        QFETCH(QString, message);
        QFETCH(int, rows);
        const AgendaPresentation presentation(entry, false, WidgetFamily::Medium, u"en_US"_s, berlinCalendar());
        // An absent message is turned into an empty string, which lets one column cover both
        // cases.
        QCOMPARE(presentation.message().value_or(QString()), message);
        QCOMPARE(presentation.rows().size(), rows);
    }

    void theLanguageIsTheSnapshotsElseTheSystems()
    {
        AgendaEntry entry = entryOf({});
        // The snapshot says Spanish and the system German, so a Spanish title proves that the
        // snapshot wins. The second presentation has no snapshot and falls back to the system
        // language.
        entry.snapshot->language = u"es_ES"_s;
        const AgendaPresentation spanish(entry, true, WidgetFamily::Small, u"de_DE"_s, berlinCalendar());
        QCOMPARE(spanish.title(), u"Tareas"_s);
        QCOMPARE(spanish.message(), std::optional(u"No hay nada para hoy"_s));
        const AgendaPresentation german(AgendaEntry{berlin(14, 12), std::nullopt, {}}, false, WidgetFamily::Small,
                                        u"de_DE"_s, berlinCalendar());
        QCOMPARE(german.title(), u"Heute"_s);
        QCOMPARE(german.addLabel(), u"Neue Aufgabe"_s);
        QCOMPARE(german.dateText(), u"Sa., 14. März"_s);
    }

    // Large shows up to 6 rows and medium up to 2, and the rest is counted as more: 7 tasks on
    // large give 6 rows and 1 more.
    void theRowLimitAndTheMoreRow_data()
    {
        QTest::addColumn<WidgetFamily>("family");
        QTest::addColumn<int>("tasks");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("more");
        QTest::newRow("large, 7") << WidgetFamily::Large << 7 << 6 << 1;
        QTest::newRow("large, 6") << WidgetFamily::Large << 6 << 6 << 0;
        QTest::newRow("medium, 3") << WidgetFamily::Medium << 3 << 2 << 1;
        QTest::newRow("small, 2") << WidgetFamily::Small << 2 << 2 << 0;
    }

    void theRowLimitAndTheMoreRow()
    {
        QFETCH(WidgetFamily, family);
        QFETCH(int, tasks);
        QFETCH(int, rows);
        QFETCH(int, more);
        QList<WidgetTask> list;
        // The times start at 09:00 and rise by an hour, so r0 is the earliest and must come first.
        // Keep the count below 15, or the hour passes 23.
        for (int i = 0; i < tasks; ++i)
            list.append(task(u"r"_s + QString::number(i), true, berlin(14, 9 + i)));
        const AgendaPresentation presentation(entryOf(list), true, family, u"en_US"_s, berlinCalendar());
        QCOMPARE(presentation.rows().size(), rows);
        QCOMPARE(presentation.rows().front().task.id, u"r0"_s);
        QCOMPARE(presentation.moreCount(), more);
        // The text is built even when nothing is left over, where it reads "+0".
        QCOMPARE(presentation.moreText(), u"+"_s + QString::number(more));
        QCOMPARE(presentation.rows().front().titleLines, family == WidgetFamily::Large ? 2 : 1);
    }

    // A command stays pending for less than 120 s: at 119 it is pending, at 120 it has failed. A
    // command dated in the future has a negative age and is pending. The failed mark counts at any
    // age, and a command for another occurrence leaves the row untouched.
    void theCompletionStateComesFromTheCommands_data()
    {
        QTest::addColumn<double>("age");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<CompletionState>("state");
        const QString same = u"none"_s;
        QTest::newRow("119 s") << 119.0 << false << same << CompletionState::Pending;
        QTest::newRow("120 s") << 120.0 << false << same << CompletionState::Failed;
        QTest::newRow("in the future") << -30.0 << false << same << CompletionState::Pending;
        QTest::newRow("marked failed") << 1.0 << true << same << CompletionState::Failed;
        QTest::newRow("another occurrence") << 1.0 << false << u"2026:3:15:_:_:_|_"_s << CompletionState::None;
    }

    void theCompletionStateComesFromTheCommands()
    {
        QFETCH(double, age);
        QFETCH(bool, failed);
        QFETCH(QString, signature);
        QFETCH(CompletionState, state);
        const WidgetTask row = task(u"r1"_s, true, std::nullopt);
        WidgetCompletion command{QUuid::createUuid(), row, berlin(14, 12).addingSeconds(-age), failed};
        // Changes only the command's copy of the task. The row keeps "none", so the last data row
        // no longer matches it.
        command.task.dueSignature = signature;
        AgendaEntry entry = entryOf({row});
        entry.pending = {command};
        const AgendaPresentation presentation(entry, true, WidgetFamily::Small, u"en_US"_s, berlinCalendar());
        QCOMPARE(presentation.rows().front().completion, state);
        // A failed completion turns the action into a retry. In the other states the label is the
        // task's title.
        QCOMPARE(presentation.rows().front().actionLabel,
                 state == CompletionState::Failed ? u"Retry completion"_s : row.title);

        // An absent signature matches only an absent one.
        WidgetTask unsigned_ = row;
        unsigned_.dueSignature.reset();
        QCOMPARE(AgendaPresentation::completionState(unsigned_, entry.pending, entry.date), CompletionState::None);
    }

    void aFreshCommandWinsOverAFailedOne()
    {
        const WidgetTask row = task(u"r1"_s, true, std::nullopt);
        const Date now = berlin(14, 12);
        // The failed command comes first in the list, so simply taking the first match would give
        // Failed. The later one, 5 s old and unmarked, has to win.
        const QList<WidgetCompletion> pending{{QUuid::createUuid(), row, now.addingSeconds(-500), true},
                                              {QUuid::createUuid(), row, now.addingSeconds(-5), false}};
        QCOMPARE(AgendaPresentation::completionState(row, pending, now), CompletionState::Pending);
    }

    // Leading signs are dropped, the rest is read as a hexadecimal number and its low 24 bits
    // become the colour. So "#12" is 18, a dark blue, "FF112233" loses its first two digits, and
    // -1 has all bits set and gives white. Text without digits, with a prefix or a space, or too
    // large for 64 bits gives no colour.
    void taskColours_data()
    {
        QTest::addColumn<std::optional<QString>>("hex");
        QTest::addColumn<std::optional<QColor>>("color");
        QTest::newRow("#FF8800") << std::optional(u"#FF8800"_s) << std::optional(QColor(255, 136, 0));
        QTest::newRow("FF8800") << std::optional(u"FF8800"_s) << std::optional(QColor(255, 136, 0));
        QTest::newRow("#12") << std::optional(u"#12"_s) << std::optional(QColor(0, 0, 18));
        QTest::newRow("eight digits") << std::optional(u"FF112233"_s) << std::optional(QColor(17, 34, 51));
        QTest::newRow("two signs") << std::optional(u"##ff"_s) << std::optional(QColor(0, 0, 255));
        QTest::newRow("negative") << std::optional(u"-1"_s) << std::optional(QColor(255, 255, 255));
        QTest::newRow("no colour") << std::optional<QString>() << std::optional<QColor>();
        QTest::newRow("empty") << std::optional(QString()) << std::optional<QColor>();
        QTest::newRow("lone sign") << std::optional(u"#"_s) << std::optional<QColor>();
        QTest::newRow("not hexadecimal") << std::optional(u"#GG0000"_s) << std::optional<QColor>();
        QTest::newRow("prefix") << std::optional(u"0x12"_s) << std::optional<QColor>();
        QTest::newRow("space") << std::optional(u" 12"_s) << std::optional<QColor>();
        QTest::newRow("overflow") << std::optional(u"1FFFFFFFFFFFFFFFF"_s) << std::optional<QColor>();
    }

    void taskColours()
    {
        QFETCH(std::optional<QString>, hex);
        QFETCH(std::optional<QColor>, color);
        WidgetTask t = task(u"e"_s, false, std::nullopt);
        t.colorHex = hex;
        QCOMPARE(AgendaPresentation::taskColor(t), color);
    }

    void timesFollowTheLanguage()
    {
        // An all-day task carries midnight as its time, but its row must show no time at all.
        WidgetTask allDay = task(u"r1"_s, true, berlin(14, 0));
        allDay.isAllDay = true;
        const AgendaEntry entry = entryOf({task(u"e1"_s, false, berlin(14, 15, 30)), allDay});
        const AgendaPresentation american(entry, false, WidgetFamily::Large, u"de_DE"_s, berlinCalendar());
        QCOMPARE(american.rows().size(), 2);
        // Only "PM" is looked for, because locale data may put an ordinary or a narrow no-break
        // space before it.
        QVERIFY2(american.rows().at(0).timeText.contains(u"PM"_s), qPrintable(american.rows().at(0).timeText));
        QVERIFY(american.rows().at(1).timeText.isEmpty());
        // A copy, so that only the language differs from the entry above. The same 15:30 then
        // appears in 24-hour form.
        AgendaEntry russian = entry;
        russian.snapshot->language = u"ru_RU"_s;
        QCOMPARE(AgendaPresentation(russian, false, WidgetFamily::Large, u"en_US"_s, berlinCalendar()).rows().at(0).timeText,
                 u"15:30"_s);
    }
};

TALVOR_TEST_MAIN(TestAgendaPresentation)
#include "tst_agendapresentation.moc"
