/*
 * Checks the functions behind the sidebar's sections, row focus and duration texts, without a
 * store or a model. Lists and reminders are written as short strings, turned into objects by the
 * helpers below, passed to buildSidebarSections() with a ranking, and turned back into strings for
 * comparison. The other tests feed plain values to rowFocus(), formatDurationEstimate() and
 * nearestDurationPreset(). Most tests are tables, where a _data function fills the rows that the
 * function of the same name fetches.
 */
#include "platform/eventstore/CalendarQColor.h"
#include "reminders/sidebar/model/DurationEstimate.h"
#include "reminders/sidebar/model/RowFocus.h"
#include "reminders/sidebar/model/SidebarSections.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// Lists by letter: two lists called "Work" in two accounts, "Home", "Errands" and "Ärger".
StoreCalendar listOf(QChar letter)
{
    // w and x share a title, so a test can tell whether sections are grouped by identifier or by
    // name. A letter missing here gives a list with an empty title.
    static const QHash<QChar, QString> titles{{u'w', u"Work"_s}, {u'x', u"Work"_s}, {u'h', u"Home"_s},
                                               {u'e', u"Errands"_s}, {u'a', u"Ärger"_s}};
    StoreCalendar list;
    list.identifier = u"list-"_s + letter;
    list.title = titles.value(letter);
    // Errands stays without a colour, which sectionColours() needs to reach the fallback.
    if (letter != u'e')
        list.color = calendarColor(QColor(10, 20, 30));
    return list;
}

// "Title@w": a reminder in list w; "Title@-": one without a list.
QList<ReminderPtr> remindersOf(const QStringList &entries)
{
    QList<ReminderPtr> reminders;
    for (const QString &entry : entries) {
        auto reminder = std::make_shared<Reminder>();
        // Each entry needs its "@" and something after it, since parts.at(1) is read without a
        // check. Only the first letter after it picks the list.
        const QStringList parts = entry.split(u'@');
        reminder->setTitle(parts.at(0));
        if (parts.at(1) != u"-"_s)
            reminder->setCalendar(listOf(parts.at(1).at(0)));
        reminders.append(reminder);
    }
    return reminders;
}

QList<StoreCalendar> listsOf(const QString &letters)
{
    QList<StoreCalendar> lists;
    for (const QChar letter : letters)
        lists.append(listOf(letter));
    return lists;
}

// "Work[list-w]=A,B" per section.
QStringList describe(const QList<SidebarSection> &sections)
{
    QStringList lines;
    for (const SidebarSection &section : sections) {
        QStringList titles;
        for (const ReminderRowData &row : section.items)
            titles.append(row.title);
        // Written as "none" so the expected strings do not depend on the value of the key.
        const QString key = section.key == SidebarSection::noListKey ? u"none"_s : section.key;
        lines.append(u"%1[%2]=%3"_s.arg(section.name, key, titles.join(u',')));
    }
    return lines;
}

} // namespace

class SidebarSectionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sections_data()
    {
        QTest::addColumn<QStringList>("reminders");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<bool>("includeEmpty");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("grouped by list, order kept inside a list")
            << QStringList{u"A@h"_s, u"B@w"_s, u"C@h"_s} << u""_s << false << QStringList{u"list-w"_s, u"list-h"_s}
            << QStringList{u"Work[list-w]=B"_s, u"Home[list-h]=A,C"_s};
        // Only list-x is ranked, so it comes first although its reminder is second; list-w follows
        // with A and C in the order given.
        QTest::newRow("two lists of one title stay two sections")
            << QStringList{u"A@w"_s, u"B@x"_s, u"C@w"_s} << u""_s << false << QStringList{u"list-x"_s}
            << QStringList{u"Work[list-x]=B"_s, u"Work[list-w]=A,C"_s};
        // Home is ranked and leads. The other three sort by name, and the section without a list
        // takes part under the name "Reminders", between Errands and Work.
        QTest::newRow("no list sorts after ordered lists, among the rest by name")
            << QStringList{u"A@-"_s, u"B@h"_s, u"C@e"_s, u"D@w"_s} << u""_s << false << QStringList{u"list-h"_s}
            << QStringList{u"Home[list-h]=B"_s, u"Errands[list-e]=C"_s, u"Reminders[none]=A"_s,
                           u"Work[list-w]=D"_s};
        // By code point Ä (196) would come after W (87); collation puts it before Errands.
        QTest::newRow("unlisted lists by collation, not code points")
            << QStringList{u"A@w"_s, u"B@a"_s, u"C@e"_s} << u""_s << false << QStringList{}
            << QStringList{u"Ärger[list-a]=B"_s, u"Errands[list-e]=C"_s, u"Work[list-w]=A"_s};
        // list-h stands at positions 0 and 2, list-w at 1. Counting the last place would put Work
        // first.
        QTest::newRow("a duplicate in the order ranks at its first place")
            << QStringList{u"A@w"_s, u"B@h"_s} << u""_s << false
            << QStringList{u"list-h"_s, u"list-w"_s, u"list-h"_s}
            << QStringList{u"Home[list-h]=B"_s, u"Work[list-w]=A"_s};
        // The visible lists are given as h, w, e, but the ranking decides: e at 0, w at 1, and the
        // unranked h after them.
        QTest::newRow("All: empty visible lists in their place")
            << QStringList{u"A@w"_s} << u"hwe"_s << true << QStringList{u"list-e"_s, u"list-w"_s}
            << QStringList{u"Errands[list-e]="_s, u"Work[list-w]=A"_s, u"Home[list-h]="_s};
        QTest::newRow("Today: no empty lists")
            << QStringList{u"A@w"_s} << u"hwe"_s << false << QStringList{u"list-e"_s}
            << QStringList{u"Work[list-w]=A"_s};
        QTest::newRow("nothing at all") << QStringList{} << u""_s << true << QStringList{} << QStringList{};
    }

    void sections()
    {
        QFETCH(QStringList, reminders);
        QFETCH(QString, visible);
        QFETCH(bool, includeEmpty);
        QFETCH(QStringList, order);
        QFETCH(QStringList, expected);
        // Fixes the collation, so the expected order does not depend on the machine's language.
        // The default applies to the whole process and stays set for the tests that run after this
        // one.
        QLocale::setDefault(QLocale(u"de_DE"_s));
        // Filled by position: the reminders, whether empty lists show, the visible lists, and the
        // function that makes a row from a reminder.
        SidebarSectionInput input{remindersOf(reminders), includeEmpty, listsOf(visible),
                                  [](const ReminderPtr &reminder) {
                                      return ReminderRowData::make(reminder, std::nullopt, std::nullopt);
                                  }};
        QCOMPARE(describe(buildSidebarSections(input, ListRanking(order))), expected);
    }

    void sectionColours()
    {
        // The ranking below puts list-h at index 0 and list-e at 1; the reminder without a list
        // comes last at 2, whatever the order here.
        SidebarSectionInput input{remindersOf({u"A@e"_s, u"B@-"_s, u"C@h"_s}), false, {},
                                  [](const ReminderPtr &reminder) {
                                      return ReminderRowData::make(reminder, std::nullopt, std::nullopt);
                                  }};
        const QList<SidebarSection> sections = buildSidebarSections(input, ListRanking({u"list-h"_s, u"list-e"_s}));
        QCOMPARE(sections.size(), 3);
        QCOMPARE(sections.at(0).color, QColor(10, 20, 30));
        // A list without a colour and the section of no list are orange; only a list has an id.
        QCOMPARE(sections.at(1).color, QColor(255, 149, 0));
        QCOMPARE(sections.at(2).color, QColor(255, 149, 0));
        QCOMPARE(sections.at(1).calendarID, std::optional(u"list-e"_s));
        QCOMPARE(sections.at(2).calendarID, std::nullopt);
    }

    void focus_data()
    {
        QTest::addColumn<bool>("hasSet");
        QTest::addColumn<QString>("externalID");
        QTest::addColumn<int>("expected");
        QTest::newRow("no set") << false << u"r1"_s << int(ReminderRowFocus::Normal);
        QTest::newRow("linked") << true << u"r1"_s << int(ReminderRowFocus::Focused);
        QTest::newRow("not linked") << true << u"r2"_s << int(ReminderRowFocus::Dimmed);
        // Once there is a set, a reminder without an external id cannot be in it, so it is dimmed
        // like any unlinked row.
        QTest::newRow("no external id") << true << u""_s << int(ReminderRowFocus::Dimmed);
    }

    void focus()
    {
        QFETCH(bool, hasSet);
        QFETCH(QString, externalID);
        QFETCH(int, expected);
        // No set and a set that lacks the id are different cases: the first leaves every row
        // normal, the second dims the row.
        const std::optional<QSet<QString>> set = hasSet ? std::optional(QSet<QString>{u"r1"_s}) : std::nullopt;
        QCOMPARE(int(rowFocus(set, externalID)), expected);
    }

    void durationText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        // A negative number stands for a missing estimate and is turned into nullopt by the test.
        // NaN is not below zero, so it reaches the function as a value.
        QTest::newRow("none") << -1.0 << u"No estimate"_s;
        QTest::newRow("zero") << 0.0 << u"No estimate"_s;
        QTest::newRow("nan") << std::nan("") << u"No estimate"_s;
        // The texts fit rounding to whole seconds first and then dropping the rest of the minute:
        // 3599.6 becomes 3600 and so 1 h, while 90 gives 1 min and 29 gives 0 min.
        QTest::newRow("29 s") << 29.0 << u"0 min"_s;
        QTest::newRow("90 s") << 90.0 << u"1 min"_s;
        QTest::newRow("59 min 59.6 s rounds up") << 3599.6 << u"1 h"_s;
        QTest::newRow("5400 s") << 5400.0 << u"1 h 30 min"_s;
    }

    void durationText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(formatDurationEstimate(seconds < 0 ? std::nullopt : std::optional(seconds)), expected);
    }

    void durationPreset_data()
    {
        QTest::addColumn<double>("minutes");
        QTest::addColumn<int>("expected");
        // 22.5 is 7.5 away from both 15 and 30, and 75 is 15 away from both 60 and 90; the smaller
        // preset wins. 50 is no tie: 5 from 45, 10 from 60.
        QTest::newRow("a tie keeps the smaller") << 22.5 << 15;
        QTest::newRow("50 min") << 50.0 << 45;
        QTest::newRow("75 is a tie") << 75.0 << 60;
        // Values outside the presets go to the nearest end, 15 or 240.
        QTest::newRow("below the first") << 3.0 << 15;
        QTest::newRow("beyond the last") << 900.0 << 240;
    }

    void durationPreset()
    {
        QFETCH(double, minutes);
        QFETCH(int, expected);
        QCOMPARE(nearestDurationPreset(minutes), expected);
    }
};

TALVOR_TEST_MAIN(SidebarSectionsTest)
#include "tst_sidebarsections.moc"
