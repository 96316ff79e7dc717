/*
 * Shows the whole board and turns model signals into the smallest redraw that fits. A content
 * change goes through rebuildColumns, which reuses columns, then refreshes rows, header and sizes;
 * a filter change refreshes only rows and header. Clicks on chips, count buttons and menu entries
 * just call the model, and the controls are updated from it in refreshHeader. Cards are replaced
 * through the editor popover's rebuildCards, so that an open editor can move to its new card.
 * m_columns keeps the order of the model's columns, because rows are fetched by index.
 */
#include "reminders/board/view/BoardWorkspaceView.h"

#include "core/LocalizedText.h"
#include "platform/symbols/SymbolIcon.h"
#include "reminders/board/model/BoardWorkspaceModel.h"
#include "reminders/board/view/BoardCardView.h"
#include "reminders/board/view/BoardColumnView.h"
#include "reminders/board/view/BoardEditorPopover.h"
#include "toolkit/CapsuleButton.h"
#include "toolkit/CountButton.h"
#include "toolkit/Divider.h"
#include "toolkit/ShellColors.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvor {
namespace {

// Works on its own copy of the font, so a widget is affected only once the result is passed to
// setFont.
QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// A rounded fill behind a row of controls.
class RoundedFill : public QWidget {
public:
    // A negative radius asks for fully rounded ends, as the badge does with -1.
    RoundedFill(qreal opacity, qreal radius, QWidget *parent) : QWidget(parent), m_opacity(opacity), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellColors::primary(palette(), m_opacity));
        // Worked out at each painting, so the ends stay round when the height changes: a height of
        // 22 gives a radius of 11.
        const qreal radius = m_radius < 0 ? height() / 2.0 : m_radius;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

private:
    qreal m_opacity;
    qreal m_radius;
};

} // namespace

// Without an overlay the popover lies on the board itself. The model, calendar and host are kept
// as references, so they have to outlive this view.
BoardWorkspaceView::BoardWorkspaceView(BoardWorkspaceModel &model, ReminderCalendar &calendar,
                                       RemindersSidebarHost &host, QWidget *overlay, QWidget *parent)
    : QWidget(parent), m_model(model), m_calendar(calendar), m_host(host),
      m_editorPopover(new BoardEditorPopover({model.reminders(), calendar, host, model.moves()},
                                             overlay ? *overlay : *this, this))
{
    setObjectName(u"board.workspace"_qs);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(buildFilterBar());
    layout->addWidget(new Divider(Qt::Horizontal, 0.12, this));

    // Has to exist before buildEmptyState, which uses it as the parent of its page.
    m_body = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(u"board.columns"_qs);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget(m_scroll);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(20, 4, 20, 20);
    m_rowLayout->setSpacing(14);
    m_rowLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll->setWidget(m_row);
    // Has to follow setWidget, because QScrollArea switches background filling on for its widget.
    m_row->setAutoFillBackground(false); // the board's text background shows through
    // The order of the two pages matters: rebuildColumns selects index 0 for the columns and 1 for
    // the empty state.
    m_body->addWidget(m_scroll);
    m_body->addWidget(buildEmptyState());
    layout->addWidget(m_body, 1);

    connect(&m_model, &BoardWorkspaceModel::contentChanged, this, &BoardWorkspaceView::rebuildColumns);
    // A filter changes neither which lists are shown nor their widths, so the columns and the
    // layout stay untouched.
    connect(&m_model, &BoardWorkspaceModel::filterChanged, this, [this] {
        refreshRows();
        refreshHeader();
    });
    // Fills the board for the first time from what the model already holds, without waiting for a
    // signal.
    rebuildColumns();
}

// Creates the badge, count buttons and list menu without their current values; refreshHeader fills
// those in and needs all three to exist.
QWidget *BoardWorkspaceView::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(u"board.header"_qs);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 54, 20, 12);
    row->setSpacing(10);
    auto *title = new QLabel(localized(u"Доска", u"Board"), header);
    title->setFont(sized(title->font(), 20, QFont::Bold));
    row->addWidget(title);

    auto *badgeFill = new RoundedFill(0.06, -1, header);
    auto *badgeRow = new QHBoxLayout(badgeFill);
    badgeRow->setContentsMargins(8, 3, 8, 3);
    m_badge = new QLabel(badgeFill);
    m_badge->setObjectName(u"board.badge"_qs);
    m_badge->setFont(sized(m_badge->font(), 12, QFont::Medium));
    QPalette secondary = m_badge->palette();
    secondary.setColor(QPalette::WindowText, ShellColors::secondaryText(secondary));
    m_badge->setPalette(secondary);
    badgeRow->addWidget(m_badge);
    row->addWidget(badgeFill);
    row->addStretch(1);

    auto *picker = new RoundedFill(0.05, 8, header);
    picker->setObjectName(u"board.columnCount"_qs);
    picker->setToolTip(localized(u"Сколько столбцов видно одновременно", u"How many columns are visible at once"));
    auto *pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(3, 3, 3, 3);
    pickerRow->setSpacing(2);
    // Appended in rising order from 1, which refreshHeader relies on: the button at index 2 stands
    // for 3 columns.
    for (int count = 1; count <= 6; ++count) {
        auto *button = new CountButton(count, picker);
        button->setObjectName(u"board.columnCount.%1"_qs.arg(count));
        button->setToolTip(picker->toolTip());
        connect(button, &QAbstractButton::clicked, this, [this, count] { m_model.setColumnSetting(count); });
        pickerRow->addWidget(button);
        m_countButtons.append(button);
    }
    row->addWidget(picker);

    m_listMenu = new QToolButton(header);
    m_listMenu->setObjectName(u"board.listMenu"_qs);
    m_listMenu->setAutoRaise(true);
    m_listMenu->setPopupMode(QToolButton::InstantPopup);
    m_listMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_listMenu->setToolTip(localized(u"Какие списки показывать на доске", u"Which lists to show on the board"));
    m_listMenu->setFont(sized(m_listMenu->font(), 12, QFont::Medium));
    auto *menu = new QMenu(m_listMenu);
    menu->setObjectName(u"board.listMenu.menu"_qs);
    // The entries are made anew each time the menu opens, so lists and check marks are current
    // without the menu following model signals.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        const QColor ink = palette().color(QPalette::WindowText);
        for (const StoreCalendar &list : m_model.content().sortedLists()) {
            const bool shown = m_model.isShownOnBoard(list.identifier);
            // The handler keeps its own copy of the identifier, because `list` is gone by the time
            // the entry is chosen.
            QAction *action = menu->addAction(shown ? SymbolIcon::icon(u"checkmark"_qs, ink) : QIcon(), list.title, this,
                                              [this, id = list.identifier] { m_model.toggleListOnBoard(id); });
            action->setObjectName(list.identifier);
        }
    });
    m_listMenu->setMenu(menu);
    row->addWidget(m_listMenu);
    return header;
}

QWidget *BoardWorkspaceView::buildFilterBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(u"board.filterBar"_qs);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 20, 10);
    row->setSpacing(6);
    // Goes through the same set of filters as refreshHeader, so each lookup in m_chips there finds
    // a chip.
    for (BoardFilter filter : allBoardFilters) {
        auto *chip = new CapsuleButton({QString(), 10, 12, false, false}, bar);
        chip->setObjectName(u"board.filter.%1"_qs.arg(int(filter)));
        chip->setTitle(boardFilterTitle(filter));
        connect(chip, &QAbstractButton::clicked, this, [this, filter] { m_model.selectFilter(filter); });
        row->addWidget(chip);
        m_chips.insert(filter, chip);
    }
    row->addStretch(1);
    return bar;
}

QWidget *BoardWorkspaceView::buildEmptyState()
{
    auto *empty = new QWidget(m_body);
    empty->setObjectName(u"board.empty"_qs);
    auto *column = new QVBoxLayout(empty);
    column->setSpacing(14);
    column->addStretch(1);
    // This colour and the label palettes below are taken from the palette at construction, unlike
    // the board's background, which paintEvent reads each time.
    const QColor tertiary = ShellColors::primary(palette(), 0.45);
    auto *symbol = new QLabel(empty);
    symbol->setPixmap(SymbolIcon::pixmap(u"rectangle.split.3x1"_qs, {46, 46}, devicePixelRatioF(), tertiary));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto *headline = new QLabel(localized(u"Нет списков напоминаний", u"No reminder lists"), empty);
    headline->setFont(sized(headline->font(), 15, QFont::DemiBold));
    headline->setAlignment(Qt::AlignCenter);
    QPalette secondary = headline->palette();
    secondary.setColor(QPalette::WindowText, ShellColors::secondaryText(secondary));
    headline->setPalette(secondary);
    column->addWidget(headline);
    auto *hint = new QLabel(localized(u"Включите списки в меню сверху, создайте список в приложении напоминаний или "
                                      u"покажите скрытые в настройках.",
                                      u"Enable lists in the menu above, create a list in your reminders app, or "
                                      u"unhide lists in settings."),
                            empty);
    hint->setWordWrap(true);
    // With word wrap on, the limit breaks the hint into short centred lines on a wide board.
    hint->setMaximumWidth(380);
    hint->setAlignment(Qt::AlignCenter);
    hint->setFont(sized(hint->font(), 13));
    QPalette tertiaryText = hint->palette();
    tertiaryText.setColor(QPalette::WindowText, ShellColors::primary(tertiaryText, 0.6));
    hint->setPalette(tertiaryText);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

// Matches columns by list identifier and reuses one only if the list data is equal too. Example:
// the board has A, B and C, and the model now gives C, a renamed A, and D. C is reused, new
// columns are built for A and D, and the old A and B are left in `kept` and removed.
void BoardWorkspaceView::rebuildColumns()
{
    // A column whose list is unchanged is kept, with its add field as typed; a reload may come
    // from inside one of its own handlers, so columns that go are deleted later.
    QHash<QString, BoardColumnView *> kept;
    for (BoardColumnView *column : std::as_const(m_columns))
        kept.insert(column->model().list().identifier, column);
    QList<BoardColumnView *> columns;
    for (const BoardColumnContent &content : m_model.content().columns()) {
        BoardColumnView *column = kept.take(content.list.identifier);
        if (column && !(column->model().list() == content.list)) {
            // Put back so that the loop below disposes of the outdated column along with those
            // whose list has left the board.
            kept.insert(content.list.identifier, column);
            column = nullptr;
        }
        if (!column) {
            column = new BoardColumnView({m_model, m_calendar, m_host}, content.list, m_row);
            // The lambda may hold the bare column pointer, because the column is the sender and so
            // exists whenever the signal arrives.
            connect(column, &BoardColumnView::editRequested, this,
                    [this, column](BoardCardView *card) { m_editorPopover->open(card, column->listColor()); });
        }
        // Taking out and adding again, for reused columns too, leaves the layout in the model's
        // order after the loop.
        m_rowLayout->removeWidget(column);
        m_rowLayout->addWidget(column);
        columns.append(column);
    }
    for (BoardColumnView *gone : std::as_const(kept)) {
        m_rowLayout->removeWidget(gone);
        // Hidden at once, because deleteLater leaves the widget in place until control returns to
        // the event loop.
        gone->hide();
        gone->deleteLater();
    }
    // Must be set before refreshRows, which pairs the column at each index with the model's rows
    // for the same index and searches these columns for cards.
    m_columns = columns;
    m_body->setCurrentIndex(m_model.content().isEmpty() ? 1 : 0);
    refreshRows();
    refreshHeader();
    layOutColumns();
}

// Hands the card replacement to the popover, which runs the first function right away and, if an
// editor is open, uses the second to find the reminder's new card.
void BoardWorkspaceView::refreshRows()
{
    m_editorPopover->rebuildCards(
        [this] {
            // Read once, so that all columns are filtered against the same days even if the date
            // changes in between.
            const BoardDays days = m_model.days();
            for (qsizetype index = 0; index < m_columns.size(); ++index)
                m_columns.at(index)->setRows(m_model.content().rows(index, m_model.filter(), days));
        },
        [this](const QString &rowID) { return card(rowID); });
}

// Looks only at cards already built. A row further down than the pages built so far gives null,
// just like a row that the filter hides.
BoardCardView *BoardWorkspaceView::card(const QString &rowID) const
{
    for (const BoardColumnView *column : m_columns) {
        for (BoardCardView *card : column->cards()) {
            if (card->row().id == rowID)
                return card;
        }
    }
    return nullptr;
}

void BoardWorkspaceView::refreshHeader()
{
    m_badge->setText(QString::number(m_model.openCount()));
    for (int index = 0; index < m_countButtons.size(); ++index)
        m_countButtons.at(index)->setChecked(index + 1 == m_model.columnSetting());
    m_listMenu->setText(boardListCountText(m_model.content().columns().size()));
    m_listMenu->setIcon(SymbolIcon::icon(u"rectangle.split.3x1"_qs, ShellColors::secondaryText(palette())));
    // Counted over the board's content and not over the filtered rows, so choosing a chip does not
    // by itself change the numbers on the others.
    const BoardCounts counts = m_model.content().counts(m_model.days());
    for (BoardFilter filter : allBoardFilters) {
        CapsuleButton *chip = m_chips.value(filter);
        chip->setSelected(filter == m_model.filter());
        // The numeric value of the filter is the index into the counts, so the enum and
        // BoardCounts have to keep the same order.
        chip->setCount(counts.at(qsizetype(filter)));
    }
}

void BoardWorkspaceView::layOutColumns()
{
    const int width = int(boardColumnWidth(m_scroll->viewport()->width(), m_model.visibleColumns()));
    // 24 is the sum of the row layout's top margin of 4 and bottom margin of 20: a viewport 624
    // high gives columns of 600. The lower bound keeps a very small viewport from producing a
    // negative height.
    const int height = std::max(0, m_scroll->viewport()->height() - 24);
    for (BoardColumnView *column : std::as_const(m_columns))
        column->setFixedSize(width, height);
    // The scroll area does not resize its widget, so the row has to take the width of its columns
    // itself; when that exceeds the viewport, the board scrolls sideways.
    m_row->adjustSize();
    m_row->setMinimumHeight(m_scroll->viewport()->height());
}

void BoardWorkspaceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutColumns();
}

void BoardWorkspaceView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Another workspace took the window's place (a minimised window keeps the board as it was).
    if (!event->spontaneous()) {
        // The edit is finished before the model is told that the board is being left.
        m_editorPopover->close();
        m_model.leave();
    }
}

void BoardWorkspaceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.recordOpened();
    // The viewport may not have had its real size while the board was hidden, so the columns are
    // measured again.
    layOutColumns();
}

// Paints the background seen between the lanes, since the scroll viewport and the row do not fill
// their own.
void BoardWorkspaceView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
}

} // namespace talvor
