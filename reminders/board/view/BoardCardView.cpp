/*
 * Draws a reminder as a card and turns mouse input into an edit request, a drag or a menu action.
 * The constructor builds the labels and chips from the row; painting adds the shadow, fill, border
 * and focus ring around them. A left press is remembered in `m_pressAt`, and the next step decides
 * its meaning: enough movement starts a drag, a release before that asks for the editor. Actions
 * on the reminder go through `m_actions`, whose tasks are started and not waited for.
 */
#include "reminders/board/view/BoardCardView.h"

#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "links/drag/DragPayloads.h"
#include "planning/item/ItemColors.h"
#include "platform/symbols/SymbolIcon.h"
#include "reminders/board/model/BoardWorkspaceModel.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/DurationEstimate.h"
#include "toolkit/DataLabel.h"
#include "toolkit/ShellColors.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/WrapLayout.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace talvor {
namespace {

// Works on a copy, so the family and other traits of the base font stay while size and weight are
// replaced.
QFont sizedFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// A capsule with a symbol and a text, painted into a label's pixmap once per build.
class ChipLabel : public QWidget {
public:
    ChipLabel(QString symbol, QString text, QColor fill, QColor ink, QWidget *parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_text(std::move(text)), m_fill(fill), m_ink(ink)
    {
        setFont(sizedFont(font(), 11, QFont::DemiBold));
        setAccessibleName(m_text);
    }
    QSize sizeHint() const override
    {
        // From left to right: margin 8, symbol 10, gap 4, the text, margin 8. A text 50 wide makes
        // a chip 80 wide. `paintEvent` uses the same numbers, so a change here has to be made
        // there too.
        return {8 + 10 + 4 + fontMetrics().horizontalAdvance(m_text) + 8, fontMetrics().height() + 6};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        // A radius of half the height makes both ends half circles.
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        const int y = (height() - 10) / 2;
        painter.drawPixmap(8, y, SymbolIcon::pixmap(m_symbol, {10, 10}, devicePixelRatioF(), m_ink));
        painter.setPen(m_ink);
        // The text starts at 22, which is the 8 + 10 + 4 before it in `sizeHint`.
        painter.drawText(rect().adjusted(22, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_symbol;
    QString m_text;
    QColor m_fill;
    QColor m_ink;
};

QLabel *wrappedLabel(const QString &text, int pixels, qreal opacity, int maxLines, QWidget *parent)
{
    auto *label = new DataLabel(text, pixels, QFont::Normal, opacity, parent);
    label->setWordWrap(true);
    // Caps the height at `maxLines` lines: with a line spacing of 17, three lines give 51. A
    // shorter text may still take less.
    label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * maxLines);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // Lets presses on the text reach the card; otherwise a click or drag that begins on the title
    // would not be seen by its mouse handlers.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// The due text and the overdue state are worked out here once, so a card that stays up past
// midnight keeps them until it is built again.
BoardCardView::BoardCardView(BoardWorkspaceModel &board, BoardCardActions actions, QColor listColor, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)), m_accent(withMinimumBrightness(listColor))
{
    // Read from the member, because the `actions` parameter has already been moved from.
    const ReminderRowData &row = m_actions.row();
    setObjectName(u"board.card."_qs + row.id);
    setAccessibleName(row.title);
    setCursor(Qt::PointingHandCursor);
    if (row.due) {
        const BoardDays days = board.days();
        m_overdue = days.isOverdue(*row.due);
        m_dueText = DateTexts::due(*row.due, row.dueHasTime, board.reminders().clock().now(), localizedLocale(),
                                   board.calendar());
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(9);
    m_circle = new SymbolButton(u"circle"_qs, 15, this);
    m_circle->setObjectName(u"board.card.complete"_qs);
    m_circle->setAccessibleName(localized(u"Выполнено", u"Complete"));
    // A copy of the colour, so the tint function does not depend on the card.
    const QColor accent = m_accent;
    m_circle->setTint([accent](const QPalette &) { return ShellColors::withOpacity(accent, 0.85); });
    layout->addWidget(m_circle, 0, Qt::AlignTop);
    connect(m_circle, &QAbstractButton::clicked, this, [this] {
        // A QCoro task starts running when it is called and goes on after its handle is dropped,
        // so the click handler returns without waiting for the result.
        QCoro::Task<> completing = m_actions.complete();
        Q_UNUSED(completing);
    });

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    auto *title = wrappedLabel(row.title, 14, 1.0, 3, this);
    title->setObjectName(u"board.card.title"_qs);
    text->addWidget(title);
    // Notes made only of white space count as empty and get no label.
    const QString notes = row.notes.trimmed();
    if (!notes.isEmpty()) {
        auto *notesLabel = wrappedLabel(notes, 12, ShellLabel::secondary, 2, this);
        notesLabel->setObjectName(u"board.card.notes"_qs);
        text->addWidget(notesLabel);
    }
    if (row.due || row.duration) {
        // The chips keep their whole texts: the duration goes below the date where both do not
        // fit side by side.
        auto *meta = new WrapLayout(6);
        meta->setContentsMargins(0, 1, 0, 0);
        if (row.due) {
            // The fill depends on the overdue state, so the ink is chosen from the fill and not
            // fixed.
            const QColor fill = m_overdue ? ShellColors::red : m_accent;
            auto *due = new ChipLabel(u"calendar"_qs, m_dueText, fill, ShellColors::inkOn(fill), this);
            due->setObjectName(u"board.card.due"_qs);
            meta->addWidget(due);
        }
        if (row.duration) {
            auto *duration = new ChipLabel(u"hourglass"_qs, formatDurationEstimate(row.duration),
                                           ShellColors::primary(palette(), 0.06), ShellColors::secondaryText(palette()),
                                           this);
            duration->setObjectName(u"board.card.duration"_qs);
            meta->addWidget(duration);
        }
        text->addLayout(meta);
    }
    // The stretch gives the text all the width the circle leaves.
    layout->addLayout(text, 1);
}

void BoardCardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The larger inset at the bottom leaves room for the shadow: in a widget 100 high the card
    // spans 1 to 97 and the shadow, moved down by 2, spans 3 to 99.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -3);
    // The soft shadow below the card, stronger while hovered.
    painter.setPen(Qt::NoPen);
    // The shadow is painted first, so that the card's fill covers all of it but the lower edge.
    painter.setBrush(QColor(0, 0, 0, m_hovering ? 40 : 16));
    painter.drawRoundedRect(card.translated(0, 2), 10, 10);
    painter.setBrush(palette().color(QPalette::Base));
    painter.setPen(QPen(ShellColors::withOpacity(m_accent, 0.18), 1));
    painter.drawRoundedRect(card, 10, 10);
    if (hasFocus()) {
        painter.setPen(QPen(ShellColors::accent(palette()), 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path, so an inset of 1 keeps the ring inside the
        // card's outline. The radius shrinks by the same 1, from 10 to 9.
        painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), 9, 9);
    }
}

void BoardCardView::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    // The shadow's strength depends on `m_hovering`, so the change shows only after a repaint.
    update();
    QWidget::enterEvent(event);
}

void BoardCardView::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void BoardCardView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The base handler is left out for the left button because it would ignore the event and
        // pass it on to the parent.
        m_pressAt = event->position().toPoint();
        return;
    }
    QWidget::mousePressEvent(event);
}

void BoardCardView::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the sum of both axes: with a drag distance of 10, a move of 6 across and 4
    // down starts the drag.
    if (m_pressAt && (event->position().toPoint() - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag starts, so that a later release is not taken for a click.
        m_pressAt.reset();
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void BoardCardView::mouseReleaseEvent(QMouseEvent *event)
{
    // A press still remembered here never became a drag, so this is a click.
    if (m_pressAt && event->button() == Qt::LeftButton) {
        m_pressAt.reset();
        Q_EMIT editRequested();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void BoardCardView::startDrag()
{
    auto *data = new QMimeData;
    DragPayload::write(*data, ReminderDragPayload{m_actions.externalID()});
    auto *drag = new QDrag(this);
    // The drag takes ownership of the data.
    drag->setMimeData(data);
    // The preview: the title, two lines at most, on the accent, 200 px wide.
    const QFont font = sizedFont(this->font(), 13, QFont::DemiBold);
    const QFontMetrics metrics(font);
    // The width of 168 equals the `size.width() - 32` used for painting below, so the text wraps
    // the same way when measured and when drawn.
    const QRect textRect = metrics.boundingRect(QRect(0, 0, 200 - 16 - 16, metrics.lineSpacing() * 2),
                                                Qt::TextWordWrap, m_actions.row().title);
    // The measured text can be taller than the rectangle it was given, so the height is capped
    // again. With a line spacing of 16, a title of three lines measures 48, is cut to 32 and gives
    // a preview 44 high, with 6 above and below the text.
    const QSize size(200, std::min(textRect.height(), metrics.lineSpacing() * 2) + 12);
    // Allocated in device pixels: at a ratio of 2 the preview is 400 pixels wide, while the
    // painting below still works in units of 200.
    QPixmap preview(size * devicePixelRatioF());
    preview.setDevicePixelRatio(devicePixelRatioF());
    preview.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is handed to the drag.
        QPainter painter(&preview);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellColors::withOpacity(m_accent, 0.95));
        painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 8, 8);
        const QColor ink = ShellColors::inkOn(m_accent);
        painter.drawPixmap(8, 6 + 2, SymbolIcon::pixmap(u"circle"_qs, {11, 11}, devicePixelRatioF(), ink));
        painter.setPen(ink);
        painter.setFont(font);
        painter.drawText(QRect(24, 6, size.width() - 32, size.height() - 12), Qt::TextWordWrap, m_actions.row().title);
    }
    drag->setPixmap(preview);
    // Returns when the drag has ended. The resulting action is not read, so nothing is moved from
    // here.
    drag->exec(Qt::MoveAction);
}

void BoardCardView::contextMenuEvent(QContextMenuEvent *event)
{
    showContextMenu(event->globalPos());
}

void BoardCardView::showContextMenu(QPoint globalPosition)
{
    const QColor ink = palette().color(QPalette::WindowText);
    QMenu menu(this);
    menu.setObjectName(u"board.card.menu"_qs);
    // Takes the task and lets go of it, which leaves the action running after the menu has closed.
    const auto start = [](QCoro::Task<> task) { Q_UNUSED(task); };
    menu.addAction(SymbolIcon::icon(u"pencil"_qs, ink), localized(u"Изменить…", u"Edit…"), this,
                   [this] { Q_EMIT editRequested(); });
    menu.addAction(SymbolIcon::icon(u"checkmark.circle"_qs, ink), localized(u"Выполнено", u"Complete"), this,
                   [this, start] { start(m_actions.complete()); });
    menu.addAction(SymbolIcon::icon(u"wand.and.stars"_qs, ink), m_actions.findTimeTitle(), this,
                   [this, start] { start(m_actions.findTime()); });
    // Without a due date there is nothing to take off the calendar, so the entry is left out.
    if (m_actions.row().due)
        menu.addAction(SymbolIcon::icon(u"calendar.badge.minus"_qs, ink),
                       localized(u"Убрать с календаря", u"Remove from calendar"), this,
                       [this, start] { start(m_actions.removeFromCalendar()); });
    QMenu *moveTo = menu.addMenu(SymbolIcon::icon(u"arrow.right.arrow.left"_qs, ink), localized(u"Переместить в", u"Move to"));
    for (const BoardMoveTarget &target : m_actions.moveTargets()) {
        // The ID is copied into the handler, which runs after the loop variable is gone.
        QAction *action = moveTo->addAction(target.title, this, [this, start, id = target.listID] {
            start(m_actions.moveTo(id));
        });
        // The reminder's current list stays in the menu but cannot be chosen.
        action->setEnabled(!target.current);
    }
    menu.addSeparator();
    menu.addAction(SymbolIcon::icon(u"trash"_qs, ShellColors::red), localized(u"Удалить", u"Delete"), this,
                   [this, start] { start(m_actions.deleteReminder()); });
    // Blocks until the menu closes, which is why the menu can live on the stack.
    menu.exec(globalPosition);
}

} // namespace talvor
