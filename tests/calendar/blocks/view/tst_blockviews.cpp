#include "calendar/blocks/model/GhostBox.h"
#include "calendar/blocks/view/BlockPictures.h"
#include "calendar/blocks/view/BlockText.h"
#include "calendar/blocks/view/EventBlockView.h"
#include "calendar/blocks/view/GhostOverlay.h"
#include "calendar/blocks/view/ReminderDropArea.h"
#include "calendar/blocks/view/RestingBlock.h"
#include "calendar/blocks/view/TravelTimeBar.h"
#include "links/drag/DragPayloads.h"
#include "localization/Localization.h"
#include "toolkit/Motion.h"
#include "tests/calendar/blocks/view/BlockDescription.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MarkupShownLiterally.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QThread>
#include <QMimeData>
#include <QTest>
#include <QPointer>
#include <QToolButton>
#include <QToolTip>

#include <memory>

using namespace talvor;
using namespace talvor::test;

namespace {

const Date day = local(2025, 3, 5);

// One day column 120 px wide, 200 px right of the window's edge, with a block placed in it.
struct Column {
    Date columnDay;
    FakeClock clock {Date(1000)};
    GhostBox ghosts {clock};
    Motion motion;
    QWidget window;
    QWidget *column = new QWidget(&window);
    QList<Date> moves;
    QList<Date> ends;
    int selects = 0;
    int opens = 0;
    int toggles = 0;
    QStringList contacts;
    EventBlockView *block = nullptr;

    explicit Column(const PlannedItem &item, Date columnDay = day) : columnDay(columnDay)
    {
        motion.setReduceMotion(true);
        window.resize(400, 1400);
        column->setGeometry(200, 0, 120, 1344);
        block = new EventBlockView(inputs(item), item.id(), &ghosts, motion, column);
        window.show();
    }

    // The inputs of `item` in this column, with its handlers.
    EventBlockView::Inputs inputs(const PlannedItem &item, double width = 120)
    {
        EventBlockView::Inputs inputs(item, {columnDay, 0, width, 120, 2, 8, CivilCalendar()});
        inputs.onSelect = [this] { ++selects; };
        inputs.onOpen = [this] { ++opens; };
        if (item.asReminder()) {
            inputs.onToggleComplete = [this] { ++toggles; };
            inputs.handlers.onReturnToList = [] {};
        } else {
            inputs.onDropContact = [this](QString id, QString) { contacts.append(id); };
        }
        inputs.handlers.onMove = [this](Date start) { moves.append(start); };
        inputs.handlers.onResizeEnd = [this](Date end) { ends.append(end); };
        return inputs;
    }
};

// The block's name as assistive tools read it.
QString accessibleName(QWidget *block)
{
    return QAccessible::queryAccessibleInterface(block)->text(QAccessible::Name);
}

// The tooltip the pointer resting over the block brings up.
QString toolTipShown(QWidget *block)
{
    QToolTip::hideText();
    const QPoint at = block->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, block->mapToGlobal(at));
    QCoreApplication::sendEvent(block, &help);
    return QToolTip::text();
}

// The objects whose accessible interfaces were asked for while it lives: its factory is asked
// first and makes none.
class InterfacesAsked {
public:
    InterfacesAsked()
    {
        asked().clear();
        QAccessible::installFactory(record);
    }
    ~InterfacesAsked() { QAccessible::removeFactory(record); }
    bool contains(const QObject *object) const { return asked().contains(object); }

private:
    static QList<const QObject *> &asked()
    {
        static QList<const QObject *> objects;
        return objects;
    }
    static QAccessibleInterface *record(const QString &, QObject *object)
    {
        asked().append(object);
        return nullptr;
    }
};

// The key of a resting picture of `size` titled `title`, in the application's palette and font.
BlockPictures::Key pictureKey(const QString &title, QSize size = QSize(118, 84))
{
    BlockPictures::Key key;
    key.size = size;
    key.look.base = QColor(0x2f, 0x7d, 0xd6);
    key.palette = QGuiApplication::palette();
    key.font = QGuiApplication::font();
    key.title = title;
    key.timeRange = u"9:00\u202FAM \u2013 10:30\u202FAM"_qs;
    return key;
}

// The pictures in every form a block can rest in.
QList<std::pair<QByteArray, BlockPictures::Key>> restingLooks()
{
    QList<std::pair<QByteArray, BlockPictures::Key>> looks;
    looks.append({"event", pictureKey(u"Standup"_qs)});
    BlockPictures::Key open = pictureKey(u"Call the dentist"_qs);
    open.marked = true;
    looks.append({"open reminder", open});
    BlockPictures::Key done = open;
    done.completed = true;
    done.look.desaturated = true;
    done.look.opacity = 0.6;
    looks.append({"completed reminder", done});
    BlockPictures::Key selected = pictureKey(u"Design review"_qs);
    selected.selected = true;
    looks.append({"selected", selected});
    BlockPictures::Key wrapped =
        pictureKey(u"Lunch with the design team at the corner place by the river"_qs, QSize(64, 110));
    wrapped.titleLines = 3;
    looks.append({"wrapped and elided title", wrapped});
    BlockPictures::Key cut = pictureKey(u"Night shift at the station"_qs, QSize(118, 140));
    cut.cut = 48;
    cut.titleLines = 2;
    looks.append({"cut at the day's top", cut});
    BlockPictures::Key free = pictureKey(u"Maybe: gym"_qs, QSize(90, 30));
    free.look.dashedBorder = true;
    free.look.fillOpacity = 0.12;
    looks.append({"free and short", free});
    BlockPictures::Key sharp = selected;
    sharp.pixelRatio = 2;
    sharp.marked = true;
    looks.append({"selected reminder at twice the pixels", sharp});
    BlockPictures::Key white = pictureKey(u"Flight to Berlin LH 1234"_qs);
    white.look.whiteText = true;
    white.look.fillOpacity = 1;
    looks.append({"white text on a full fill", white});
    return looks;
}

// The lines a block text is wrapped and cut into, as the toolkit writes them: QTextLayout's
// lines, the last or a word too wide for the width cut by QFontMetricsF's elision.
QStringList writtenLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength());
        const bool last = lines.size() + 1 == maxLines && line.textStart() + line.textLength() < text.size();
        if (!last && (line.naturalTextWidth() <= width || metrics.horizontalAdvance(part.trimmed()) <= width)) {
            lines.append(part.trimmed());
            continue;
        }
        lines.append(metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
        if (last)
            break;
    }
    layout.endLayout();
    return lines;
}

PlannedItem nineOClock()
{
    return eventItem(u"Standup"_qs, local(2025, 3, 5, 9), local(2025, 3, 5, 10));
}

} // namespace

Q_DECLARE_METATYPE(talvor::BlockPictures::Key)

class BlockViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void identityAndMenu();
    void theDescriptionReachesToolsAsTheFocusChanges();
    void clicksAndDrags();
    void resizeByTheBottomEdge();
    void completionMark();
    void contextDrops();
    void popsWhenJustScheduled();
    void travelBar();
    void ghostOverlay();
    void aShortGhostShowsItsTimes();
    void edgesShowTheResizeCursor();
    void theGrabberStaysClearOfTheTitle_data();
    void theGrabberStaysClearOfTheTitle();
    void aReloadKeepsTheBlock();
    void aBlockTakenOverShowsItsNewItem_data();
    void aBlockTakenOverShowsItsNewItem();
    void aChangedBlockPaintsWhatItShows_data();
    void aChangedBlockPaintsWhatItShows();
    void anEventOverMidnightShowsItsTextInBothDays();
    void blockPicturesStayWithinTheirBudget();
    void blocksOfOneSizeShareOnlyTheFillTheyShow_data();
    void blocksOfOneSizeShareOnlyTheFillTheyShow();
    void onlyABlockTallEnoughWritesItsTimes();
    void aPictureDrawnOnAHelperThreadIsTheWindowsOwn_data();
    void aPictureDrawnOnAHelperThreadIsTheWindowsOwn();
    void picturesDrawnAtAStartMakeNoHelper();
    void picturesDrawnAtOnceAreThoseDrawnOneByOne();
    void wrappedTextsFollowTheirFontAndWidth();
    void wrappedTextsDrawAsTheirLinesWritten_data();
    void wrappedTextsDrawAsTheirLinesWritten();
    void aBlockTooNarrowForItsTextsShowsItsFillAlone();
    void reminderDropArea();
};

void BlockViewsTest::identityAndMenu()
{
    Column event(nineOClock());
    QCOMPARE(event.block->objectName(), u"calendar.block."_qs + nineOClock().id());
    QCOMPARE(accessibleDescription(event.block), u"calendar.block.none"_qs);
    QCOMPARE(event.block->geometry(), QRect(0, 504, 118, 56));
    QCOMPARE(event.block->menuEntries(), QStringList {u"Edit…"_qs});
    QVERIFY(event.block->acceptDrops());

    const PlannedItem call = reminderItem(u"Call"_qs, local(2025, 3, 5, 9), 1800);
    Column reminder(call);
    QCOMPARE(reminder.block->menuEntries(), (QStringList {u"Edit…"_qs, u"Return to list"_qs}));
    // The menu follows the handlers of the inputs a reload hands over.
    QVERIFY(reminder.block->refill(reminder.inputs(call)));
    QCOMPARE(reminder.block->menuEntries(), (QStringList {u"Edit…"_qs, u"Return to list"_qs}));
    QVERIFY(!reminder.block->acceptDrops());
}

// A block makes no accessible object as it is made: a start makes hundreds, and no tool may be
// running. Its description is its focus whenever a tool asks, through its accessible interface.
void BlockViewsTest::theDescriptionReachesToolsAsTheFocusChanges()
{
    // The blocks' factory is installed with the first block: the recorder is asked before it.
    Column column(nineOClock());
    const PlannedItem retro = eventItem(u"Retro"_qs, local(2025, 3, 5, 14), local(2025, 3, 5, 15));
    EventBlockView *block = nullptr;
    {
        const InterfacesAsked asked;
        // Made hidden in a shown column, as the blocks a column paints at rest are.
        block = new EventBlockView(column.inputs(retro), retro.id(), &column.ghosts, column.motion, column.column);
        QVERIFY(!asked.contains(block));
        QCOMPARE(accessibleDescription(block), u"calendar.block.none"_qs);
        QVERIFY(asked.contains(block));
    }
    block->setFocusState(BlockFocus::Dimmed);
    QCOMPARE(accessibleDescription(block), u"calendar.block.dimmed"_qs);
    // A reload that brings the item in focus, and the block handed to another item out of focus.
    EventBlockView::Inputs linked = column.inputs(retro);
    linked.focus = BlockFocus::Linked;
    QVERIFY(block->refill(std::move(linked)));
    QCOMPARE(accessibleDescription(block), u"calendar.block.linked"_qs);
    QVERIFY(block->takeOver(column.inputs(nineOClock()), nineOClock().id()));
    QCOMPARE(accessibleDescription(block), u"calendar.block.none"_qs);
}

void BlockViewsTest::clicksAndDrags()
{
    Column column(nineOClock());
    EventBlockView *block = column.block;
    const QPoint middle(50, 28);
    QTest::mouseClick(block, Qt::LeftButton, {}, middle);
    QCOMPARE(column.selects, 1);
    QTest::mouseDClick(block, Qt::LeftButton, {}, middle);
    QCOMPARE(column.opens, 1);

    // 3 px is no drag; from 4 px on the ghost follows.
    const int selects = column.selects;
    QTest::mousePress(block, Qt::LeftButton, {}, middle);
    QMouseEvent small(QEvent::MouseMove, QPointF(middle + QPoint(0, 3)),
                      block->mapToGlobal(QPointF(middle + QPoint(0, 3))), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(block, &small);
    QVERIFY(!block->drag().isDragging());
    const QPoint down = middle + QPoint(0, 28);
    QMouseEvent far(QEvent::MouseMove, QPointF(down), block->mapToGlobal(QPointF(down)), Qt::NoButton, Qt::LeftButton,
                    {});
    QCoreApplication::sendEvent(block, &far);
    QVERIFY(block->drag().isDragging());
    QVERIFY(column.ghosts.ghost());
    QCOMPARE(column.ghosts.ghost()->rect, QRectF(200, 504 + 28, 118, 56));
    QCOMPARE(block->look().opacity, 0.2);
    QTest::mouseRelease(block, Qt::LeftButton, {}, down);
    QCOMPARE(column.moves, QList<Date> {local(2025, 3, 5, 9, 30)});
    // A drag does not select.
    QCOMPARE(column.selects, selects);
    QVERIFY(!column.ghosts.ghost());
}

void BlockViewsTest::resizeByTheBottomEdge()
{
    Column column(nineOClock());
    const QPoint bottom(50, 52);
    QTest::mousePress(column.block, Qt::LeftButton, {}, bottom);
    const QPoint lower = bottom + QPoint(0, 14);
    QMouseEvent move(QEvent::MouseMove, QPointF(lower), column.block->mapToGlobal(QPointF(lower)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(column.block, &move);
    QCOMPARE(column.block->drag().bottomDelta(), 14.0);
    QTest::mouseRelease(column.block, Qt::LeftButton, {}, lower);
    QCOMPARE(column.ends, QList<Date> {local(2025, 3, 5, 10, 15)});
    QVERIFY(column.moves.isEmpty());
    QCOMPARE(column.selects, 0);
}

void BlockViewsTest::completionMark()
{
    Column column(reminderItem(u"Call"_qs, local(2025, 3, 5, 9), 3600));
    auto *mark = column.block->findChild<QToolButton *>(u"calendar.block.complete"_qs);
    QVERIFY(mark);
    QCOMPARE(mark->geometry(), QRect(2, 2, 22, 22));
    QTest::mouseClick(mark, Qt::LeftButton);
    QCOMPARE(column.toggles, 1);
    QCOMPARE(column.selects, 0);
}

void BlockViewsTest::contextDrops()
{
    Column column(nineOClock());
    QObject ours;
    QMimeData contact;
    DragPayload::write(contact, ContextDrag {ContextDrag::Contact {u"contact-1"_qs, u"Ana"_qs}});
    // A drag from another program is refused, whatever it carries.
    QVERIFY(!column.block->enterContextDrag(contact, nullptr));
    QVERIFY(!column.block->dropContext(contact, nullptr));
    QVERIFY(column.contacts.isEmpty());

    QVERIFY(column.block->enterContextDrag(contact, &ours));
    QVERIFY(column.block->isDropTargeted());
    QVERIFY(column.block->dropContext(contact, &ours));
    QCOMPARE(column.contacts, QStringList {u"contact-1"_qs});
    QVERIFY(!column.block->isDropTargeted());

    // A note without a note handler, and data that does not decode, are refused.
    QMimeData note;
    DragPayload::write(note, ContextDrag {ContextDrag::Note {u"n-1"_qs, u"f"_qs, u"Minutes"_qs}});
    QVERIFY(!column.block->dropContext(note, &ours));
    QMimeData broken;
    broken.setData(ContextDrag::contentType, "{\"contact\": {\"id\": 1}}");
    QVERIFY(!column.block->dropContext(broken, &ours));
    QCOMPARE(column.contacts.size(), 1);

    // A reminder block takes no context drops at all.
    Column reminder(reminderItem(u"Call"_qs, local(2025, 3, 5, 9), 3600));
    QVERIFY(!reminder.block->enterContextDrag(contact, &ours));
    QVERIFY(!reminder.block->isDropTargeted());
}

void BlockViewsTest::popsWhenJustScheduled()
{
    FakeClock clock;
    GhostBox ghosts(clock);
    Motion motion;
    QWidget column;
    column.resize(120, 1344);
    EventBlockView::Inputs inputs(nineOClock(), {day, 0, 120, 120, 2, 8, CivilCalendar()});
    inputs.popsOnAppear = true;
    auto *block = new EventBlockView(inputs, nineOClock().id(), &ghosts, motion, &column);
    column.show();
    // It starts larger, grown about its top edge and its middle.
    QCOMPARE(block->geometry(), QRect(-9, 504, 137, 65));

    // With reduced motion it stands where it belongs at once.
    motion.setReduceMotion(true);
    QWidget other;
    auto *still = new EventBlockView(inputs, nineOClock().id(), &ghosts, motion, &other);
    other.show();
    QCOMPARE(still->geometry(), QRect(0, 504, 118, 56));
}

void BlockViewsTest::travelBar()
{
    TravelTimeBar bar(Qt::blue, 90);
    QCOMPARE(bar.toolTip(), u"Travel time: 1 h 30 min"_qs);
    QVERIFY(!bar.isHovered());
}

void BlockViewsTest::ghostOverlay()
{
    FakeClock clock;
    GhostBox box(clock);
    Motion motion;
    motion.setReduceMotion(true);
    QWidget window;
    window.resize(400, 400);
    auto *overlay = new GhostOverlay(box, motion, &window);
    overlay->setGeometry(0, 20, 400, 380);
    window.show();
    QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(overlay->shownRect(), QRectF());
    // Without a ghost the layer is hidden, so that it covers nothing the toolkit scrolls.
    QVERIFY(!overlay->isVisible());
    box.setGhost(CalendarGhost {QRectF(50, 70, 100, 56), u"Standup"_qs, Qt::blue, u"09:00 – 10:00"_qs, false});
    QVERIFY(overlay->isVisible());
    // Window coordinates, drawn in the overlay's own.
    QCOMPARE(overlay->shownRect(), QRectF(50, 50, 100, 56));
    box.moveGhost(QRectF(60, 90, 100, 56), false, 180);
    QCOMPARE(overlay->shownRect(), QRectF(60, 70, 100, 56));
    box.setGhost(std::nullopt);
    QVERIFY(!overlay->isVisible());
}

void BlockViewsTest::aShortGhostShowsItsTimes()
{
    FakeClock clock;
    GhostBox box(clock);
    Motion motion;
    motion.setReduceMotion(true);
    QWidget window;
    window.resize(400, 200);
    auto *overlay = new GhostOverlay(box, motion, &window);
    overlay->setGeometry(window.rect());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A quarter-hour block: one line, the title at the leading end.
    const QRect ghost(50, 50, 160, 14);
    box.setGhost(CalendarGhost {QRectF(ghost), u"A"_qs, QColor(40, 40, 160), u"12:30 – 12:45"_qs, false});
    const QImage shown = window.grab().toImage();
    int light = 0;
    for (int y = ghost.top() + 2; y < ghost.bottom() - 1; ++y) {
        for (int x = ghost.center().x(); x < ghost.right() - 2; ++x)
            light += shown.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    }
    // The times are written in the trailing half.
    QVERIFY2(light > 10, qPrintable(QString::number(light)));
}

void BlockViewsTest::edgesShowTheResizeCursor()
{
    Column column(nineOClock());
    EventBlockView *block = column.block;
    QVERIFY(block->hasMouseTracking());
    const auto pointAt = [block](int y) {
        QMouseEvent move(QEvent::MouseMove, QPointF(50, y), block->mapToGlobal(QPointF(50, y)), Qt::NoButton,
                         Qt::NoButton, {});
        QCoreApplication::sendEvent(block, &move);
        return block->testAttribute(Qt::WA_SetCursor) ? block->cursor().shape() : Qt::ArrowCursor;
    };
    QCOMPARE(pointAt(2), Qt::SizeVerCursor);
    QCOMPARE(pointAt(28), Qt::ArrowCursor);
    QCOMPARE(pointAt(block->height() - 2), Qt::SizeVerCursor);
}

void BlockViewsTest::theGrabberStaysClearOfTheTitle_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("grabber");
    QTest::newRow("an hour") << 60 << true;
    QTest::newRow("twenty minutes") << 20 << false;
}

void BlockViewsTest::theGrabberStaysClearOfTheTitle()
{
    QFETCH(int, minutes);
    QFETCH(bool, grabber);
    Column column(eventItem(u"Standup"_qs, local(2025, 3, 5, 9), local(2025, 3, 5, 9).addingSeconds(minutes * 60)));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(column.block, &enter);
    QVERIFY(column.block->isHovered());
    const QImage shown = column.block->grab().toImage();
    int green = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            green += pixel.green() > 150 && pixel.red() < 120 && pixel.blue() < 150 ? 1 : 0;
        }
    }
    QVERIFY2((green > 0) == grabber,
             qPrintable(shown.pixelColor(shown.width() / 2, shown.height() - 4).name() + QString::number(green)));
}

// A block handed another item (a column moved to another day keeps its blocks) names, places
// and describes that item, whether or not its title is the one the block showed.
void BlockViewsTest::aBlockTakenOverShowsItsNewItem_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("another title") << u"Review"_qs;
    QTest::newRow("the same title") << u"Standup"_qs;
    QTest::newRow("a title that looks like markup") << u"<b>Review</b> & <i>notes</i>"_qs;
}

void BlockViewsTest::aBlockTakenOverShowsItsNewItem()
{
    QFETCH(QString, title);
    Column column(nineOClock());
    EventBlockView *block = column.block;
    const PlannedItem next = eventItem(title, local(2025, 3, 5, 14), local(2025, 3, 5, 15, 30));
    QVERIFY(block->takeOver(column.inputs(next), next.id()));
    QCOMPARE(block->itemID(), next.id());
    QCOMPARE(block->objectName(), u"calendar.block."_qs + next.id());
    QCOMPARE(shownToolTip(toolTipShown(block)), title);
    QCOMPARE(accessibleName(block), title);
    QCOMPARE(block->drag().item().title(), title);
    QCOMPARE(block->geometry().top(), 14 * 56);
    QCOMPARE(block->geometry().height(), 84);
    // It moves as its new item's block: a drag from it moves the new item.
    const QPoint middle(50, 40);
    const QPoint down = middle + QPoint(0, 56);
    QTest::mousePress(block, Qt::LeftButton, {}, middle);
    QMouseEvent far(QEvent::MouseMove, QPointF(down), block->mapToGlobal(QPointF(down)), Qt::NoButton, Qt::LeftButton,
                    {});
    QCoreApplication::sendEvent(block, &far);
    QTest::mouseRelease(block, Qt::LeftButton, {}, down);
    QCOMPARE(column.moves, QList<Date> {local(2025, 3, 5, 15)});
}

void BlockViewsTest::aReloadKeepsTheBlock()
{
    Column column(nineOClock());
    QPointer<EventBlockView> block = column.block;
    // The same event read again, renamed, in a column that gave it half the width.
    PlannedItem again = nineOClock();
    again.asEvent()->event->setTitle(u"Standup (renamed)"_qs);
    QVERIFY(block->refill(EventBlockView::Inputs(again, {day, 0, 60, 120, 2, 8, CivilCalendar()})));
    QCOMPARE(block->geometry(), QRect(0, 504, 58, 56));
    QCOMPARE(accessibleName(block), u"Standup (renamed)"_qs);
    QCOMPARE(toolTipShown(block), u"Standup (renamed)"_qs);
    QCOMPARE(block->drag().item().title(), u"Standup (renamed)"_qs);
    // Another item, or a block being dragged, is not taken over.
    QVERIFY(!block->refill(EventBlockView::Inputs(eventItem(u"Other"_qs, local(2025, 3, 5, 9), local(2025, 3, 5, 10)),
                                                  {day, 0, 120, 120, 2, 8, CivilCalendar()})));
    QTest::mousePress(block, Qt::LeftButton, {}, QPoint(50, 28));
    QVERIFY(!block->refill(EventBlockView::Inputs(again, {day, 0, 120, 120, 2, 8, CivilCalendar()})));
    QTest::mouseRelease(block, Qt::LeftButton, {}, QPoint(50, 28));
}

using ItemMaker = std::function<PlannedItem()>;
using BlockChange = std::function<void(Column &)>;
Q_DECLARE_METATYPE(ItemMaker)
Q_DECLARE_METATYPE(BlockChange)

void BlockViewsTest::aChangedBlockPaintsWhatItShows_data()
{
    QTest::addColumn<ItemMaker>("make");
    // What both blocks are given before the first paint, and the change after it.
    QTest::addColumn<BlockChange>("prepare");
    QTest::addColumn<BlockChange>("change");
    const BlockChange nothing = [](Column &) {};
    const BlockChange selected = [](Column &column) { column.block->setSelected(true); };
    // The item read again, as `edit` left it.
    const auto reloaded = [](ItemMaker make, std::function<void(PlannedItem &)> edit, double width = 120) {
        return BlockChange([make, edit, width](Column &column) {
            PlannedItem item = make();
            edit(item);
            QVERIFY(column.block->refill(column.inputs(item, width)));
        });
    };
    const ItemMaker standup = nineOClock;
    const ItemMaker call = [] { return reminderItem(u"Call"_qs, local(2025, 3, 5, 9), 3600); };
    QTest::newRow("renamed") << standup << nothing << reloaded(standup, [](PlannedItem &item) {
        item.asEvent()->event->setTitle(u"Retro"_qs);
    });
    QTest::newRow("later") << standup << nothing << reloaded(standup, [](PlannedItem &item) {
        item.asEvent()->event->setStartDate(local(2025, 3, 5, 9, 15));
        item.asEvent()->event->setEndDate(local(2025, 3, 5, 10, 15));
    });
    QTest::newRow("narrower") << standup << nothing
                              << reloaded(
                                     standup, [](PlannedItem &) {}, 60);
    // The column's day now in another zone: the same frame, other times.
    QTest::newRow("other zone") << standup << nothing << BlockChange([](Column &column) {
        BlockGeometry::Placement placement = column.inputs(nineOClock()).placement;
        placement.calendar = *CivilCalendar::inTimeZone(u"Asia/Tokyo"_qs, QLocale(u"en_US"_qs));
        column.block->setPlacement(placement);
    });
    QTest::newRow("completed") << call << nothing << reloaded(call, [](PlannedItem &item) {
        item.asReminder()->reminder->setCompleted(true);
    });
    QTest::newRow("selected") << standup << nothing << selected;
    QTest::newRow("dimmed") << standup << nothing
                            << BlockChange([](Column &column) { column.block->setFocusState(BlockFocus::Dimmed); });
    const auto repainted = [](QPalette::ColorRole role, QColor color) {
        return BlockChange([role, color](Column &column) {
            QPalette palette = column.block->palette();
            palette.setColor(role, color);
            column.block->setPalette(palette);
        });
    };
    QTest::newRow("dark background") << standup << selected << repainted(QPalette::Base, QColor(u"#1e1e1e"_qs));
    QTest::newRow("other accent") << standup << selected << repainted(QPalette::Highlight, QColor(u"#ff2d55"_qs));
    QTest::newRow("other type") << standup << nothing << BlockChange([](Column &column) {
        QFont font = column.block->font();
        font.setFamily(u"DejaVu Serif"_qs);
        column.block->setFont(font);
    });
}

// A block is painted from a picture of how it rests: whatever it shows after a change must
// look as a block made that way from the start.
void BlockViewsTest::aChangedBlockPaintsWhatItShows()
{
    QFETCH(ItemMaker, make);
    QFETCH(BlockChange, prepare);
    QFETCH(BlockChange, change);
    Column shown(make());
    prepare(shown);
    const QImage before = shown.block->grab().toImage();
    change(shown);
    const QImage after = shown.block->grab().toImage();

    Column fresh(make());
    prepare(fresh);
    change(fresh);
    QCOMPARE(after, fresh.block->grab().toImage());
    QVERIFY(after != before);
}

// Both blocks of an event over midnight are the same size and show the same title and times,
// but the second day's text starts below the part that lies in the day before; its block must
// not take the first day's picture.
void BlockViewsTest::anEventOverMidnightShowsItsTextInBothDays()
{
    const PlannedItem late = eventItem(u"Night shift"_qs, local(2025, 3, 4, 23), local(2025, 3, 5, 1));
    Column first(late, local(2025, 3, 4));
    const QImage evening = first.block->grab().toImage();
    Column second(late);
    QCOMPARE(second.block->size(), first.block->size());
    QCOMPARE(second.block->y(), -56);
    const QImage morning = second.block->grab().toImage();
    // Ink is whatever differs from the fill at the block's right edge.
    const auto inkRows = [](const QImage &image, int from, int to) {
        const QColor fill = image.pixelColor(image.width() - 3, image.height() / 2);
        int ink = 0;
        for (int y = from; y < to; ++y) {
            for (int x = 6; x < image.width() - 6; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                ink += std::abs(pixel.lightness() - fill.lightness()) > 60 ? 1 : 0;
            }
        }
        return ink;
    };
    QVERIFY(inkRows(evening, 0, 20) > 0);
    QCOMPARE(inkRows(morning, 0, 56), 0);
    QVERIFY(inkRows(morning, 56, 76) > 0);
}

using LookChange = std::function<void(BlockLook &)>;
Q_DECLARE_METATYPE(LookChange)

void BlockViewsTest::blocksOfOneSizeShareOnlyTheFillTheyShow_data()
{
    QTest::addColumn<LookChange>("change");
    QTest::newRow("colour") << LookChange([](BlockLook &look) { look.base = QColor(255, 45, 85); });
    QTest::newRow("fill") << LookChange([](BlockLook &look) { look.fillOpacity = 0.9; });
    QTest::newRow("dashed border") << LookChange([](BlockLook &look) { look.dashedBorder = true; });
    QTest::newRow("faded") << LookChange([](BlockLook &look) { look.opacity = 0.32; });
    QTest::newRow("desaturated") << LookChange([](BlockLook &look) { look.desaturated = true; });
}

// Blocks of one size draw their fill once and share it: a look that fills or frames a block
// otherwise keeps a fill of its own, whichever is drawn first.
void BlockViewsTest::blocksOfOneSizeShareOnlyTheFillTheyShow()
{
    QFETCH(LookChange, change);
    // No text, so that the pictures show only their fill and border.
    BlockPictures::Key plain;
    plain.size = QSize(37, 61);
    plain.look.base = QColor(52, 120, 246);
    BlockPictures::Key other = plain;
    change(other.look);
    for (const bool plainFirst : {true, false}) {
        const QImage first = RestingBlock::paint(plainFirst ? plain : other).pixmap.toImage();
        const QImage second = RestingBlock::paint(plainFirst ? other : plain).pixmap.toImage();
        QVERIFY(first != second);
        QCOMPARE(RestingBlock::paint(plainFirst ? plain : other).pixmap.toImage(), first);
    }
}

// A paint hands the pictures it lacks to helper threads: each is drawn there to the pixel as
// the window's thread draws it, with its own text lines, fonts and marks.
void BlockViewsTest::aPictureDrawnOnAHelperThreadIsTheWindowsOwn_data()
{
    QTest::addColumn<BlockPictures::Key>("key");
    for (const auto &[name, key] : restingLooks())
        QTest::newRow(name.constData()) << key;
}

void BlockViewsTest::aPictureDrawnOnAHelperThreadIsTheWindowsOwn()
{
    QFETCH(BlockPictures::Key, key);
    // Drawn on the helper first, so that it lays out and draws everything itself but the
    // backgrounds and marks the threads share.
    RestingBlock::Drawn helpers;
    std::unique_ptr<QThread> helper(QThread::create([&] { helpers = RestingBlock::draw(key); }));
    helper->start();
    QVERIFY(helper->wait(10'000));
    const BlockPictures::Picture windows = RestingBlock::paint(key);
    const QImage own = windows.pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(helpers.image.devicePixelRatio(), key.pixelRatio);
    QCOMPARE(helpers.image.size(), key.size * key.pixelRatio);
    QCOMPARE(helpers.titleBottom, windows.titleBottom);
    QVERIFY(helpers.image == own);
    // The picture shows something: a blank image would match as well.
    QVERIFY(own.pixel(own.width() / 2, own.height() / 2) != own.pixel(0, 0));
}

// Drawing pictures, however many at once, makes no helper thread: only the preparation of a day
// to step to readies one (a column's own test shows that path). Once readied, it writes its
// first texts in the background.
void BlockViewsTest::picturesDrawnAtAStartMakeNoHelper()
{
    QList<BlockPictures::Key> keys;
    for (qsizetype i = 0; i < 3 * RestingBlock::sharedBatch; ++i)
        keys.append(pictureKey(u"Planning %1"_qs.arg(i)));
    BlockPictures kept(64 * 1024 * 1024);
    QCOMPARE(RestingBlock::paintAll(keys, kept).size(), keys.size());
    // A helper started would have written its texts by now.
    QTest::qWait(200);
    QVERIFY(!RestingBlock::isHelperReady());
    RestingBlock::readyHelper(QGuiApplication::font());
    QTRY_VERIFY(RestingBlock::isHelperReady());
}

// Enough pictures for the helper to take part once it is ready: each comes out as drawn alone,
// in its place, and is kept.
void BlockViewsTest::picturesDrawnAtOnceAreThoseDrawnOneByOne()
{
    RestingBlock::readyHelper(QGuiApplication::font());
    QTRY_VERIFY(RestingBlock::isHelperReady());
    QList<BlockPictures::Key> keys;
    for (int round = 0; round < 4; ++round) {
        for (auto [name, key] : restingLooks()) {
            key.title += u" %1"_qs.arg(round);
            keys.append(key);
        }
    }
    BlockPictures kept(64 * 1024 * 1024);
    const QList<BlockPictures::Picture> atOnce = RestingBlock::paintAll(keys, kept);
    QCOMPARE(atOnce.size(), keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const BlockPictures::Picture alone = RestingBlock::paint(keys.at(i));
        QCOMPARE(atOnce.at(i).titleBottom, alone.titleBottom);
        QCOMPARE(atOnce.at(i).pixmap.devicePixelRatio(), keys.at(i).pixelRatio);
        QVERIFY2(atOnce.at(i).pixmap.toImage() == alone.pixmap.toImage(), qPrintable(keys.at(i).title));
        const std::optional<BlockPictures::Picture> found = kept.find(keys.at(i));
        QVERIFY(found);
        QVERIFY(found->pixmap.cacheKey() == atOnce.at(i).pixmap.cacheKey());
    }
    QVERIFY(RestingBlock::paintAll({}, kept).isEmpty());
}

// Writing a time range costs more than the rest of a key: a block too short to show its times
// never writes them, and short blocks that differ only in their times share their picture.
void BlockViewsTest::onlyABlockTallEnoughWritesItsTimes()
{
    Column column(nineOClock());
    const EventBlockView::Inputs inputs = column.inputs(nineOClock());
    const BlockGeometry::Frame frame = BlockGeometry::frame(inputs.item, inputs.placement);
    int asked = 0;
    const auto keyOf = [&](int height, const QString &times) {
        return RestingBlock::key(
            inputs, false, frame,
            [&asked, times] {
                ++asked;
                return times;
            },
            QSize(118, height), 1, column.block->palette(), column.block->font());
    };
    const int shortest = int(BlockGeometry::compactBelow);
    QVERIFY(keyOf(shortest - 1, u"9:00 AM – 10:00 AM"_qs) == keyOf(shortest - 1, u"9:15 AM – 10:15 AM"_qs));
    QCOMPARE(asked, 0);
    QCOMPARE(keyOf(shortest, u"9:00 AM – 10:00 AM"_qs).timeRange, u"9:00 AM – 10:00 AM"_qs);
    QCOMPARE(asked, 1);
}

void BlockViewsTest::blockPicturesStayWithinTheirBudget()
{
    const auto picture = [](int height) {
        QPixmap pixmap(10, height);
        pixmap.fill(Qt::red);
        return BlockPictures::Picture {pixmap, 0};
    };
    const auto key = [](const QString &title) {
        BlockPictures::Key key;
        key.title = title;
        return key;
    };
    // Room for three pictures of 10 by 10.
    BlockPictures pictures(3 * 10 * 10 * 4);
    pictures.keep(key(u"a"_qs), picture(10));
    pictures.keep(key(u"b"_qs), picture(10));
    pictures.keep(key(u"c"_qs), picture(10));
    QVERIFY(pictures.find(key(u"a"_qs)));
    pictures.keep(key(u"d"_qs), picture(10));
    // The one least recently used went.
    QVERIFY(!pictures.find(key(u"b"_qs)));
    QVERIFY(pictures.find(key(u"a"_qs)));
    QVERIFY(pictures.find(key(u"c"_qs)));
    QCOMPARE(pictures.find(key(u"d"_qs))->pixmap.height(), 10);
    QCOMPARE(pictures.bytes(), 3 * 10 * 10 * 4);
    // One larger than the whole budget is not kept.
    pictures.keep(key(u"e"_qs), picture(40));
    QVERIFY(!pictures.find(key(u"e"_qs)));
}

// The lines a block text was wrapped into are kept for the next drawing of the same text: the
// same text in another font, at another width or on fewer lines wraps anew, and a text drawn
// again draws the same pixels.
void BlockViewsTest::wrappedTextsFollowTheirFontAndWidth()
{
    const QString title = u"Quarterly planning with the regional sales and support teams"_qs;
    const auto fontOf = [](int pixelSize) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(pixelSize);
        return font;
    };
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    // The lines drawn, and the pixels.
    const auto drawn = [&](int pixelSize, qreal width, int maxLines) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(fontOf(pixelSize));
        const qreal height = BlockText::drawWrapped(painter, QRectF(0, 0, width, 120), title, maxLines);
        return qRound(height / QFontMetricsF(fontOf(pixelSize)).lineSpacing());
    };
    QCOMPARE(drawn(11, 2000, 4), 1);
    const int small = drawn(11, 180, 4);
    const QImage first = image;
    QVERIFY(small >= 2);
    QVERIFY(drawn(22, 180, 4) > small);
    const int narrow = drawn(11, 60, 4);
    QVERIFY(narrow > small);
    QCOMPARE(drawn(11, 60, 1), 1);
    QCOMPARE(drawn(11, 180, 4), small);
    QCOMPARE(image, first);
}

void BlockViewsTest::wrappedTextsDrawAsTheirLinesWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("struckOut");
    QTest::addColumn<qreal>("pixelRatio");
    QTest::addColumn<int>("narrowest");
    const QStringList texts {
        u"Standup"_qs,
        u"Quarterly planning review with the whole team"_qs,
        u"Weltmeisterschaftsqualifikationsspiel heute"_qs,
        u"Tea  with   Ana"_qs,
        u"Office affluent fifth fjord Toyota AVAWA"_qs,
        u"Планёрка отдела продаж"_qs,
        u"Cafe\u0301 de\u0301jeuner sur l’herbe"_qs,
        u"会議室で四半期の計画を見直す"_qs,
        u"  Leading and trailing  "_qs,
        u"9:00\u202FAM – 10:30\u202FAM"_qs,
    };
    for (const QString &text : texts) {
        QTest::addRow("13 px: %s", qPrintable(text)) << text << 13 << false << qreal(1) << 8;
        QTest::addRow("11 px, struck out: %s", qPrintable(text)) << text << 11 << true << qreal(1) << 8;
        QTest::addRow("13 px at twice the pixels: %s", qPrintable(text)) << text << 13 << false << qreal(2) << 8;
    }
    // Titles that share their first word, in the columns of a crowded hour, down to none: the
    // word's width and the lines cut short that one title measured serve the next.
    for (const QString &text : {u"Event 1234"_qs, u"Event 57"_qs}) {
        QTest::addRow("13 px, narrow: %s", qPrintable(text)) << text << 13 << false << qreal(1) << -3;
        QTest::addRow("11 px, struck out, narrow: %s", qPrintable(text)) << text << 11 << true << qreal(1) << -3;
    }
}

// A wrapped text draws exactly what the toolkit draws of the lines it is wrapped and cut into
// (QTextLayout's lines, the last or a word too wide for the width cut by QFontMetricsF's
// elision), at every width a block takes, on one to three lines and at the pixel ratios of
// ordinary and dense screens.
void BlockViewsTest::wrappedTextsDrawAsTheirLinesWritten()
{
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(bool, struckOut);
    QFETCH(qreal, pixelRatio);
    QFETCH(int, narrowest);
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::DemiBold);
    font.setStrikeOut(struckOut);
    const QFontMetricsF metrics(font);
    QImage drawn(QSize(260, 60) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(pixelRatio);
    QImage expected = drawn;
    for (int width = narrowest; width <= 240; width += 3) {
        for (int maxLines = 1; maxLines <= 3; ++maxLines) {
            drawn.fill(Qt::white);
            expected.fill(Qt::white);
            QPainter painter(&drawn);
            painter.setFont(font);
            const qreal height = BlockText::drawWrapped(painter, QRectF(4, 2, width, 56), text, maxLines);
            painter.end();
            const QStringList lines = writtenLines(text, font, width, maxLines);
            QPainter reference(&expected);
            reference.setFont(font);
            for (int i = 0; i < lines.size(); ++i)
                reference.drawText(QPointF(4, 2 + i * metrics.lineSpacing() + metrics.ascent()), lines.at(i));
            reference.end();
            QVERIFY2(drawn == expected,
                     qPrintable(u"%1 px wide on %2 lines: %3"_qs.arg(width).arg(maxLines).arg(lines.join(u" / "_qs))));
            QCOMPARE(height, lines.size() * metrics.lineSpacing());
        }
    }
}

// A block too narrow for any letter or ellipsis of its title and times, as in a crowded hour,
// down to none, shows its fill alone, its title's lines still counted below its top; a block
// where a line of either shows anything draws them.
void BlockViewsTest::aBlockTooNarrowForItsTextsShowsItsFillAlone()
{
    BlockPictures::Key key = pictureKey(u"Event 1234"_qs);
    key.titleLines = 2;
    BlockPictures::Key fill = key;
    fill.title.clear();
    fill.timeRange.clear();
    QFont title = key.font;
    title.setPixelSize(13);
    title.setWeight(QFont::DemiBold);
    QFont times = key.font;
    times.setPixelSize(11);
    const auto shows = [](const QStringList &lines) {
        return std::any_of(lines.begin(), lines.end(), [](const QString &line) { return !line.isEmpty(); });
    };
    QList<bool> shown;
    for (int width = 8; width <= 44; ++width) {
        key.size = fill.size = QSize(width, 56);
        const bool texts = shows(writtenLines(key.title, title, width - 12, 2)) ||
            shows(writtenLines(key.timeRange, times, width - 12, 1));
        const RestingBlock::Drawn drawn = RestingBlock::draw(key);
        QVERIFY2((drawn.image == RestingBlock::draw(fill).image) == !texts, qPrintable(QString::number(width)));
        QCOMPARE(drawn.titleBottom, 4 + 2 * QFontMetricsF(title).lineSpacing());
        shown.append(texts);
    }
    QVERIFY(shown.contains(false) && shown.contains(true));
}

void BlockViewsTest::reminderDropArea()
{
    QWidget hours;
    hours.resize(120, 1344);
    QList<std::pair<QString, Date>> dropped;
    ReminderDropArea area(hours,
                          {[] { return day; }, [](const QString &) { return u"Call Ana"_qs; },
                           [&](const QString &id, Date time) {
                               dropped.append({id, time});
                           },
                           [] { return qint64(30); }, CivilCalendar()});
    QVERIFY(hours.acceptDrops());
    QObject ours;
    QMimeData data;
    DragPayload::write(data, ReminderDragPayload {u"rem-1"_qs});

    // A drag from another program is refused from the start, and so is its drop.
    QVERIFY(!area.enter(data, nullptr, 100));
    QVERIFY(!area.previewTop());
    QVERIFY(!area.drop(data, nullptr, 100));

    // Over the hours the preview sits on the quarter hour: 100 px is 01:47, shown at 01:45.
    QVERIFY(area.enter(data, &ours, 100));
    QCOMPARE(area.previewTop(), std::optional(98.0));
    QCOMPARE(area.preview()->geometry(), QRect(2, 98, 116, 26));
    QCOMPARE(area.previewTitle(), u"Call Ana"_qs);
    area.move(1344 - 6);
    QCOMPARE(area.previewTop(), std::optional(1344.0));
    QVERIFY(area.drop(data, &ours, 100));
    QVERIFY(!area.previewTop());
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(dropped.first().first, u"rem-1"_qs);
    QCOMPARE(dropped.first().second, local(2025, 3, 5, 1, 45));

    // A payload that does not decode is refused when dropped.
    QMimeData broken;
    broken.setData(ReminderDragPayload::contentType, "{\"externalID\": [1]}");
    QVERIFY(area.enter(broken, &ours, 200));
    QVERIFY(!area.drop(broken, &ours, 200));
    QCOMPARE(dropped.size(), 1);
    // A reload clears a preview left behind.
    area.move(300);
    area.clearPreview();
    QVERIFY(!area.preview()->isVisibleTo(&hours));
}

TALVOR_TEST_MAIN(BlockViewsTest)
#include "tst_blockviews.moc"
