/*
 * Checks the block specs that DayColumnBlocks builds for events and reminders: their placement,
 * their flags and the handlers they carry. Each test makes its own column, asks it for a spec and
 * calls the handlers directly, with no widget or pointer involved. Effects are then read from the
 * lists the hooks fill, from the models, or from the calendar tree once a write has landed.
 */
#include "calendar/blocks/model/DayColumnBlocks.h"
#include "core/async/BlockingWait.h"
#include "localization/Localization.h"
#include "tests/calendar/editors/session/EditorFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

// The blocks of one column over the calendar and reminders models of a real tree, with the
// application's hooks written down.
struct BlockColumn {
    // Declared ahead of the blocks, whose initializer takes the models inside it; members are
    // built in order of declaration and destroyed in reverse, so the models outlive the blocks.
    EditorFixture fx;
    QStringList opened;
    // Keeps the empty optionals too, so that clearing a ghost can be told from no call at all.
    QList<std::optional<CalendarGhost>> ghosts;
    QStringList links;
    QStringList invitations;
    QStringList notes;
    // The hooks capture this, so a column must stay where it was made: in a copy they would still
    // write to the first one's lists.
    DayColumnBlocks blocks {DayColumnBlocks::Services {
        fx.screen.model,
        fx.reminders,
        nullptr,
        {},
        {},
        nullptr,
        [this](PlannedItem item) { opened.append(item.title()); },
        [] { return QRectF(300, 40, 120, 1344); },
        [this](std::optional<CalendarGhost> ghost) { ghosts.append(ghost); },
        [](QPointF point) { return point.x() < 200; },
        [this](EventPtr event, QString row) -> QCoro::Task<bool> {
            links.append(event->title() + u" → "_qs + row);
            co_return true;
        },
        [this](QString contact, EventPtr event) { invitations.append(contact + u" → "_qs + event->title()); },
        [this](QString note, QString, QString, EventPtr event) { notes.append(note + u" → "_qs + event->title()); }}};

    BlockSpec spec(const PlannedItem &item, double zIndex = 1)
    {
        // The two halves are shares of the 120 px column, which gives a block at 60 px, 60 px
        // wide.
        return blocks.spec(LaidOutItem {item, 0.5, 0.5, zIndex}, local(2025, 3, 5), 120);
    }
};

} // namespace

class DayColumnBlocksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function, so none depends on the language the shared
    // Localization held before.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void placeAndFlags();
    void eventActions();
    void reminderActions();
    void resizeGhosts();
};

void DayColumnBlocksTest::placeAndFlags()
{
    BlockColumn column;
    column.fx.screen.tree.put(column.fx.screen.tree.calendar(), u"dentist.ics"_qs,
                              GatewayFixture::singleEvent(u"dentist"_qs));
    const PlannedItem dentist = *column.fx.screen.eventItem(u"Dentist"_qs, local(2025, 3, 5));
    const BlockSpec spec = column.spec(dentist, 10);
    QCOMPARE(spec.placement.x, 60.0);
    QCOMPARE(spec.placement.width, 60.0);
    QCOMPARE(spec.placement.columnWidth, 120.0);
    QCOMPARE(spec.placement.trailingGap, 2.0);
    QCOMPARE(spec.placement.handleHeight, 8.0);
    QVERIFY(spec.isEmphasized);
    QVERIFY(!column.spec(dentist, 9).isEmphasized);
    // NaN compares false with any number, so a stacking order that is not a number must leave the
    // block plain.
    QVERIFY(!column.spec(dentist, std::nan("")).isEmphasized);
    QVERIFY(!spec.isSelected);
    column.fx.screen.model.setSelectedID(dentist.id());
    // The spec is asked for again because the earlier one was built before the selection changed.
    QVERIFY(column.spec(dentist).isSelected);
}

void DayColumnBlocksTest::eventActions()
{
    BlockColumn column;
    column.fx.screen.tree.put(column.fx.screen.tree.calendar(), u"dentist.ics"_qs,
                              GatewayFixture::singleEvent(u"dentist"_qs));
    const PlannedItem dentist = *column.fx.screen.eventItem(u"Dentist"_qs, local(2025, 3, 5));
    const BlockSpec spec = column.spec(dentist);
    // An event has no return to the list and no completion mark.
    QVERIFY(!spec.handlers.onReturnToList);
    QVERIFY(!spec.onToggleComplete);

    // A click selects and opens it.
    spec.onSelect();
    QCOMPARE(column.fx.screen.model.selectedID(), std::optional(dentist.id()));
    QCOMPARE(column.opened, QStringList {u"Dentist"_qs});

    // The handler's task yields what the link hook returns, here true.
    QVERIFY(waitForTask(spec.handlers.onDropOnRow(u"task-1"_qs)));
    QCOMPARE(column.links, QStringList {u"Dentist → task-1"_qs});
    spec.onDropContact(u"contact-1"_qs, u"any name"_qs);
    QCOMPARE(column.invitations, QStringList {u"contact-1 → Dentist"_qs});
    spec.onDropNote(u"note-1"_qs, u"folder"_qs, u"Minutes"_qs);
    QCOMPARE(column.notes, QStringList {u"note-1 → Dentist"_qs});

    // A move writes the event at its new start.
    spec.handlers.onMove(local(2025, 3, 5, 11));
    // The handler returns before the write is done, so the event is looked up again until its new
    // start shows.
    QTRY_VERIFY(column.fx.screen.eventItem(u"Dentist"_qs, local(2025, 3, 5))->start() == local(2025, 3, 5, 11));
}

void DayColumnBlocksTest::reminderActions()
{
    BlockColumn column;
    column.fx.screen.putReminder(u"Errand"_qs, local(2025, 3, 5, 9));
    waitForTask(column.fx.reminders.reload());
    const PlannedItem errand = *column.fx.screen.reminderItem(u"Errand"_qs);
    const BlockSpec spec = column.spec(errand);
    QVERIFY(!spec.handlers.onDropOnRow);
    QVERIFY(!spec.onDropContact);
    QVERIFY(!spec.onDropNote);
    QVERIFY(spec.handlers.onReturnToList);
    QVERIFY(spec.onToggleComplete);

    // A click only selects it.
    spec.onSelect();
    QCOMPARE(column.fx.screen.model.selectedID(), std::optional(errand.id()));
    QVERIFY(column.opened.isEmpty());

    // A move shows the snapped due date in the list at once, then writes it.
    const auto listed = [&] {
        // Reads the reminders model's own copy, not the stored reminder; a missing reminder or due
        // date gives an empty optional.
        const ReminderPtr reminder = column.fx.reminders.localReminder(u"Errand"_qs);
        return reminder && reminder->dueDateComponents() ? reminder->dueDateComponents()->date() : std::nullopt;
    };
    spec.handlers.onMove(local(2025, 3, 5, 11, 5));
    // Compared without waiting: 11:05 must already be listed as 11:00 when the handler returns.
    // Only the stored reminder, checked next, is given time to follow.
    QCOMPARE(listed(), std::optional(local(2025, 3, 5, 11)));
    QTRY_COMPARE(column.fx.screen.reminderNamed(u"Errand"_qs)->dueDateComponents()->date(),
                 std::optional(local(2025, 3, 5, 11)));
}

void DayColumnBlocksTest::resizeGhosts()
{
    BlockColumn column;
    const PlannedItem free = eventItem(u"Lunch"_qs, local(2025, 3, 5, 12), local(2025, 3, 5, 13));
    // The item is const, but its event is reached through a pointer and can still be changed.
    free.asEvent()->event->setAvailability(Availability::Free);
    const BlockSpec spec = column.spec(free);
    // At 56 px an hour, 672 px is 12:00 and 70 px is an hour and a quarter, hence 13:15.
    spec.handlers.onResizePreview(LocalGhost {QRectF(60, 672, 58, 70), u"12:00 – 13:15"_qs});
    QCOMPARE(column.ghosts.size(), 1);
    const CalendarGhost ghost = *column.ghosts.first();
    // The preview arrives in the column's coordinates and is shifted by the origin the rectangle
    // hook returns: 60 + 300 and 672 + 40. Its size is unchanged.
    QCOMPARE(ghost.rect, QRectF(360, 712, 58, 70));
    QCOMPARE(ghost.title, u"Lunch"_qs);
    QCOMPARE(ghost.subtitle, u"12:00 – 13:15"_qs);
    QVERIFY(ghost.isFree);
    spec.handlers.onResizePreview(std::nullopt);
    QCOMPARE(column.ghosts.last(), std::nullopt);
}

TALVOR_TEST_MAIN(DayColumnBlocksTest)
#include "tst_daycolumnblocks.moc"
