#include "links/store/ObjectLink.h"
#include "tests/reminders/sidebar/model/SidebarFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

QStringList sectionNames(const RemindersSidebarModel &sidebar)
{
    QStringList names;
    for (const SidebarSection &section : sidebar.sections())
        names.append(section.name + u'(' + QString::number(section.items.size()) + u')');
    return names;
}

} // namespace

class RemindersSidebarModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsOfOneTitleKeepTheirOwnSectionAndExpansion()
    {
        SidebarFixture f;
        const StoreCalendar work = f.r.list();
        const StoreCalendar other = f.r.storeGateway.createReminderList(work.title, QColor(Qt::blue)).value();
        f.r.putReminder(u"r1"_s, u"Report"_s, std::nullopt, work);
        f.r.putReminder(u"r2"_s, u"Invoice"_s, std::nullopt, other);
        f.r.reload();
        f.listIcons.setOrder({other.identifier, work.identifier});

        const QList<SidebarSection> sections = f.sidebar->sections();
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections.at(0).calendarID, std::optional(other.identifier));
        QCOMPARE(sections.at(0).items.at(0).title, u"Invoice"_s);
        QCOMPARE(sections.at(1).items.at(0).title, u"Report"_s);

        f.sidebar->toggleSection(sections.at(0).key);
        QVERIFY(!f.sidebar->isExpanded(sections.at(0).key));
        QVERIFY(f.sidebar->isExpanded(sections.at(1).key));

        // Collapse-all, then one section opened by hand until the next expand-all.
        f.sidebar->toggleAllLists();
        QVERIFY(!f.sidebar->isExpanded(sections.at(0).key));
        f.sidebar->toggleSection(sections.at(1).key);
        QVERIFY(f.sidebar->isExpanded(sections.at(1).key));
        f.sidebar->toggleAllLists();
        f.sidebar->toggleAllLists();
        QVERIFY(!f.sidebar->isExpanded(sections.at(1).key));
    }

    void filtersDecideWhichEmptyListsShow()
    {
        SidebarFixture f;
        const StoreCalendar empty = f.r.storeGateway.createReminderList(u"Someday"_s, std::nullopt).value();
        f.r.putReminder(u"r1"_s, u"Today's call"_s, f.r.tree.clock().now().addingSeconds(600));
        f.r.putReminder(u"r2"_s, u"Undated"_s);
        f.r.reload();
        QCOMPARE(sectionNames(*f.sidebar), (QStringList{u"Reminders(2)"_s, u"Someday(0)"_s}));
        f.sidebar->setFilter(ReminderFilter::Today);
        QCOMPARE(sectionNames(*f.sidebar), QStringList{u"Reminders(1)"_s});
        // The counts are those of every open reminder, whatever the filter.
        QCOMPARE(f.sidebar->count(ReminderFilter::Today), 1);
        QCOMPARE(f.sidebar->count(ReminderFilter::Overdue), 0);
        Q_UNUSED(empty);
    }

    void aListOrderChangeResortsAndARefusalIsTold()
    {
        SidebarFixture f;
        const StoreCalendar first = f.r.list();
        const StoreCalendar second = f.r.storeGateway.createReminderList(u"Zeta"_s, std::nullopt).value();
        f.r.reload();
        f.listIcons.setOrder({first.identifier, second.identifier});
        QCOMPARE(f.sidebar->sections().at(0).calendarID, std::optional(first.identifier));

        QVERIFY(f.sidebar->moveList(second.identifier, first.identifier));
        QCOMPARE(f.sidebar->sections().at(0).calendarID, std::optional(second.identifier));
        QCOMPARE(f.r.takeToasts(), QStringList());

        f.listIcons.setPlanningJournal([](const QStringList &, const QStringList &) -> Result<JournalTicket, QString> {
            return Failure{u"An order change is still pending"_s};
        });
        QVERIFY(!f.sidebar->moveList(first.identifier, second.identifier));
        QCOMPARE(f.sidebar->sections().at(0).calendarID, std::optional(second.identifier));
        QCOMPARE(f.r.takeToasts(), QStringList{u"Couldn't save the order of the lists"_s});
        // A drop on its own header changes nothing and says nothing.
        QVERIFY(!f.sidebar->moveList(first.identifier, first.identifier));
        QCOMPARE(f.r.takeToasts(), QStringList());
    }

    void dropsGoToTheSectionsListOnly()
    {
        SidebarFixture f;
        const StoreCalendar other = f.r.storeGateway.createReminderList(u"Errands"_s, std::nullopt).value();
        f.r.putReminder(u"r1"_s, u"Buy stamps"_s);
        f.r.reload();
        const SidebarSection noList{SidebarSection::noListKey, u"Reminders"_s, QColor(), std::nullopt, {}};
        // The section of no list takes new reminders but no drops.
        QVERIFY(f.sidebar->acceptsReminders(noList));
        QVERIFY(!f.sidebar->dropReminder(noList, u"r1"_s));

        const auto errands = std::find_if(f.sidebar->sections().cbegin(), f.sidebar->sections().cend(),
                                          [&](const SidebarSection &s) { return s.calendarID == other.identifier; });
        QVERIFY(f.sidebar->dropReminder(*errands, u"r1"_s));
        QTRY_COMPARE(f.r.open(u"r1"_s) ? f.r.open(u"r1"_s)->calendar()->identifier : QString(), other.identifier);
    }

    void selectionFollowsTheContextPanel()
    {
        SidebarFixture f;
        f.sidebar->setSelection(u"row-1"_s);
        f.host.setContextReminderID(u"r9"_s);
        QCOMPARE(f.sidebar->selection(), std::optional(u"row-1"_s));
        f.host.setContextReminderID(std::nullopt);
        QCOMPARE(f.sidebar->selection(), std::nullopt);
    }

    void rowsLinkedToTheEditedEventStandOut()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Prepare slides"_s);
        f.r.putReminder(u"r2"_s, u"Buy stamps"_s);
        f.r.reload();
        waitForTask(f.links.reload());
        ObjectLink link;
        link.id = u"L1"_s;
        link.sourceType = LinkObjectType::Reminder;
        link.sourceID = u"r1"_s;
        link.targetType = LinkObjectType::Event;
        link.targetID = u"tvevent1:abc"_s;
        QVERIFY(waitForTask(f.links.add(link)));

        QSignalSpy focus(f.sidebar.get(), &RemindersSidebarModel::focusChanged);
        QCOMPARE(f.sidebar->focusOf(u"r1"_s), ReminderRowFocus::Normal);
        f.host.setEditedEvent(u"tvevent1:abc"_s);
        QCOMPARE(f.sidebar->focusOf(u"r1"_s), ReminderRowFocus::Focused);
        QCOMPARE(f.sidebar->focusOf(u"r2"_s), ReminderRowFocus::Dimmed);
        // An event without linked reminders sets nothing apart.
        f.host.setEditedEvent(u"tvevent1:other"_s);
        QCOMPARE(f.sidebar->focusOf(u"r2"_s), ReminderRowFocus::Normal);
        QCOMPARE(focus.size(), 2);
    }

    void autoPlaceStaysBusyUntilTheApplyEnds()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"Write the report"_s);
        f.r.reload();
        QVERIFY(f.r.reminders().setDuration(3600, u"r1"_s));
        QVERIFY(f.sidebar->canAutoPlace());
        waitForTask(f.sidebar->requestProposals());
        QVERIFY(f.sidebar->showsProposals());
        QCOMPARE(f.sidebar->proposals().size(), 1);

        QCoro::Task<> applying = f.sidebar->applyProposals();
        QVERIFY(!f.sidebar->showsProposals());
        // A second apply, or a new request, waits for the first to end.
        if (f.sidebar->isApplying()) {
            QVERIFY(!f.sidebar->canAutoPlace());
            waitForTask(f.sidebar->requestProposals());
            QVERIFY(!f.sidebar->showsProposals());
        }
        waitForTask(applying);
        QVERIFY(f.sidebar->canAutoPlace());
        QVERIFY(f.r.stored(u"r1"_s)->dueDateComponents().has_value());
    }

    void anEmptyProposalShowsNoSheet()
    {
        SidebarFixture f;
        f.r.putReminder(u"r1"_s, u"No duration"_s);
        f.r.reload();
        waitForTask(f.sidebar->requestProposals());
        QVERIFY(!f.sidebar->showsProposals());
        QVERIFY(!f.sidebar->isProposing());
    }
};

TALVOR_TEST_MAIN(RemindersSidebarModelTest)
#include "tst_reminderssidebarmodel.moc"
