/*
 * Builds one lane of the board and keeps its widgets in step with the column model. The
 * constructor lays out the header, add field, empty hint and scroll area once; setRows then
 * replaces the cards on a reload, and showCards adds more as the user scrolls. Input in the add
 * field goes to m_model, whose addStateChanged signal brings control back to showAddState. m_cards
 * matches the first entries of m_rows index for index, and both paging and layout positions depend
 * on that. A drop is checked by format on entering and by its decoded payload on release.
 */
#include "reminders/board/view/BoardColumnView.h"

#include "core/LocalizedText.h"
#include "links/drag/DragPayloads.h"
#include "planning/item/ItemColors.h"
#include "platform/eventstore/CalendarQColor.h"
#include "platform/symbols/SymbolIcon.h"
#include "reminders/board/model/BoardWorkspaceModel.h"
#include "reminders/board/view/BoardCardView.h"
#include "toolkit/DataLabel.h"
#include "toolkit/ShellColors.h"
#include "toolkit/SymbolButton.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace talvor {
namespace {

// The font is taken by value, so the widget's own font changes only when the caller passes the
// result to setFont.
QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Escape in the add field cancels it.
class AddTitleField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // May stay empty; Escape then gets the normal QLineEdit handling.
    std::function<void()> onEscape;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Returning without the base call leaves the key event accepted, so Escape does not travel
        // on to a parent widget that might act on it too.
        if (event->key() == Qt::Key_Escape && onEscape) {
            onEscape();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

// m_model is built from m_context, and m_bright from m_color. Members are initialised in the order
// the class declares them, so that order must stay as it is.
BoardColumnView::BoardColumnView(Context context, StoreCalendar list, QWidget *parent)
    : QWidget(parent), m_context(context),
      m_model({m_context.board.reminders(), m_context.calendar, m_context.board.moves(), {}}, list),
      m_color(list.color.isValid() ? qColor(list.color) : ShellColors::orange), m_bright(withMinimumBrightness(m_color))
{
    setObjectName(u"board.column."_qs + list.identifier);
    setAccessibleName(list.title);
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 8);
    header->setSpacing(8);
    auto *title = new DataLabel(list.title, 14, QFont::DemiBold, 1.0, this);
    title->setObjectName(u"board.column.title"_qs);
    title->setMinimumWidth(0);
    // With the Ignored policy a long title does not widen the header; the label takes whatever
    // width the count and the add button leave.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(title, 1);
    m_count = new QLabel(this);
    m_count->setObjectName(u"board.column.count"_qs);
    m_count->setFont(sized(m_count->font(), 12));
    QPalette secondary = m_count->palette();
    secondary.setColor(QPalette::WindowText, ShellColors::secondaryText(secondary));
    m_count->setPalette(secondary);
    header->addWidget(m_count);
    // Decided once, at construction. The workspace view builds a new column when the list data
    // changes, so the button is not added or removed later.
    if (m_model.isWritable()) {
        auto *add = new SymbolButton(u"plus.circle.fill"_qs, 14, this);
        add->setObjectName(u"board.column.add"_qs);
        const QColor bright = m_bright;
        add->setTint([bright](const QPalette &) { return bright; });
        add->setToolTip(localizedFormat(u"Добавить напоминание в «%@»", u"Add a reminder to “%@”", {list.title}));
        add->setAccessibleName(add->toolTip());
        connect(add, &QAbstractButton::clicked, this, [this] { m_model.startAdding(); });
        header->addWidget(add);
    }
    layout->addLayout(header);
    // 3 pixels for the bar and 4 for the gap below it. paintEvent draws the bar with the same
    // height of 3, so both places have to change together.
    layout->addSpacing(3 + 4); // the colour bar is painted

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    m_stack = new QVBoxLayout(content);
    m_stack->setContentsMargins(10, 10, 10, 70);
    m_stack->setSpacing(8);
    // Created as a child of the column, then moved into the scrolled content by addWidget.
    // showCards later uses the field's parent as the parent of new cards and the field's index as
    // their starting point.
    m_addField = buildAddField();
    m_stack->addWidget(m_addField);
    m_emptyHint = new QWidget(content);
    m_emptyHint->setObjectName(u"board.column.emptyHint"_qs);
    m_emptyHint->setFixedHeight(96);
    auto *hint = new QVBoxLayout(m_emptyHint);
    hint->setSpacing(8);
    hint->addStretch(1);
    auto *tray = new QLabel(m_emptyHint);
    const QColor tertiary = ShellColors::primary(palette(), 0.4);
    tray->setPixmap(SymbolIcon::pixmap(u"tray"_qs, {22, 22}, devicePixelRatioF(), tertiary));
    tray->setAlignment(Qt::AlignCenter);
    hint->addWidget(tray);
    auto *dropHere = new QLabel(localized(u"Перетащи сюда", u"Drop here"), m_emptyHint);
    dropHere->setFont(sized(dropHere->font(), 12));
    dropHere->setAlignment(Qt::AlignCenter);
    QPalette faint = dropHere->palette();
    faint.setColor(QPalette::WindowText, ShellColors::primary(faint, 0.55));
    dropHere->setPalette(faint);
    hint->addWidget(dropHere);
    hint->addStretch(1);
    m_stack->addWidget(m_emptyHint);
    // Takes up the spare height, so a few cards stay at the top instead of spreading over the
    // lane.
    m_stack->addStretch(1);
    scroll->setWidget(content);
    // Has to come after setWidget, because QScrollArea turns this property on for the widget it is
    // given.
    content->setAutoFillBackground(false); // the lane shows through
    layout->addWidget(scroll, 1);
    // Stored before the connection below, whose handler reads it.
    m_scroll = scroll;
    // Scrolled near the end of the cards built so far: the next page.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Near means within one viewport height of the end: with a maximum of 2000 and a viewport
        // of 600, the next page is built from value 1400 on.
        if (value >= m_scroll->verticalScrollBar()->maximum() - m_scroll->viewport()->height())
            showCards(m_cards.size() + cardPage);
    });

    connect(&m_model, &BoardColumnModel::addStateChanged, this, &BoardColumnView::showAddState);
    connect(&m_model, &BoardColumnModel::focusRequested, this, [this] { m_addTitle->setFocus(Qt::OtherFocusReason); });
    // Sets the first state by hand, as no signal has arrived yet: the field is shown or hidden,
    // and the empty hint appears while there are no cards.
    showAddState();
}

// Needs m_bright and m_model to be ready and sets m_addTitle, m_addConfirm and m_addCancel, which
// showAddState uses without a null check.
QWidget *BoardColumnView::buildAddField()
{
    auto *field = new QWidget(this);
    field->setObjectName(u"board.column.addField"_qs);
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    auto *circle = new QLabel(field);
    circle->setPixmap(SymbolIcon::pixmap(u"circle"_qs, {15, 15}, devicePixelRatioF(), ShellColors::withOpacity(m_bright, 0.4)));
    row->addWidget(circle);
    auto *title = new AddTitleField(field);
    m_addTitle = title;
    title->setObjectName(u"board.column.addTitle"_qs);
    title->setFrame(false);
    title->setFont(sized(title->font(), 14));
    title->setPlaceholderText(localized(u"Новое напоминание", u"New reminder"));
    title->onEscape = [this] { m_model.cancel(); };
    row->addWidget(title, 1);
    m_addConfirm = new SymbolButton(u"checkmark.circle.fill"_qs, 15, field);
    m_addConfirm->setObjectName(u"board.column.addConfirm"_qs);
    const QColor bright = m_bright;
    m_addConfirm->setTint([bright](const QPalette &) { return bright; });
    row->addWidget(m_addConfirm);
    m_addCancel = new SymbolButton(u"xmark.circle.fill"_qs, 15, field);
    m_addCancel->setObjectName(u"board.column.addCancel"_qs);
    m_addCancel->setTint([](const QPalette &palette) { return ShellColors::secondaryText(palette); });
    row->addWidget(m_addCancel);
    // The coroutine starts at the call and keeps running after the task object is destroyed at the
    // end of the lambda, so the event handler does not wait for the save.
    const auto commit = [this] {
        QCoro::Task<> committing = m_model.commit();
        Q_UNUSED(committing);
    };
    // textEdited reports only the user's typing, not setText, so the text written by showAddState
    // is not sent back to the model.
    connect(title, &QLineEdit::textEdited, &m_model, &BoardColumnModel::setNewTitle);
    connect(title, &QLineEdit::returnPressed, this, commit);
    connect(m_addConfirm, &QAbstractButton::clicked, this, commit);
    connect(m_addCancel, &QAbstractButton::clicked, this, [this] { m_model.cancel(); });
    return field;
}

void BoardColumnView::showAddState()
{
    m_addField->setVisible(m_model.isAdding());
    // setText moves the cursor to the end, so it is skipped when the text already matches;
    // otherwise typing in the middle of a title would lose its place.
    if (m_addTitle->text() != m_model.newTitle())
        m_addTitle->setText(m_model.newTitle());
    m_addTitle->setEnabled(!m_model.isSaving());
    m_addConfirm->setEnabled(m_model.canCommit());
    m_addCancel->setEnabled(!m_model.isSaving());
    // Depends on m_cards as well as on the model, which is why setRows calls this method after
    // building its cards.
    m_emptyHint->setVisible(m_cards.isEmpty() && !m_model.isAdding());
}

void BoardColumnView::setRows(const QList<ReminderRow> &rows)
{
    // A reload may come from a card's own click: the old cards go once it has returned.
    const qsizetype built = m_cards.size();
    for (BoardCardView *card : std::as_const(m_cards)) {
        m_stack->removeWidget(card);
        // Deletion waits for the event loop, and leaving the layout does not hide a widget, so
        // without this the old card would still be drawn under the new ones.
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    m_rows = rows;
    // As many as were built before, so a scrolled column and an open editor's card stay.
    showCards(std::max(built, cardPage));
    // Counts all rows, not just the cards built: 100 rows with one page built show 100.
    m_count->setText(QString::number(rows.size()));
    showAddState();
}

// `count` is a total, not an increment. With 40 cards built and 55 rows, a request for 80 builds
// 15 more; a request at or below the number built does nothing.
void BoardColumnView::showCards(qsizetype count)
{
    const qsizetype upTo = std::min(count, m_rows.size());
    if (upTo <= m_cards.size())
        return;
    const BoardCardActions::Services services{m_context.board.reminders(), m_context.calendar, m_context.host,
                                              m_context.board.moves()};
    // After the add field and the cards built so far, before the empty hint.
    int at = m_stack->indexOf(m_addField) + 1 + int(m_cards.size());
    // Starting at the number already built keeps m_cards and m_rows aligned, and `at` moves along
    // so that the cards stay in row order.
    for (qsizetype index = m_cards.size(); index < upTo; ++index) {
        auto *card = new BoardCardView(m_context.board, BoardCardActions(services, *m_rows.at(index)), m_color,
                                       m_addField->parentWidget());
        connect(card, &BoardCardView::editRequested, this, [this, card] { Q_EMIT editRequested(card); });
        m_stack->insertWidget(at++, card);
        // At once, not when the layout gets to it: an open editor's popover moves onto it now.
        card->show();
        m_cards.append(card);
    }
}

// The bar's top comes from the count label. QRect::bottom() is the last row inside the label,
// hence the extra 1; the 8 is the header's bottom margin. A label 24 high starting at 12 has its
// bottom at 35, so the bar starts at 44.
void BoardColumnView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards on each side, so the outline of width 1 falls fully inside the widget.
    const QRectF lane = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor ink = palette().color(QPalette::WindowText);
    painter.setBrush(ShellColors::withOpacity(ink, 0.04));
    painter.setPen(QPen(ShellColors::withOpacity(ink, 0.06), 1));
    painter.drawRoundedRect(lane, 14, 14);
    m_dropHighlight.paint(painter, QRectF(rect()), 14, m_bright);
    // The colour bar under the header.
    const int barTop = m_count->geometry().bottom() + 8 + 1;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawRoundedRect(QRectF(12, barTop, width() - 24, 3), 1.5, 1.5);
}

void BoardColumnView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only reminders dragged inside this program.
    const bool reminders = event->mimeData()->hasFormat(ReminderDragPayload::contentType) && event->source();
    m_dropHighlight.setShown(reminders);
    // Qt sends the later move and drop events to a widget that accepted the enter event, so this
    // is what makes a drop on a writable list possible.
    if (reminders && m_model.isWritable())
        event->acceptProposedAction();
    else if (reminders)
        event->ignore();
}

void BoardColumnView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropHighlight.setShown(false);
    QWidget::dragLeaveEvent(event);
}

void BoardColumnView::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the highlight has to be cleared here as well.
    m_dropHighlight.setShown(false);
    Result<ReminderDragPayload, DragPayloadError> payload =
        DragPayload::read<ReminderDragPayload>(*event->mimeData(), event->source());
    // The model is asked only when the payload could be read, and it can still refuse; the drag
    // source then sees the drop as ignored.
    if (payload && m_model.acceptDrop({payload.value()}))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace talvor
