#include "calendar/blocks/model/GhostBox.h"
#include "calendar/blocks/view/DayColumnDecorator.h"
#include "calendar/blocks/view/EventBlockView.h"
#include "calendar/blocks/view/BlockPictures.h"
#include "calendar/blocks/view/GhostOverlay.h"
#include "calendar/blocks/view/ReminderDropArea.h"
#include "calendar/blocks/view/RestingBlock.h"
#include "calendar/blocks/view/RestingBlocksLayer.h"
#include "calendar/blocks/view/TravelTimeBar.h"
#include "calendar/canvas/CanvasController.h"
#include "calendar/canvas/view/CalendarCanvasView.h"
#include "calendar/canvas/view/TimeGridView.h"
#include "core/async/BlockingWait.h"
#include "links/drag/DragPayloads.h"
#include "links/model/LinksViewModel.h"
#include "localization/Localization.h"
#include "platform/eventstore/CalendarQColor.h"
#include "toolkit/Motion.h"
#include "store/gateway/EventLinkIdentity.h"
#include "tests/calendar/blocks/view/BlockDescription.h"
#include "tests/calendar/editors/session/EditorFixture.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonDocument>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace talvor;
using namespace talvor::test;

namespace {

// The calendar screen with the event blocks in its columns and the window's ghost layer,
// over the calendar and reminders models of one tree. Saturday 1 March 2025 is today.
struct JoinedCanvas {
    EditorFixture fx;
    GhostBox ghosts {fx.screen.tree.clock()};
    Motion motion;
    LinksViewModel links {std::make_unique<LinkStore>(
        QDir(temporaryHome()).filePath(u"links-%1.json"_qs.arg(++s_count)), fx.screen.tree.clock())};
    // The task in the context pane.
    std::optional<QString> context;
    QStringList opened;
    QWidget window;
    CalendarCanvasView *canvas = nullptr;
    GhostOverlay *overlay = nullptr;

    JoinedCanvas()
    {
        motion.setReduceMotion(true);
        StoreCalendar work = StoreCalendar::create(EntityType::Event, fx.screen.tree.calendar().source);
        work.title = u"Work"_qs;
        work.color = calendarColor(QColor(52, 120, 246));
        if (!fx.screen.tree.store().saveCalendar(work))
            qFatal("cannot create a calendar");
        fx.screen.putEvent(u"Standup"_qs, local(2025, 3, 1, 9, 30), local(2025, 3, 1, 10), work);
        fx.screen.putEvent(u"Design review"_qs, local(2025, 3, 1, 11), local(2025, 3, 1, 12, 30), work);
        fx.screen.putEvent(u"Lunch"_qs, local(2025, 3, 1, 12), local(2025, 3, 1, 13));
        fx.screen.putEvent(u"Early train"_qs, local(2025, 3, 2, 0, 10), local(2025, 3, 2, 1));
        fx.screen.putEvent(u"Dentist"_qs, local(2025, 3, 3, 9), local(2025, 3, 3, 10), work);
        fx.screen.putEvent(u"Night train"_qs, local(2025, 3, 2, 22), local(2025, 3, 3, 2));
        fx.screen.putReminder(u"Send the report"_qs, local(2025, 3, 1, 15));
        fx.screen.putReminder(u"Call the plumber"_qs, std::nullopt);
        std::ignore = fx.screen.travelTimes.setMinutes(30, u"Design review"_qs);
        std::ignore = fx.screen.travelTimes.setMinutes(60, u"Early train"_qs);
        std::ignore = fx.screen.travelTimes.setMinutes(5, u"Dentist"_qs);
        std::ignore = fx.screen.travelTimes.setMinutes(45, u"Send the report"_qs);
        waitForTask(fx.reminders.reload());

        window.setLocale(QLocale(u"en_US"_qs));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        CanvasHooks hooks;
        hooks.openEditor = [this](const EditTarget &target) { opened.append(target.title); };
        canvas = new CalendarCanvasView({fx.screen.model, fx.screen.tree.clock(), nullptr, &fx.screen.travelTimes,
                                         hooks, [this](const ColumnContext &context) { return decorate(context); }},
                                        &window);
        layout->addWidget(canvas);
        overlay = new GhostOverlay(ghosts, motion, &window);
        window.resize(1100, 760);
        const int tick = fx.screen.model.reloadTick();
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window was not shown");
        overlay->setGeometry(window.rect());
        overlay->raise();
        waitForReload(tick);
    }

    std::unique_ptr<ColumnDecorations> decorate(const ColumnContext &context)
    {
        DayColumnBlocks::Services blocks {fx.screen.model,
                                          fx.reminders,
                                          nullptr,
                                          {},
                                          [this] { return this->context; },
                                          &links,
                                          [this](PlannedItem item) { opened.append(item.title()); },
                                          {},
                                          [this](std::optional<CalendarGhost> ghost) { ghosts.setGhost(ghost); },
                                          {},
                                          {},
                                          {},
                                          {},
                                          &fx.screen.travelTimes};
        return std::make_unique<DayColumnDecorator>(context, DayColumnDecorator::Services {blocks, &ghosts, motion});
    }

    // Reads the calendar again after another program wrote to it, a second later.
    void reloadAfterAWrite()
    {
        const int tick = fx.screen.model.reloadTick();
        fx.screen.tree.clock().advance(1);
        waitForTask(fx.screen.model.reload());
        waitForReload(tick);
    }

    void waitForReload(int tickBefore)
    {
        if (!QTest::qWaitFor([&] { return fx.screen.model.reloadTick() != tickBefore; }, 5000))
            qFatal("the calendar did not reload");
        QCoreApplication::processEvents();
    }

    DayColumnView *column(Date day) const
    {
        for (DayColumnView *column : canvas->timeGrid()->columns()) {
            if (column->dayStart() == day)
                return column;
        }
        return nullptr;
    }

    EventBlockView *block(Date day, const QString &title) const
    {
        for (const QPointer<QWidget> &widget : column(day)->blocks()) {
            auto *block = qobject_cast<EventBlockView *>(widget.data());
            if (block && block->item().title() == title)
                return block;
        }
        return nullptr;
    }

    TravelTimeBar *bar(Date day, int minutes) const
    {
        for (TravelTimeBar *bar : column(day)->findChildren<TravelTimeBar *>()) {
            if (bar->minutes() == minutes && bar->isVisibleTo(column(day)))
                return bar;
        }
        return nullptr;
    }

    static inline int s_count = 0;

    ReminderDropArea *dropArea(Date day) const { return column(day)->findChild<ReminderDropArea *>(); }

    // Links the reminder titled `reminder` to the event of `day` titled `event`.
    void link(const QString &reminder, Date day, const QString &event)
    {
        const EventPtr linked = block(day, event)->item().asEvent()->event;
        ObjectLink link;
        link.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        link.sourceType = LinkObjectType::Reminder;
        link.sourceID = reminder;
        link.targetType = LinkObjectType::Event;
        link.targetID = EventLinkIdentity::of(*linked)->encoded();
        QVERIFY(QCoro::waitFor(links.add(link)));
    }

    // What the window shows of the column of `day` in view, as repainted after what came before.
    QImage shown(Date day) const
    {
        QCoreApplication::processEvents();
        return onScreen(day);
    }

    // What the window holds of the column of `day` in view now.
    QImage onScreen(Date day) const
    {
        const QWidget *viewport = canvas->timeGrid()->scroller()->viewport();
        const QRect inView = QRect(column(day)->mapTo(&window, QPoint(0, 0)), column(day)->size()) &
            QRect(viewport->mapTo(&window, QPoint(0, 0)), viewport->size());
        return window.screen()->grabWindow(window.winId()).toImage().copy(inView);
    }

    RestingBlocksLayer *restingLayer(Date day) const
    {
        return dynamic_cast<RestingBlocksLayer *>(column(day)->findChild<QWidget *>(u"calendar.block.resting"_qs));
    }

    // The column of `day` repainted whole, its resting pictures put together as they are now.
    QImage shownComposed(Date day) const
    {
        restingLayer(day)->compose();
        restingLayer(day)->update();
        return shown(day);
    }

    // The column of `day` as its blocks paint themselves, each as its own widget, and back at rest.
    QImage shownByTheBlocks(Date day) const
    {
        const QList<QPointer<QWidget>> blocks = column(day)->blocks();
        for (const QPointer<QWidget> &widget : blocks)
            qobject_cast<EventBlockView *>(widget.data())->setPaintedAtRest(false);
        column(day)->update();
        const QImage painted = shown(day);
        for (const QPointer<QWidget> &widget : blocks)
            qobject_cast<EventBlockView *>(widget.data())->setPaintedAtRest(true);
        QCoreApplication::processEvents();
        return painted;
    }

    void setDarkPalette()
    {
        QPalette dark = window.palette();
        dark.setColor(QPalette::Base, QColor(30, 30, 32));
        dark.setColor(QPalette::Text, QColor(235, 235, 235));
        dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
        window.setPalette(dark);
    }

    // Scrolls the hours so that `hour` is at the top.
    void scrollTo(int hour) const
    {
        canvas->timeGrid()->scroller()->verticalScrollBar()->setValue(hour * 56);
        QCoreApplication::processEvents();
    }
};

// A pointer event as the platform delivers it to the window of `widget`, at `position` in it.
void sendPointer(QWidget *widget, QEvent::Type type, QPointF position, Qt::MouseButtons buttons)
{
    QWidget *window = widget->window();
    const QPointF inWindow = widget->mapTo(window, position);
    QMouseEvent event(type, inWindow, window->mapToGlobal(inWindow),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

void sendMouse(QWidget *widget, QEvent::Type type, QPointF position, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// A left-button drag of `block` from `from` (in the block) by `by`, in steps; the release
// only when `release`.
void drag(QWidget *block, QPointF from, QPointF by, bool release = true)
{
    sendMouse(block, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        sendMouse(block, QEvent::MouseMove, from + by * step / 4, Qt::LeftButton);
    if (release)
        sendMouse(block, QEvent::MouseButtonRelease, from + by, Qt::NoButton);
}

// Counts the resize events of a widget.
class Resizes : public QObject {
public:
    explicit Resizes(QWidget &widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Resize ? 1 : 0;
        return false;
    }
};

QMimeData *reminderDrag(const QByteArray &payload)
{
    auto *data = new QMimeData;
    data->setData(ReminderDragPayload::contentType, payload);
    return data;
}

QByteArray payloadOf(const QString &externalID)
{
    return QJsonDocument(ReminderDragPayload {externalID}.toJson()).toJson(QJsonDocument::Compact);
}

} // namespace

class ColumnJoinTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    // First: once readied, the helper that draws pictures stays for the program's life.
    void aStartDrawsItsPicturesWithoutAHelperAndAStepReadiesOne();
    void blocksPlaceThemselves();
    // A day without blocks shows no resting layer, whose paint would pass for an event's
    // block's (the start's probe takes the first paint of a "calendar.block." widget).
    void aDayWithoutBlocksShowsNoRestingLayer();
    void travelBars_data();
    void travelBars();
    void moveWritesTheSnappedTime_data();
    void moveWritesTheSnappedTime();
    void resizeShowsTheGhostAndWritesTheEnd();
    void aReloadDuringADragTakesTheGhostAway();
    void aReloadKeepsWhatStaysTheSame();
    void aDayStepHandsTheLeavingDaysBlocksToTheNewDay();
    void aDayStepShowsWhatChangedOnTheDaysThatStay();
    void theDaysThatStayFollowWhatChangedBesideTheirEvents_data();
    void theDaysThatStayFollowWhatChangedBesideTheirEvents();
    void theDayAStepWillBringIsDrawnBeforeIt_data();
    void theDayAStepWillBringIsDrawnBeforeIt();
    void taskFocusFollowsTheContextPane();
    void reminderDrops_data();
    void reminderDrops();
    void dropPreviewGoesWithTheReload();
    void restingBlocksArePaintedByTheirColumn_data();
    void restingBlocksArePaintedByTheirColumn();
    void aReadiedColumnPaintsAsItsBlocksDo_data();
    void aReadiedColumnPaintsAsItsBlocksDo();
    void aRestingBlockShowsWhatChanged_data();
    void aRestingBlockShowsWhatChanged();
    void aReminderShowsItsCompletion_data();
    void aReminderShowsItsCompletion();
    void whatComesOverARestingBlockWakesIt_data();
    void whatComesOverARestingBlockWakesIt();
    void thePointerSelectsAndMovesAPaintedBlock();
    void restingBlocksAreListedToAccessibility();
    void aColumnOutOfViewIsReachedOnlyOnceShown();
    void blocksOutOfViewAreDrawnAfterThePaint_data();
    void blocksOutOfViewAreDrawnAfterThePaint();
    void aJustScheduledBlockPopsAndRestsAgain();
    void week_data();
    void week();
};

// The week a start shows draws its pictures on the window's thread alone, however many blocks a
// column shows, in view and after the paint: a helper thread's fonts would cost the start's
// memory. The first step to another day readies the helper.
void ColumnJoinTest::aStartDrawsItsPicturesWithoutAHelperAndAStepReadiesOne()
{
    if (RestingBlock::isHelperReady())
        QSKIP("an earlier test in this program readied the helper");
    JoinedCanvas j;
    j.scrollTo(8);
    const Date saturday = local(2025, 3, 1);
    QStringList titles;
    for (qsizetype i = 0; i < 2 * RestingBlock::sharedBatch; ++i) {
        titles.append(u"Slot %1"_qs.arg(i));
        const int hour = 8 + int(i % 12);
        j.fx.screen.putEvent(titles.last(), local(2025, 3, 1, hour, 0), local(2025, 3, 1, hour + 1, 0));
    }
    // The day a step forward will bring next, readied after the step.
    j.fx.screen.putEvent(u"Retro"_qs, local(2025, 3, 9, 16, 0), local(2025, 3, 9, 17, 0));
    j.reloadAfterAWrite();
    j.window.repaint();
    // Those out of view are drawn while the window waits.
    for (const QString &title : std::as_const(titles)) {
        EventBlockView *block = j.block(saturday, title);
        QVERIFY(block);
        QTRY_VERIFY(block->hasRestingPicture());
    }
    QVERIFY(!RestingBlock::isHelperReady());
    const int tick = j.fx.screen.model.reloadTick();
    j.canvas->controller().step(1);
    j.waitForReload(tick);
    QCoreApplication::processEvents();
    QTRY_VERIFY(!j.canvas->timeGrid()->hasDayToPrepare());
    QTRY_VERIFY(RestingBlock::isHelperReady());
}

void ColumnJoinTest::blocksPlaceThemselves()
{
    JoinedCanvas j;
    DayColumnView *saturday = j.column(local(2025, 3, 1));
    EventBlockView *review = j.block(local(2025, 3, 1), u"Design review"_qs);
    EventBlockView *lunch = j.block(local(2025, 3, 1), u"Lunch"_qs);
    QVERIFY(review && lunch);
    const auto expect = [&](EventBlockView *block) {
        QCOMPARE(block->drag().placement().columnWidth, double(saturday->width()));
        const QRectF frame = block->frame();
        QCOMPARE(block->geometry(),
                 QRect(QPoint(qRound(frame.left()), qRound(frame.top())),
                       QPoint(qRound(frame.right()) - 1, qRound(frame.bottom()) - 1)));
    };
    expect(review);
    QCOMPARE(review->geometry().top(), 11 * 56);
    QVERIFY(review->geometry().right() < lunch->geometry().left());
    // A narrower window: the blocks follow their column's new width.
    j.window.resize(900, 760);
    QCoreApplication::processEvents();
    QTRY_COMPARE(review->drag().placement().columnWidth, double(saturday->width()));
    expect(review);
    expect(lunch);
    QCOMPARE(lunch->geometry().right() + 1, qRound(saturday->width() - DayColumnBlocks::trailingGap));
    // The night train stands in both days, its second part from above the top of the day.
    EventBlockView *morning = j.block(local(2025, 3, 3), u"Night train"_qs);
    QVERIFY(morning);
    QCOMPARE(morning->geometry().top(), -2 * 56);
    QCOMPARE(morning->geometry().bottom() + 1, 2 * 56);
}

void ColumnJoinTest::aDayWithoutBlocksShowsNoRestingLayer()
{
    JoinedCanvas j;
    RestingBlocksLayer *empty = j.restingLayer(local(2025, 3, 5));
    QVERIFY(empty);
    QVERIFY(empty->isHidden());
    RestingBlocksLayer *busy = j.restingLayer(local(2025, 3, 1));
    QVERIFY(busy && busy->isVisible());
}

void ColumnJoinTest::travelBars_data()
{
    QTest::addColumn<Date>("day");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QRect>("frame");
    // 11:00 with 30 minutes: from 10:30, 2 px in from the block's slot (the left half).
    QTest::newRow("within the day") << local(2025, 3, 1) << 30 << u"Design review"_qs << QRect(2, 588, 14, 28);
    // 00:10 with an hour: from the top of the day, 10 minutes tall.
    QTest::newRow("from the day before") << local(2025, 3, 2) << 60 << u"Early train"_qs << QRect(2, 0, 14, 9);
    // 5 minutes: raised to 6 px.
    QTest::newRow("at least 6 px") << local(2025, 3, 3) << 5 << u"Dentist"_qs << QRect(2, 499, 14, 6);
}

void ColumnJoinTest::travelBars()
{
    QFETCH(Date, day);
    QFETCH(int, minutes);
    QFETCH(QString, title);
    QFETCH(QRect, frame);
    JoinedCanvas j;
    TravelTimeBar *bar = j.bar(day, minutes);
    QVERIFY(bar);
    QCOMPARE(bar->geometry(), frame);
    QVERIFY(bar->toolTip().startsWith(u"Travel time: "_qs));
    // Under the block it goes before.
    EventBlockView *block = j.block(day, title);
    QVERIFY(block);
    const QList<QObject *> stack = j.column(day)->children();
    QVERIFY(stack.indexOf(bar) < stack.indexOf(block));
    // A reminder gets no bar, whatever the store holds for it.
    QVERIFY(!j.bar(local(2025, 3, 1), 45));
}

void ColumnJoinTest::moveWritesTheSnappedTime_data()
{
    QTest::addColumn<QPointF>("by");
    QTest::addColumn<Date>("newStart");
    // 09:30 + 20 minutes is 09:50: the nearest quarter is 09:45.
    QTest::newRow("20 minutes down") << QPointF(0, 20 / 60.0 * 56) << local(2025, 3, 1, 9, 45);
    // 23 minutes: 09:53, halves away from zero give 10:00.
    QTest::newRow("23 minutes down") << QPointF(0, 23 / 60.0 * 56) << local(2025, 3, 1, 10);
    // 1.4 columns to the right: the next day at the same time.
    QTest::newRow("a day later") << QPointF(1.4, 0) << local(2025, 3, 2, 9, 30);
}

void ColumnJoinTest::moveWritesTheSnappedTime()
{
    QFETCH(QPointF, by);
    QFETCH(Date, newStart);
    JoinedCanvas j;
    j.scrollTo(8);
    EventBlockView *standup = j.block(local(2025, 3, 1), u"Standup"_qs);
    QVERIFY(standup);
    const QRect placed = standup->geometry();
    const QPointF translation(by.x() * j.column(local(2025, 3, 1))->width(), by.y());
    drag(standup, QPointF(20, 14), translation, false);
    // While it runs the block stays where it was; the ghost follows the pointer over the window.
    QVERIFY(standup->drag().isDragging());
    QCOMPARE(standup->geometry(), placed);
    QVERIFY(j.ghosts.ghost());
    const QRectF start(standup->mapTo(&j.window, QPoint(0, 0)), QSizeF(placed.size()));
    QCOMPARE(j.ghosts.ghost()->rect, start.translated(translation));
    QCOMPARE(j.ghosts.ghost()->title, u"Standup"_qs);
    QCOMPARE(j.overlay->shownRect(), j.ghosts.ghost()->rect.translated(-QPointF(j.overlay->pos())));

    const int tick = j.fx.screen.model.reloadTick();
    sendMouse(standup, QEvent::MouseButtonRelease, QPointF(20, 14) + translation, Qt::NoButton);
    j.waitForReload(tick);
    const std::optional<PlannedItem> moved = j.fx.screen.eventItem(u"Standup"_qs, newStart);
    QVERIFY(moved);
    QCOMPARE(moved->start(), newStart);
    QCOMPARE(moved->end(), newStart.addingSeconds(1800));
    QTRY_VERIFY(!j.ghosts.ghost());
}

void ColumnJoinTest::resizeShowsTheGhostAndWritesTheEnd()
{
    JoinedCanvas j;
    j.scrollTo(8);
    EventBlockView *standup = j.block(local(2025, 3, 1), u"Standup"_qs);
    QVERIFY(standup);
    DayColumnView *saturday = j.column(local(2025, 3, 1));
    // The bottom strip, half an hour down.
    drag(standup, QPointF(20, standup->height() - 3), QPointF(0, 28), false);
    QVERIFY(j.ghosts.ghost());
    const QPointF columnOrigin(saturday->mapTo(&j.window, QPoint(0, 0)));
    QCOMPARE(j.ghosts.ghost()->rect.topLeft(), columnOrigin + QPointF(standup->frame().left(), 9.5 * 56));
    QCOMPARE(j.ghosts.ghost()->rect.height(), 56.0);
    QCOMPARE(j.ghosts.ghost()->subtitle, u"9:30\u202FAM – 10:30\u202FAM"_qs);

    const int tick = j.fx.screen.model.reloadTick();
    sendMouse(standup, QEvent::MouseButtonRelease, QPointF(20, standup->height() - 3 + 28), Qt::NoButton);
    QVERIFY(!j.ghosts.ghost());
    j.waitForReload(tick);
    const std::optional<PlannedItem> resized = j.fx.screen.eventItem(u"Standup"_qs, local(2025, 3, 1));
    QVERIFY(resized);
    QCOMPARE(resized->end(), local(2025, 3, 1, 10, 30));
}

void ColumnJoinTest::aReloadDuringADragTakesTheGhostAway()
{
    JoinedCanvas j;
    j.scrollTo(8);
    const QPointer<EventBlockView> standup = j.block(local(2025, 3, 1), u"Standup"_qs);
    drag(standup, QPointF(20, 14), QPointF(0, 60), false);
    QVERIFY(j.ghosts.ghost());
    // Another program changes the calendar: the columns are built anew under the pointer.
    const int tick = j.fx.screen.model.reloadTick();
    waitForTask(j.fx.screen.model.reload());
    j.waitForReload(tick);
    QTRY_VERIFY(!standup);
    QTRY_VERIFY(!j.ghosts.ghost());
    // Nothing was moved.
    QCOMPARE(j.fx.screen.eventItem(u"Standup"_qs, local(2025, 3, 1))->start(), local(2025, 3, 1, 9, 30));
}

void ColumnJoinTest::aReloadKeepsWhatStaysTheSame()
{
    JoinedCanvas j;
    const Date saturday = local(2025, 3, 1);
    const Date monday = local(2025, 3, 3);
    const QPointer<EventBlockView> standup = j.block(saturday, u"Standup"_qs);
    const QPointer<EventBlockView> lunch = j.block(saturday, u"Lunch"_qs);
    const QPointer<EventBlockView> dentist = j.block(monday, u"Dentist"_qs);
    const QPointer<TravelTimeBar> reviewTrip = j.bar(saturday, 30);
    const QPointer<TravelTimeBar> dentistTrip = j.bar(monday, 5);
    QVERIFY(standup && lunch && dentist && reviewTrip && dentistTrip);
    const CalendarItem *standupRead = standup->item().calendarItem().get();
    const CalendarItem *dentistRead = dentist->item().calendarItem().get();

    // Another program renames the lunch, and the review's trip gets longer.
    const EventPtr renamed = j.fx.screen.eventItem(u"Lunch"_qs, saturday)->asEvent()->event;
    renamed->setTitle(u"Long lunch"_qs);
    QVERIFY(j.fx.screen.storeGateway.saveEvent(renamed).hasValue());
    std::ignore = j.fx.screen.travelTimes.setMinutes(40, u"Design review"_qs);
    const int tick = j.fx.screen.model.reloadTick();
    j.fx.screen.tree.clock().advance(1);
    waitForTask(j.fx.screen.model.reload());
    j.waitForReload(tick);

    // What came back unchanged stays as it was, with the objects it was built with: the
    // standup beside the renamed lunch, and Monday's column whole.
    QCOMPARE(j.block(saturday, u"Standup"_qs), standup.data());
    QCOMPARE(standup->item().calendarItem().get(), standupRead);
    QCOMPARE(j.block(monday, u"Dentist"_qs), dentist.data());
    QCOMPARE(dentist->item().calendarItem().get(), dentistRead);
    QCOMPARE(j.bar(monday, 5), dentistTrip.data());
    // The lunch's block takes the item as read again, and the review gets the new trip.
    QCOMPARE(j.block(saturday, u"Long lunch"_qs), lunch.data());
    QCOMPARE(lunch->drag().item().title(), u"Long lunch"_qs);
    QVERIFY(j.bar(saturday, 40));
    QTRY_VERIFY(!reviewTrip);
    const QList<QObject *> stack = j.column(saturday)->children();
    QVERIFY(stack.indexOf(j.bar(saturday, 40)) < stack.indexOf(j.block(saturday, u"Design review"_qs)));
}

void ColumnJoinTest::aDayStepHandsTheLeavingDaysBlocksToTheNewDay()
{
    JoinedCanvas j;
    const Date saturday = local(2025, 3, 1);
    const Date nextSaturday = local(2025, 3, 8);
    j.fx.screen.putEvent(u"Retro"_qs, local(2025, 3, 8, 16), local(2025, 3, 8, 17));
    j.fx.screen.putEvent(u"Brunch"_qs, local(2025, 3, 8, 11), local(2025, 3, 8, 12));
    DayColumnView *leaving = j.column(saturday);
    QList<QPointer<QWidget>> before = leaving->blocks();
    QCOMPARE(before.size(), 4);

    const int tick = j.fx.screen.model.reloadTick();
    j.fx.screen.tree.clock().advance(1);
    j.canvas->controller().step(1);
    j.waitForReload(tick);

    // Saturday's column now shows the next Saturday, its blocks the new items at their times.
    QVERIFY(!j.column(saturday));
    QCOMPARE(j.column(nextSaturday), leaving);
    QCOMPARE(j.canvas->timeGrid()->columns().last(), leaving);
    EventBlockView *retro = j.block(nextSaturday, u"Retro"_qs);
    EventBlockView *brunch = j.block(nextSaturday, u"Brunch"_qs);
    QVERIFY(retro && brunch);
    QVERIFY(before.contains(retro) && before.contains(brunch));
    QCOMPARE(leaving->blocks().size(), 2);
    QCOMPARE(retro->y(), 16 * 56);
    QCOMPARE(retro->drag().item().title(), u"Retro"_qs);
    QCOMPARE(retro->objectName(), u"calendar.block."_qs + retro->item().id());
    QCOMPARE(brunch->y(), 11 * 56);
    // The blocks no item took go; no travel bar stays from the day that left.
    for (const QPointer<QWidget> &block : before) {
        if (block != retro && block != brunch)
            QTRY_VERIFY(!block);
    }
    QVERIFY(!j.bar(nextSaturday, 30) && !j.bar(nextSaturday, 45));

    // A click on a block that took over opens its new item, and its drag moves it.
    QTest::mouseClick(retro, Qt::LeftButton, {}, QPoint(20, 10));
    QTRY_COMPARE(j.opened.value(0), u"Retro"_qs);
    j.scrollTo(8);
    const int moving = j.fx.screen.model.reloadTick();
    drag(brunch, QPointF(20, 14), QPointF(0, 56));
    j.waitForReload(moving);
    QVERIFY(j.fx.screen.eventItem(u"Brunch"_qs, local(2025, 3, 8, 12)));
}

// A step after another program changed an event of a day that stays shows the change on that
// day's block, told by the store or found by the step's read; the blocks of the others stay as
// they were.
void ColumnJoinTest::aDayStepShowsWhatChangedOnTheDaysThatStay()
{
    JoinedCanvas j;
    const Date sunday = local(2025, 3, 2);
    const Date monday = local(2025, 3, 3);
    const QPointer<EventBlockView> train = j.block(sunday, u"Early train"_qs);
    QVERIFY(train && j.block(monday, u"Dentist"_qs));

    QSignalSpy changed(&j.fx.screen.storeGateway.store(), &EventStore::changed);
    const EventPtr moved = j.fx.screen.eventItem(u"Dentist"_qs, monday)->asEvent()->event;
    moved->setTitle(u"Dentist again"_qs);
    moved->setStartDate(local(2025, 3, 3, 14));
    moved->setEndDate(local(2025, 3, 3, 15));
    QVERIFY(j.fx.screen.storeGateway.saveEvent(moved).hasValue());
    if (changed.isEmpty())
        QVERIFY(changed.wait(10000));
    const int tick = j.fx.screen.model.reloadTick();
    j.fx.screen.tree.clock().advance(1);
    j.canvas->controller().step(1);
    j.waitForReload(tick);

    QVERIFY(!j.column(local(2025, 3, 1)));
    QVERIFY(!j.block(monday, u"Dentist"_qs));
    EventBlockView *dentist = j.block(monday, u"Dentist again"_qs);
    QVERIFY(dentist);
    QCOMPARE(dentist->drag().item().title(), u"Dentist again"_qs);
    QCOMPARE(dentist->y(), 14 * 56);
    QCOMPARE(j.block(sunday, u"Early train"_qs), train.data());

    // An event another program wrote before the store told of it, from a day that stays into
    // a day the step brings beyond the one read ahead: the step's read of that day finds it,
    // and every day it reaches shows it.
    QTRY_VERIFY(!j.canvas->timeGrid()->hasDayToPrepare());
    j.fx.screen.putEvent(u"Long trip"_qs, local(2025, 3, 6, 18), local(2025, 3, 10, 10));
    const int tripTick = j.fx.screen.model.reloadTick();
    j.canvas->controller().step(2);
    j.waitForReload(tripTick);
    QVERIFY(!j.column(monday));
    for (int day = 6; day <= 10; ++day)
        QVERIFY2(j.block(local(2025, 3, day), u"Long trip"_qs), qPrintable(QString::number(day)));
}

// A step hands the days that stay their layout as it was: their blocks and bars still follow
// what changed beside the events since the step before, told to the canvas or not, and a drag
// under way on one of them ends as it does at any reload.
void ColumnJoinTest::theDaysThatStayFollowWhatChangedBesideTheirEvents_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("task in focus") << u"context"_qs;
    QTest::newRow("links of the task in focus") << u"links"_qs;
    QTest::newRow("travel time") << u"travel"_qs;
    QTest::newRow("drag under way") << u"drag"_qs;
    QTest::newRow("drag under way, another button clicked") << u"drag, click"_qs;
}

void ColumnJoinTest::theDaysThatStayFollowWhatChangedBesideTheirEvents()
{
    QFETCH(QString, change);
    JoinedCanvas j;
    j.scrollTo(8);
    const Date sunday = local(2025, 3, 2);
    const Date monday = local(2025, 3, 3);
    const auto focusOf = [&j](Date day, const QString &title) { return accessibleDescription(j.block(day, title)); };
    const QPointer<EventBlockView> dentist = j.block(monday, u"Dentist"_qs);
    QVERIFY(dentist && j.bar(monday, 5));
    // The task's link to Sunday's train is shown; for the links, the task is in focus too.
    j.link(u"Send the report"_qs, sunday, u"Early train"_qs);
    if (change == u"links"_qs) {
        j.context = u"Send the report"_qs;
        j.canvas->setTaskFocus(linkedEventIdentities(j.links, *j.context));
    }
    const int shown = j.fx.screen.model.reloadTick();
    waitForTask(j.fx.screen.model.reload());
    j.waitForReload(shown);
    // Then, the canvas not told: the task comes into focus, it is linked to the dentist too,
    // the dentist's trip gets longer, or the dentist's block is being dragged.
    if (change == u"context"_qs) {
        QCOMPARE(focusOf(sunday, u"Early train"_qs), u"calendar.block.none"_qs);
        j.context = u"Send the report"_qs;
    } else if (change == u"links"_qs) {
        QCOMPARE(focusOf(monday, u"Dentist"_qs), u"calendar.block.dimmed"_qs);
        j.link(u"Send the report"_qs, monday, u"Dentist"_qs);
    } else if (change == u"travel"_qs) {
        QVERIFY(j.fx.screen.travelTimes.setMinutes(20, u"Dentist"_qs));
    } else {
        drag(dentist, QPointF(20, 14), QPointF(0, 60), false);
        QVERIFY(j.ghosts.ghost());
        if (change == u"drag, click"_qs) {
            // The right button pressed and let go while the left one holds the drag.
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent click(type, QPointF(20, 74), dentist->mapToGlobal(QPointF(20, 74)), Qt::RightButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton | Qt::RightButton : Qt::LeftButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(dentist, &click);
            }
            QVERIFY(dentist->drag().isDragging());
        }
    }
    // The step reads the day that comes in only; Sunday and Monday stay.
    const int tick = j.fx.screen.model.reloadTick();
    j.fx.screen.tree.clock().advance(1);
    j.canvas->controller().step(1);
    j.waitForReload(tick);
    QVERIFY(j.fx.screen.model.keptFromTickBefore(sunday, local(2025, 3, 4)));
    if (change == u"context"_qs || change == u"links"_qs) {
        QCOMPARE(focusOf(sunday, u"Early train"_qs), u"calendar.block.linked"_qs);
        QCOMPARE(focusOf(monday, u"Dentist"_qs),
                 change == u"links"_qs ? u"calendar.block.linked"_qs : u"calendar.block.dimmed"_qs);
    } else if (change == u"travel"_qs) {
        QCOMPARE(j.block(monday, u"Dentist"_qs), dentist.data());
        QVERIFY(j.bar(monday, 20));
        QTRY_VERIFY(!j.bar(monday, 5));
    } else {
        QTRY_VERIFY(!dentist);
        QTRY_VERIFY(!j.ghosts.ghost());
        QCOMPARE(j.block(monday, u"Dentist"_qs)->y(), 9 * 56);
    }
}

// After a step, the day a further step the same way brings is drawn while the window waits for
// the next key: that step draws no block picture anew, and its blocks show the day's events.
// Titles of their own, so that no picture of another test serves.
void ColumnJoinTest::theDayAStepWillBringIsDrawnBeforeIt_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QDate>("comingDay");
    // The week shows Saturday 1 to Friday 7 March.
    QTest::newRow("forward") << 1 << QDate(2025, 3, 9);
    QTest::newRow("back") << -1 << QDate(2025, 2, 27);
}

void ColumnJoinTest::theDayAStepWillBringIsDrawnBeforeIt()
{
    QFETCH(int, direction);
    QFETCH(QDate, comingDay);
    JoinedCanvas j;
    const auto at = [comingDay](int hour, int minute) {
        return local(comingDay.year(), comingDay.month(), comingDay.day(), hour, minute);
    };
    const Date day = at(0, 0);
    const QString tag = u"%1 "_qs.arg(direction > 0 ? u"ahead"_qs : u"behind"_qs);
    j.fx.screen.putEvent(tag + u"retro"_qs, at(16, 0), at(17, 0));
    j.fx.screen.putEvent(tag + u"brunch"_qs, at(11, 0), at(12, 15));
    j.fx.screen.putEvent(tag + u"brunch call"_qs, at(11, 30), at(12, 0));
    j.fx.screen.putEvent(tag + u"short"_qs, at(20, 0), at(20, 20));
    // Written as another program writes: the calendar reads them once it reloads.
    j.reloadAfterAWrite();

    const auto step = [&j, direction] {
        const int tick = j.fx.screen.model.reloadTick();
        j.canvas->controller().step(direction);
        j.waitForReload(tick);
        QCoreApplication::processEvents();
    };
    step();
    QVERIFY(!j.column(day));
    QTRY_VERIFY(!j.canvas->timeGrid()->hasDayToPrepare());
    const qsizetype drawn = BlockPictures::shared().bytes();
    // The column readied out of view took its size then: showing it places nothing again.
    const QList<DayColumnView *> readied = j.canvas->timeGrid()->findChildren<DayColumnView *>();
    const auto ready = std::find_if(readied.begin(), readied.end(),
                                    [day](DayColumnView *column) { return column->dayStart() == day; });
    QVERIFY(ready != readied.end() && (*ready)->isHidden());
    const Resizes resizes(**ready);
    step();
    DayColumnView *shown = j.column(day);
    QCOMPARE(shown, *ready);
    QCOMPARE(resizes.count, 0);
    QCOMPARE(shown->blocks().size(), 4);
    QCOMPARE(BlockPictures::shared().bytes(), drawn);
    EventBlockView *brunch = j.block(day, tag + u"brunch"_qs);
    EventBlockView *call = j.block(day, tag + u"brunch call"_qs);
    QVERIFY(brunch && call);
    QCOMPARE(brunch->y(), 11 * 56);
    QVERIFY(call->x() > brunch->x());
    QVERIFY(j.block(day, tag + u"short"_qs)->height() < 34);
}

void ColumnJoinTest::taskFocusFollowsTheContextPane()
{
    JoinedCanvas j;
    const Date saturday = local(2025, 3, 1);
    j.link(u"Send the report"_qs, saturday, u"Standup"_qs);
    const auto focusOf = [&](const QString &title) { return accessibleDescription(j.block(saturday, title)); };
    QCOMPARE(focusOf(u"Standup"_qs), u"calendar.block.none"_qs);

    // The canvas hears of the new task in focus; the blocks follow without a reload.
    j.context = u"Send the report"_qs;
    j.canvas->setTaskFocus(linkedEventIdentities(j.links, *j.context));
    QCOMPARE(focusOf(u"Standup"_qs), u"calendar.block.linked"_qs);
    QCOMPARE(focusOf(u"Send the report"_qs), u"calendar.block.linked"_qs);
    QCOMPARE(focusOf(u"Lunch"_qs), u"calendar.block.dimmed"_qs);
    j.context.reset();
    j.canvas->setTaskFocus(std::nullopt);
    QCOMPARE(focusOf(u"Lunch"_qs), u"calendar.block.none"_qs);
}

void ColumnJoinTest::reminderDrops_data()
{
    QTest::addColumn<bool>("fromThisProgram");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("placed");
    QTest::newRow("a reminder of the lists") << true << payloadOf(u"Call the plumber"_qs) << true;
    QTest::newRow("from another program") << false << payloadOf(u"Call the plumber"_qs) << false;
    QTest::newRow("not JSON") << true << QByteArray("{\"externalID\": ") << false;
    QTest::newRow("no identifier") << true << QByteArray("{\"externalID\":\"\"}") << false;
    QTest::newRow("an identifier of another type") << true << QByteArray("{\"externalID\":7}") << false;
    QTest::newRow("over 4 KiB") << true << payloadOf(QString(5000, u'x')) << false;
}

void ColumnJoinTest::reminderDrops()
{
    QFETCH(bool, fromThisProgram);
    QFETCH(QByteArray, payload);
    QFETCH(bool, placed);
    JoinedCanvas j;
    DayColumnView *sunday = j.column(local(2025, 3, 2));
    ReminderDropArea *area = j.dropArea(local(2025, 3, 2));
    QVERIFY(area);
    QObject source;
    const QObject *from = fromThisProgram ? &source : nullptr;
    const std::unique_ptr<QMimeData> data(reminderDrag(payload));
    // Shown while it hovers, on the quarter hour under the pointer (10:48 → 10:45).
    const double y = 10.8 * 56;
    QCOMPARE(area->enter(*data, from, y), fromThisProgram);
    if (fromThisProgram) {
        QCOMPARE(*area->previewTop(), 10.75 * 56);
        QVERIFY(area->preview()->isVisibleTo(sunday));
        QCOMPARE(area->previewTitle(), placed ? u"Call the plumber"_qs : u"Reminder"_qs);
    }

    const int tick = j.fx.screen.model.reloadTick();
    QCOMPARE(area->drop(*data, from, y), placed);
    QVERIFY(!area->previewTop());
    if (!placed) {
        QCoreApplication::processEvents();
        QCOMPARE(j.fx.screen.model.reloadTick(), tick);
        return;
    }
    // The lists show the new due date at once; the calendar places it after its write.
    const std::optional<DateComponents> due = j.fx.reminders.localReminder(u"Call the plumber"_qs)->dueDateComponents();
    QVERIFY(due);
    QCOMPARE(QList<std::optional<int>>({due->day, due->hour, due->minute}), QList<std::optional<int>>({2, 10, 45}));
    QTRY_VERIFY(j.block(local(2025, 3, 2), u"Call the plumber"_qs));
    QCOMPARE(j.block(local(2025, 3, 2), u"Call the plumber"_qs)->item().start(), local(2025, 3, 2, 10, 45));
}

void ColumnJoinTest::dropPreviewGoesWithTheReload()
{
    JoinedCanvas j;
    ReminderDropArea *area = j.dropArea(local(2025, 3, 2));
    QObject source;
    const std::unique_ptr<QMimeData> data(reminderDrag(payloadOf(u"Call the plumber"_qs)));
    QVERIFY(area->enter(*data, &source, 100));
    // 1 h 47 min after the start of the day: the preview at 01:45.
    QCOMPARE(*area->previewTop(), 98.0);
    const int tick = j.fx.screen.model.reloadTick();
    waitForTask(j.fx.screen.model.reload());
    j.waitForReload(tick);
    QVERIFY(!area->previewTop());
    QVERIFY(!area->preview()->isVisible());

    // A drop sent by the platform without a drag of this program is refused.
    QDropEvent drop(QPointF(20, 300), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(j.column(local(2025, 3, 2)), &drop);
    QVERIFY(!drop.isAccepted());
}

void ColumnJoinTest::restingBlocksArePaintedByTheirColumn_data()
{
    QTest::addColumn<QString>("selected");
    QTest::newRow("as read") << QString();
    // Selected while it rests: the column paints its ring.
    QTest::newRow("one selected") << u"Design review"_qs;
}

// Blocks at rest are hidden widgets whose pictures their column paints in their drawing order:
// the column looks as it does with every block its own widget.
void ColumnJoinTest::restingBlocksArePaintedByTheirColumn()
{
    QFETCH(QString, selected);
    JoinedCanvas j;
    j.scrollTo(8);
    const Date saturday = local(2025, 3, 1);
    DayColumnView *column = j.column(saturday);
    QCOMPARE(column->blocks().size(), 4);
    if (!selected.isEmpty()) {
        j.fx.screen.model.setSelectedID(j.block(saturday, selected)->itemID());
        QCoreApplication::processEvents();
    }
    for (const QPointer<QWidget> &widget : column->blocks()) {
        auto *block = qobject_cast<EventBlockView *>(widget.data());
        QVERIFY(block);
        // The reminder's block keeps its widget for its completion button.
        const bool reminder = block->findChild<QWidget *>(u"calendar.block.complete"_qs);
        QCOMPARE(block->rests(), !reminder);
        QCOMPARE(block->isHidden(), !reminder);
    }
    QWidget *layer = column->findChild<QWidget *>(u"calendar.block.resting"_qs);
    QVERIFY(layer && layer->isVisible());
    const QImage painted = j.shown(saturday);
    for (const QPointer<QWidget> &widget : column->blocks())
        qobject_cast<EventBlockView *>(widget.data())->setPaintedAtRest(false);
    for (const QPointer<QWidget> &widget : column->blocks())
        QVERIFY(widget->isVisible());
    QCOMPARE(painted, j.shown(saturday));
}

void ColumnJoinTest::aReadiedColumnPaintsAsItsBlocksDo_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("blocks");
    QTest::addColumn<bool>("dark");
    // What changes between the day's readying and the step that shows it.
    QTest::addColumn<QString>("change");
    // The week shows Saturday 1 to Friday 7 March; the second step brings the day readied.
    QTest::newRow("side by side, light, forward") << 1 << u"side by side"_qs << false << QString();
    QTest::newRow("side by side, dark, back") << -1 << u"side by side"_qs << true << QString();
    // A long event under a shorter one, which lies over it.
    QTest::newRow("overlapping, light, back") << -1 << u"overlapping"_qs << false << QString();
    QTest::newRow("overlapping, dark, forward") << 1 << u"overlapping"_qs << true << QString();
    QTest::newRow("selected before the step, light, forward") << 1 << u"side by side"_qs << false << u"selected"_qs;
    QTest::newRow("selected before the step, dark, back") << -1 << u"overlapping"_qs << true << u"selected"_qs;
    QTest::newRow("dark before the step, forward") << 1 << u"side by side"_qs << false << u"palette"_qs;
}

// The day a step brings is readied while the window waits, and its resting pictures are blended
// as one image where they lie apart: the column shows exactly what its blocks paint as widgets of
// their own, translucent fills over the hour lines and a travel bar, each picture blended once.
// What changed after the readying shows at the step, which then draws each picture.
void ColumnJoinTest::aReadiedColumnPaintsAsItsBlocksDo()
{
    QFETCH(int, direction);
    QFETCH(QString, blocks);
    QFETCH(bool, dark);
    QFETCH(QString, change);
    JoinedCanvas j;
    if (dark)
        j.setDarkPalette();
    j.scrollTo(8);
    const QDate coming = direction > 0 ? QDate(2025, 3, 9) : QDate(2025, 2, 27);
    const auto at = [coming](int hour, int minute) {
        return local(coming.year(), coming.month(), coming.day(), hour, minute);
    };
    const Date day = at(0, 0);
    // Titles of their own, so that no picture of another test serves.
    const QString tag =
        u"%1 %2 %3 %4 "_qs.arg(blocks, dark ? u"dark"_qs : u"light"_qs, QString::number(direction), change);
    j.fx.screen.putEvent(tag + u"planning"_qs, at(11, 0), at(12, 30));
    j.fx.screen.putEvent(tag + u"lunch"_qs, at(12, 0), at(13, 0));
    j.fx.screen.putEvent(tag + u"standup"_qs, at(9, 30), at(10, 0));
    j.fx.screen.putEvent(tag + u"call"_qs, at(14, 0), at(14, 45));
    if (blocks == u"overlapping"_qs)
        j.fx.screen.putEvent(tag + u"offsite"_qs, at(9, 0), at(10, 30));
    std::ignore = j.fx.screen.travelTimes.setMinutes(30, tag + u"planning"_qs);
    j.reloadAfterAWrite();

    const auto step = [&j, direction] {
        const int tick = j.fx.screen.model.reloadTick();
        j.canvas->controller().step(direction);
        j.waitForReload(tick);
    };
    step();
    QTRY_VERIFY(!j.canvas->timeGrid()->hasDayToPrepare());
    QCoreApplication::processEvents();
    if (change == u"selected"_qs) {
        // The readied column, out of view, holds the lunch's block.
        const QList<EventBlockView *> readied = j.canvas->timeGrid()->findChildren<EventBlockView *>();
        const auto lunch = std::find_if(readied.begin(), readied.end(), [&tag](EventBlockView *block) {
            return block->item().title() == tag + u"lunch"_qs;
        });
        QVERIFY(lunch != readied.end());
        j.fx.screen.model.setSelectedID((*lunch)->itemID());
    } else if (change == u"palette"_qs) {
        j.setDarkPalette();
    }
    QCoreApplication::processEvents();
    step();
    RestingBlocksLayer *layer = j.restingLayer(day);
    QVERIFY(layer);
    // As the step's own paint left it.
    const QImage stepped = j.onScreen(day);
    QCOMPARE(layer->paintedComposed(), change.isEmpty());
    QVERIFY(j.bar(day, 30));
    if (blocks == u"overlapping"_qs) {
        EventBlockView *offsite = j.block(day, tag + u"offsite"_qs);
        EventBlockView *standup = j.block(day, tag + u"standup"_qs);
        QVERIFY(offsite && standup && offsite->geometry().intersects(standup->geometry()));
    }
    QCOMPARE(stepped, j.shownByTheBlocks(day));
}

void ColumnJoinTest::aRestingBlockShowsWhatChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("selected") << u"selected"_qs;
    QTest::newRow("the task in focus") << u"focus"_qs;
    QTest::newRow("renamed by another program") << u"renamed"_qs;
    QTest::newRow("the standup moved by another program") << u"moved"_qs;
    QTest::newRow("the window's palette") << u"palette"_qs;
    // Told by the store; the events read again are as they were, their calendar is not.
    QTest::newRow("its calendar's colour") << u"colour"_qs;
    // Woken and left, as the pointer passes over it.
    QTest::newRow("hovered") << u"hovered"_qs;
}

// A resting block keeps the picture it was drawn with until something it shows changes: each
// change shows in its column at once, as the column shows it once every block is placed and
// drawn again (the window made wider and back).
void ColumnJoinTest::aRestingBlockShowsWhatChanged()
{
    QFETCH(QString, change);
    JoinedCanvas j;
    j.scrollTo(8);
    const Date saturday = local(2025, 3, 1);
    EventBlockView *lunch = j.block(saturday, u"Lunch"_qs);
    QVERIFY(lunch && lunch->rests());
    RestingBlocksLayer *layer = j.restingLayer(saturday);
    const QImage before = j.shown(saturday);
    // Put together as it shows before the change, as between two keys: no change may leave it on
    // screen.
    layer->compose();
    if (change == u"selected"_qs) {
        j.fx.screen.model.setSelectedID(lunch->itemID());
    } else if (change == u"focus"_qs) {
        // A task linked to the standup: the lunch is dimmed.
        j.link(u"Send the report"_qs, saturday, u"Standup"_qs);
        j.context = u"Send the report"_qs;
        j.canvas->setTaskFocus(linkedEventIdentities(j.links, *j.context));
        QCOMPARE(accessibleDescription(lunch), u"calendar.block.dimmed"_qs);
    } else if (change == u"renamed"_qs) {
        const EventPtr renamed = j.fx.screen.eventItem(u"Lunch"_qs, saturday)->asEvent()->event;
        renamed->setTitle(u"Long lunch"_qs);
        QVERIFY(j.fx.screen.storeGateway.saveEvent(renamed).hasValue());
        j.reloadAfterAWrite();
        QCOMPARE(j.block(saturday, u"Long lunch"_qs), lunch);
    } else if (change == u"moved"_qs) {
        EventBlockView *standup = j.block(saturday, u"Standup"_qs);
        const EventPtr moved = j.fx.screen.eventItem(u"Standup"_qs, saturday)->asEvent()->event;
        moved->setStartDate(local(2025, 3, 1, 8, 30));
        moved->setEndDate(local(2025, 3, 1, 9));
        QVERIFY(j.fx.screen.storeGateway.saveEvent(moved).hasValue());
        j.reloadAfterAWrite();
        QCOMPARE(j.block(saturday, u"Standup"_qs), standup);
        QCOMPARE(standup->y(), int(8.5 * 56));
    } else if (change == u"colour"_qs) {
        StoreCalendar calendar = *j.fx.screen.tree.store().calendar(j.fx.screen.tree.calendar().identifier);
        calendar.color = calendarColor(QColor(220, 40, 40));
        QVERIFY(j.fx.screen.tree.store().saveCalendar(calendar));
        j.reloadAfterAWrite();
        QCOMPARE(j.block(saturday, u"Lunch"_qs), lunch);
    } else if (change == u"palette"_qs) {
        j.setDarkPalette();
    } else {
        QWidget *layer = j.column(saturday)->findChild<QWidget *>(u"calendar.block.resting"_qs);
        sendPointer(layer, QEvent::MouseMove, lunch->geometry().center(), Qt::NoButton);
        QVERIFY(lunch->isVisible());
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(lunch, &enter);
        QCOMPARE_NE(j.shown(saturday), before);
        // Only the woken block's own widget shows it, however much of the column is repainted.
        j.restingLayer(saturday)->update();
        const QImage hovered = j.shown(saturday);
        QCOMPARE(hovered, j.shownByTheBlocks(saturday));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(lunch, &leave);
        QVERIFY(lunch->rests());
    }
    const QImage changed = j.shown(saturday);
    if (change == u"hovered"_qs)
        QCOMPARE(changed, before);
    else
        QCOMPARE_NE(changed, before);
    QVERIFY(lunch->rests());
    QCOMPARE(j.shownByTheBlocks(saturday), changed);
    // Put together again as it shows now.
    QCOMPARE(j.shownComposed(saturday), changed);
    QVERIFY(layer->paintedComposed());
    const QSize size = j.window.size();
    j.window.resize(size + QSize(60, 0));
    QCoreApplication::processEvents();
    QVERIFY(j.shown(saturday) != changed);
    j.window.resize(size);
    QCOMPARE(j.shown(saturday), changed);
}

void ColumnJoinTest::aReminderShowsItsCompletion_data()
{
    QTest::addColumn<bool>("fromItsBlock");
    // Shown done at once.
    QTest::newRow("from its block") << true;
    // Elsewhere in the program, on the object the block holds: the reload keeps the block, and
    // it shows the reminder done once it is drawn again.
    QTest::newRow("elsewhere") << false;
}

void ColumnJoinTest::aReminderShowsItsCompletion()
{
    QFETCH(bool, fromItsBlock);
    JoinedCanvas j;
    j.scrollTo(8);
    const Date saturday = local(2025, 3, 1);
    EventBlockView *report = j.block(saturday, u"Send the report"_qs);
    QVERIFY(report && !report->item().asReminder()->reminder->isCompleted());
    auto *complete = report->findChild<QToolButton *>(u"calendar.block.complete"_qs);
    QVERIFY(complete);
    const QImage before = j.shown(saturday);
    const int tick = j.fx.screen.model.reloadTick();
    j.fx.screen.tree.clock().advance(1);
    if (fromItsBlock)
        complete->click();
    else
        waitForTask(j.fx.screen.model.toggleReminderCompleted(report->item()));
    j.waitForReload(tick);
    QCOMPARE(j.block(saturday, u"Send the report"_qs), report);
    QVERIFY(report->item().asReminder()->reminder->isCompleted());
    const QImage atOnce = j.shown(saturday);
    if (fromItsBlock)
        QVERIFY(atOnce != before);
    report->update();
    const QImage drawnAgain = j.shown(saturday);
    QVERIFY(drawnAgain != before);
    if (fromItsBlock)
        QCOMPARE(drawnAgain, atOnce);
}

void ColumnJoinTest::whatComesOverARestingBlockWakesIt_data()
{
    QTest::addColumn<QEvent::Type>("type");
    QTest::newRow("the pointer") << QEvent::MouseMove;
    QTest::newRow("a drag entering") << QEvent::DragEnter;
    QTest::newRow("a drag moving") << QEvent::DragMove;
}

// What comes over a resting block on its column wakes that block, the topmost one there; the
// pointer leaving lets it rest again.
void ColumnJoinTest::whatComesOverARestingBlockWakesIt()
{
    QFETCH(QEvent::Type, type);
    JoinedCanvas j;
    j.scrollTo(8);
    const Date saturday = local(2025, 3, 1);
    EventBlockView *review = j.block(saturday, u"Design review"_qs);
    EventBlockView *lunch = j.block(saturday, u"Lunch"_qs);
    QWidget *layer = j.column(saturday)->findChild<QWidget *>(u"calendar.block.resting"_qs);
    QVERIFY(review && lunch && layer && review->rests() && lunch->rests());
    const QPoint over = review->geometry().center();
    if (type == QEvent::MouseMove) {
        sendPointer(layer, type, over, Qt::NoButton);
    } else {
        // Handed to the layer itself: the application's dispatch of drag events needs a drag
        // of the platform.
        QMimeData note;
        note.setData(ContextDrag::contentType, QByteArray("{}"));
        QObject *target = layer;
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(over, Qt::CopyAction, &note, Qt::LeftButton, Qt::NoModifier);
            target->event(&event);
        } else {
            QDragMoveEvent event(over, Qt::CopyAction, &note, Qt::LeftButton, Qt::NoModifier);
            target->event(&event);
        }
    }
    QVERIFY(review->isVisible());
    QVERIFY(!review->rests());
    // Woken, it follows the pointer without a button, for the cursor its edges show.
    QVERIFY(review->hasMouseTracking());
    QVERIFY(lunch->rests());
    if (type != QEvent::MouseMove)
        return;
    sendPointer(layer, QEvent::MouseMove, over + QPoint(1, 0), Qt::NoButton);
    QVERIFY(review->isHovered());
    // 08:10, an empty hour in view.
    sendPointer(layer, QEvent::MouseMove, QPoint(over.x(), 8 * 56 + 10), Qt::NoButton);
    QVERIFY(!review->isHovered());
    QVERIFY(review->rests());
}

// The pointer on a painted block, as the platform delivers it to the window: the block under it
// takes the click and the drag.
void ColumnJoinTest::thePointerSelectsAndMovesAPaintedBlock()
{
    JoinedCanvas j;
    j.scrollTo(8);
    const Date saturday = local(2025, 3, 1);
    DayColumnView *column = j.column(saturday);
    EventBlockView *standup = j.block(saturday, u"Standup"_qs);
    QVERIFY(standup && standup->rests());
    const QPointF at = QPointF(standup->geometry().topLeft()) + QPointF(20, 14);
    sendPointer(column, QEvent::MouseMove, at, Qt::NoButton);
    sendPointer(column, QEvent::MouseMove, at + QPointF(0, 1), Qt::NoButton);
    sendPointer(column, QEvent::MouseButtonPress, at + QPointF(0, 1), Qt::LeftButton);
    sendPointer(column, QEvent::MouseButtonRelease, at + QPointF(0, 1), Qt::NoButton);
    QCOMPARE(j.fx.screen.model.selectedID(), std::optional<QString>(standup->itemID()));

    // 20 minutes down, in steps: 09:50, written as the nearest quarter.
    const int tick = j.fx.screen.model.reloadTick();
    const QPointF from = at + QPointF(0, 1);
    sendPointer(column, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        sendPointer(column, QEvent::MouseMove, from + QPointF(0, 20 / 60.0 * 56 * step / 4), Qt::LeftButton);
    sendPointer(column, QEvent::MouseButtonRelease, from + QPointF(0, 20 / 60.0 * 56), Qt::NoButton);
    j.waitForReload(tick);
    EventBlockView *moved = j.block(saturday, u"Standup"_qs);
    QVERIFY(moved);
    QCOMPARE(moved->item().start(), local(2025, 3, 1, 9, 45));
}

// Resting blocks are hidden widgets: accessibility lists them as shown, where they are painted,
// with their titles.
void ColumnJoinTest::restingBlocksAreListedToAccessibility()
{
    JoinedCanvas j;
    j.scrollTo(8);
    DayColumnView *column = j.column(local(2025, 3, 1));
    QAccessibleInterface *listed = QAccessible::queryAccessibleInterface(column);
    QVERIFY(listed);
    QStringList titles;
    for (int index = 0; index < listed->childCount(); ++index) {
        QAccessibleInterface *child = listed->child(index);
        auto *block = qobject_cast<EventBlockView *>(child->object());
        if (!block)
            continue;
        // A reminder's block keeps its widget, so the keyboard reaches its completion button.
        auto *complete = block->findChild<QWidget *>(u"calendar.block.complete"_qs);
        QCOMPARE(block->rests(), !complete);
        if (complete)
            QVERIFY(complete->isVisible() && (complete->focusPolicy() & Qt::TabFocus));
        QVERIFY(!child->state().invisible);
        QCOMPARE(child->rect(), QRect(block->mapToGlobal(QPoint(0, 0)), block->size()));
        QCOMPARE(listed->indexOfChild(child), index);
        titles.append(child->text(QAccessible::Name));
    }
    titles.sort();
    QCOMPARE(titles, (QStringList {u"Design review"_qs, u"Lunch"_qs, u"Send the report"_qs, u"Standup"_qs}));
}

// A resting block given an item that was just scheduled shows itself for its pop, then rests
// again where the column placed it.
// A column out of view (the day the next step brings, readied with its blocks, or the day a
// step left there) is out of the reach of the keyboard and of assistive tools until a step
// shows it again: then its reminder's completion button takes the focus again.
void ColumnJoinTest::aColumnOutOfViewIsReachedOnlyOnceShown()
{
    JoinedCanvas j;
    const Date monday = local(2025, 3, 3);
    // Events on the days two steps forward bring, which are readied before their step; none on
    // the day a third step would bring, so that Monday's column stays out of view as it left.
    j.fx.screen.putEvent(u"Ahead brunch"_qs, local(2025, 3, 9, 11), local(2025, 3, 9, 12));
    j.fx.screen.putEvent(u"Further brunch"_qs, local(2025, 3, 10, 11), local(2025, 3, 10, 12));
    j.fx.screen.putReminder(u"Water the plants"_qs, local(2025, 3, 3, 15));
    waitForTask(j.fx.reminders.reload());
    int tick = j.fx.screen.model.reloadTick();
    j.canvas->controller().startReload();
    j.waitForReload(tick);
    QVERIFY(j.column(monday)->findChild<QWidget *>(u"calendar.block.complete"_qs));
    const auto step = [&j](int direction) {
        QTRY_VERIFY(!j.canvas->timeGrid()->hasDayToPrepare());
        const int before = j.fx.screen.model.reloadTick();
        j.canvas->controller().step(direction);
        j.waitForReload(before);
    };
    // What Tab reaches, from the canvas on.
    const auto tabbed = [&j] {
        QList<QWidget *> reached;
        j.canvas->setFocus();
        for (int press = 0; press < 60; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.append(QApplication::focusWidget());
        }
        return reached;
    };
    for (int steps = 0; steps < 3; ++steps)
        step(1);
    QVERIFY(!j.column(monday));
    DayColumnView *away = nullptr;
    for (DayColumnView *column : j.canvas->timeGrid()->findChildren<DayColumnView *>()) {
        if (column->dayStart() == monday)
            away = column;
    }
    QVERIFY(away && !away->isVisible());
    QWidget *complete = away->findChild<QWidget *>(u"calendar.block.complete"_qs);
    QVERIFY(complete && !complete->isVisible());
    QVERIFY(!away->blocks().isEmpty());
    for (const QPointer<QWidget> &block : away->blocks())
        QVERIFY(QAccessible::queryAccessibleInterface(block)->state().invisible);
    for (QWidget *reached : tabbed())
        QVERIFY(!away->isAncestorOf(reached));

    // Three steps back bring Monday back in that column, blocks and all.
    for (int steps = 0; steps < 3; ++steps)
        step(-1);
    QCOMPARE(j.column(monday), away);
    QVERIFY(complete->isVisible());
    for (const QPointer<QWidget> &block : away->blocks())
        QVERIFY(!QAccessible::queryAccessibleInterface(block)->state().invisible);
    QVERIFY(tabbed().contains(complete));
}

void ColumnJoinTest::blocksOutOfViewAreDrawnAfterThePaint_data()
{
    // Where the hours stand when the window paints the new blocks.
    QTest::addColumn<int>("scrolledTo");
    QTest::newRow("the evening out of view") << 8;
    QTest::newRow("scrolled to the evening first") << 14;
}

// New blocks draw no picture before their column paints: the paint draws those in view, and
// those out of view are drawn while the window waits. A block scrolled into view before then
// shows as its widget paints it.
void ColumnJoinTest::blocksOutOfViewAreDrawnAfterThePaint()
{
    QFETCH(int, scrolledTo);
    JoinedCanvas j;
    j.scrollTo(8);
    const Date saturday = local(2025, 3, 1);
    j.window.setUpdatesEnabled(false);
    j.fx.screen.putEvent(u"Tea with Mira"_qs, local(2025, 3, 1, 16), local(2025, 3, 1, 17));
    j.fx.screen.putEvent(u"Late call"_qs, local(2025, 3, 1, 22), local(2025, 3, 1, 23));
    j.reloadAfterAWrite();
    EventBlockView *tea = j.block(saturday, u"Tea with Mira"_qs);
    EventBlockView *late = j.block(saturday, u"Late call"_qs);
    QVERIFY(tea && late && tea->rests() && late->rests());
    QVERIFY(!tea->hasRestingPicture());
    QVERIFY(!late->hasRestingPicture());
    j.scrollTo(scrolledTo);
    const QWidget *viewport = j.canvas->timeGrid()->scroller()->viewport();
    const auto inView = [&](const EventBlockView *block) {
        return QRect(block->parentWidget()->mapTo(viewport, block->pos()), block->size()).intersects(viewport->rect());
    };
    QVERIFY(inView(tea));
    QCOMPARE(inView(late), scrolledTo > 8);
    j.window.setUpdatesEnabled(true);
    j.window.repaint();
    QVERIFY(tea->hasRestingPicture());
    QCOMPARE(late->hasRestingPicture(), inView(late));
    QTRY_VERIFY(late->hasRestingPicture());
    j.scrollTo(14);
    QCOMPARE(j.shown(saturday), j.shownByTheBlocks(saturday));
}

void ColumnJoinTest::aJustScheduledBlockPopsAndRestsAgain()
{
    JoinedCanvas j;
    const Date saturday = local(2025, 3, 1);
    EventBlockView *standup = j.block(saturday, u"Standup"_qs);
    QVERIFY(standup && standup->rests());
    const QRect placed = standup->geometry();
    bool shown = false;
    QObject::connect(standup, &EventBlockView::restingAreaChanged, standup,
                     [&] { shown = shown || standup->isVisible(); });
    j.fx.screen.model.setRecentlyScheduledID(standup->itemID());
    const int tick = j.fx.screen.model.reloadTick();
    waitForTask(j.fx.screen.model.reload());
    j.waitForReload(tick);
    QCOMPARE(j.block(saturday, u"Standup"_qs), standup);
    QVERIFY(shown);
    QTRY_VERIFY(standup->rests());
    QCOMPARE(standup->geometry(), placed);
}

void ColumnJoinTest::week_data()
{
    addSchemeRows();
}

void ColumnJoinTest::week()
{
    QFETCH(Scheme, scheme);
    applyScheme(scheme);
    JoinedCanvas j;
    j.scrollTo(8);
    QVERIFY(j.bar(local(2025, 3, 1), 30));
    QVERIFY(j.block(local(2025, 3, 1), u"Send the report"_qs));
    // The standup dragged towards Sunday afternoon: faint in place, its ghost at the pointer.
    EventBlockView *standup = j.block(local(2025, 3, 1), u"Standup"_qs);
    drag(standup, QPointF(20, 14), QPointF(j.column(local(2025, 3, 1))->width() * 1.2, 4 * 56), false);
    QVERIFY(j.ghosts.ghost());
    QVERIFY(j.overlay->rect().contains(j.overlay->shownRect().toRect()));
    QVERIFY(QFile::exists(saveScreen(j.window, u"calendar-week-blocks"_qs, scheme)));
    // The block goes with the fixture in the middle of its drag, writing nothing.
}

TALVOR_TEST_MAIN(ColumnJoinTest)
#include "tst_columnjoin.moc"
