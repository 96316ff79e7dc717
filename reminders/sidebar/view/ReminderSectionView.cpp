/*
 * Ties together one collapsible list section: a header that is clicked, dragged and dropped on, a
 * field for a new reminder, and the strip of rows. Toggling and moving are asked of the sidebar
 * model, and the section itself changes when setExpanded or setSection is called on it. The
 * quick-add object holds the field's text too, and its signals decide whether the field is shown,
 * enabled or emptied. While adding, a filter on the platform window lets a press elsewhere commit
 * the text. Header frames sit in a registry in window coordinates, through which a header drag
 * finds its target.
 */
#include "reminders/sidebar/view/ReminderSectionView.h"

#include "core/LocalizedText.h"
#include "links/drag/DragPayloads.h"
#include "planning/item/ItemColors.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/NewReminderDrafts.h"
#include "reminders/sidebar/model/QuickReminderAdd.h"
#include "reminders/sidebar/model/RemindersSidebarModel.h"
#include "reminders/sidebar/view/ReminderRowStrip.h"
#include "shell/model/RowFrameRegistry.h"
#include "toolkit/DataLabel.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace talvor {
namespace {

// Goes up the parents because childAt returns the innermost widget, and a press in a multi-line
// editor lands on its viewport. A null widget, from a press on nothing, counts as no text input.
bool isTextInput(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
            qobject_cast<const QPlainTextEdit *>(w))
            return true;
    }
    return false;
}

} // namespace

// m_headerDrag is given the ID out of m_section because the section parameter has been moved from.
// The quick-add object is made first, as the field and several connections below need it.
ReminderSectionView::ReminderSectionView(Context context, SidebarSection section, QWidget *parent)
    : QWidget(parent), m_context(context), m_section(std::move(section)), m_headerDrag(m_section.calendarID)
{
    m_quickAdd = new QuickReminderAdd(
        {m_context.row.sidebar.services().reminders, m_context.row.sidebar.newReminderDrafts()}, m_section.key,
        m_section.calendarID, this);
    setObjectName(QStringLiteral("reminder.section.") + m_section.key);
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(6);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("reminder.section.header"));
    m_header->installEventFilter(this);
    m_header->setCursor(Qt::PointingHandCursor);
    auto *headerLine = new QHBoxLayout(m_header);
    headerLine->setContentsMargins(0, 2, 0, 2);
    headerLine->setSpacing(6);
    m_chevron = new SymbolView(QStringLiteral("chevron.down"), 9, m_header);
    m_chevron->setTone(SymbolView::Tone::Secondary);
    m_chevron->setFixedWidth(12);
    // Chevron, title and count let the mouse through, so a press on one of them reaches the header
    // and its event filter.
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerLine->addWidget(m_chevron);
    m_title = new DataLabel(QString(), 13, QFont::DemiBold, 1.0, m_header);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerLine->addWidget(m_title);
    m_count = new ShellLabel(QString(), 12, QFont::Normal, ShellLabel::secondary, m_header);
    m_count->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerLine->addWidget(m_count);
    headerLine->addStretch(1);
    m_add = new SymbolButton(QStringLiteral("plus.circle.fill"), 14, m_header);
    m_add->setObjectName(QStringLiteral("reminder.section.add"));
    m_add->setTint([this](const QPalette &) { return withMinimumBrightness(m_section.color); });
    connect(m_add, &QAbstractButton::clicked, this, &ReminderSectionView::startAdding);
    headerLine->addWidget(m_add);
    column->addWidget(m_header);

    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    m_addRow = new QWidget(m_body);
    auto *addLine = new QHBoxLayout(m_addRow);
    addLine->setContentsMargins(2, 4, 0, 4);
    addLine->setSpacing(9);
    auto *circle = new SymbolView(QStringLiteral("circle"), 15, m_addRow);
    circle->setTint(ShellColors::withOpacity(m_section.color, 0.4));
    addLine->addWidget(circle);
    m_field = new QLineEdit(m_addRow);
    m_field->setObjectName(QStringLiteral("reminder.section.newField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(localized(u"Новое напоминание", u"New reminder"));
    QFont fieldFont = m_field->font();
    fieldFont.setPixelSize(14);
    m_field->setFont(fieldFont);
    connect(m_field, &QLineEdit::returnPressed, this, &ReminderSectionView::commitAdding);
    // Keeps the quick-add text equal to the field. It is connected before the stored text is put
    // in, which therefore just goes back to where it came from.
    connect(m_field, &QLineEdit::textChanged, m_quickAdd, &QuickReminderAdd::setText);
    addLine->addWidget(m_field, 1);
    m_bodyLayout->addWidget(m_addRow);
    m_addRow->hide();
    m_strip = new ReminderRowStrip(m_context.row, m_body);
    // At the top of its place: while the section catches up with a new height of the rows, the
    // rows stay where they are instead of being centred in the old room.
    m_bodyLayout->addWidget(m_strip, 0, Qt::AlignTop);
    column->addWidget(m_body);
    // A text typed in the last run and never added comes back in the open field.
    m_field->setText(m_quickAdd->text());
    // Connected after the stored text is in the field, since showAdding empties the field when
    // nothing is being added; the direct call below sets the first state.
    connect(m_quickAdd, &QuickReminderAdd::changed, this, &ReminderSectionView::showAdding);
    // commitAdding has taken the click watch down, so a retry has to put it up again.
    connect(m_quickAdd, &QuickReminderAdd::retryWanted, this, [this] {
        m_field->setFocus();
        installClickWatch();
    });
    showAdding();

    showHeader();
    rebuildRows();
}

ReminderSectionView::~ReminderSectionView()
{
    removeClickWatch();
    if (m_section.calendarID)
        m_context.listHeaderFrames.removeFrame(m_context.row.windowID, *m_section.calendarID);
}

bool ReminderSectionView::isAdding() const
{
    return m_quickAdd->isAdding();
}

// The quick-add and header-drag objects are given the list ID separately and have to be told of a
// new one. The object name and the quick-add key are set just in the constructor, so the new
// section needs the same key.
void ReminderSectionView::setSection(SidebarSection section)
{
    m_section = std::move(section);
    m_quickAdd->setListID(m_section.calendarID);
    m_headerDrag.setListID(m_section.calendarID);
    showHeader();
    rebuildRows();
}

void ReminderSectionView::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_body->setVisible(expanded);
    // A collapsed section ends its rows, so an open editor saves; the field waits, unwatched.
    if (!expanded) {
        removeClickWatch();
        m_strip->clear();
    } else {
        // Sections set while collapsed were not shown, as rebuildRows returns early then; this
        // catches up and needs m_expanded already set.
        rebuildRows();
        if (m_quickAdd->isAdding())
            m_field->setFocus();
    }
    showHeader();
}

void ReminderSectionView::showHeader()
{
    m_chevron->setSymbol(m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    m_title->setText(m_section.name);
    m_count->setText(QString::number(m_section.items.size()));
    const bool accepts = m_context.row.sidebar.acceptsReminders(m_section);
    m_add->setVisible(accepts);
    m_add->setToolTip(localizedFormat(u"Добавить напоминание в «%@»", u"Add a reminder to “%@”", {m_section.name}));
    m_add->setAccessibleName(m_add->toolTip());
    m_header->setAccessibleName(m_section.name);
    m_header->setAccessibleDescription(m_expanded ? localized(u"Развернуто", u"Expanded")
                                                  : localized(u"Свернуто", u"Collapsed"));
    m_add->update();
    update();
}

void ReminderSectionView::rebuildRows()
{
    if (!m_expanded)
        return;
    // Rows come first: the selection and focus are applied to the new set of rows, not to the one
    // it replaces.
    m_strip->setRows(m_section.items, m_section.color);
    showSelection(m_context.row.sidebar.selection());
    showFocus();
}

QList<ReminderRowView *> ReminderSectionView::rows() const
{
    return m_strip->rows();
}

ReminderRowView *ReminderSectionView::row(const QString &id) const
{
    return m_strip->row(id);
}

void ReminderSectionView::showSelection(const std::optional<QString> &rowID)
{
    m_strip->showSelection(rowID);
}

void ReminderSectionView::showFocus()
{
    m_strip->showFocus();
}

void ReminderSectionView::showVisibleRows()
{
    if (m_expanded)
        m_strip->showVisibleRows();
}

// The order matters: start() runs before its text is read, and a collapsed section is asked to
// open before the focus is set, because a hidden field would not get it at once.
void ReminderSectionView::startAdding()
{
    m_quickAdd->start();
    if (m_field->text() != m_quickAdd->text())
        m_field->setText(m_quickAdd->text());
    if (!m_expanded)
        m_context.row.sidebar.toggleSection(m_section.key);
    m_field->setFocus();
    installClickWatch();
}

void ReminderSectionView::commitAdding()
{
    // Return and a press elsewhere can both ask for the same commit; while the first is saving,
    // the second is dropped.
    if (m_quickAdd->isSaving())
        return;
    removeClickWatch();
    QCoro::Task<> detached = m_quickAdd->commit();
    Q_UNUSED(detached);
}

void ReminderSectionView::showAdding()
{
    m_addRow->setVisible(m_quickAdd->isAdding());
    m_field->setEnabled(!m_quickAdd->isSaving());
    // clear() sends an empty text back to the quick-add object, whose changed signal may call this
    // again; the check for remaining text ends that round.
    if (!m_quickAdd->isAdding() && !m_field->text().isEmpty())
        m_field->clear();
}

void ReminderSectionView::installClickWatch()
{
    // Taking the old watch down first keeps the filter on one window, also when the section has
    // moved to another.
    removeClickWatch();
    // The platform window sees every press of the window before the widget under it does.
    m_watchedWindow = window();
    if (m_watchedWindow && m_watchedWindow->windowHandle())
        m_watchedWindow->windowHandle()->installEventFilter(this);
}

void ReminderSectionView::removeClickWatch()
{
    if (!m_watchedWindow)
        return;
    if (m_watchedWindow->windowHandle())
        m_watchedWindow->windowHandle()->removeEventFilter(this);
    m_watchedWindow.clear();
}

bool ReminderSectionView::eventFilter(QObject *watched, QEvent *event)
{
    // Press, move and release are handled here and go no further; other events reach the header as
    // usual.
    if (watched == m_header) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            headerPressed(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseMove:
            headerMoved(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseButtonRelease:
            headerReleased(static_cast<QMouseEvent *>(event));
            return true;
        default:
            return false;
        }
    }
    if (m_watchedWindow && watched == m_watchedWindow->windowHandle() && event->type() == QEvent::MouseButtonPress) {
        // The event belongs to the platform window, so its position is in window coordinates, as
        // childAt expects.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (m_quickAdd->commitsOnPress(isTextInput(m_watchedWindow->childAt(at)))) {
            // Deferred until the event loop runs again, so the commit does not change the layout
            // while the press is being delivered. The press may itself end the adding, hence the
            // second look at isAdding.
            QTimer::singleShot(0, this, [this] {
                if (m_quickAdd->isAdding())
                    commitAdding();
            });
        }
    }
    return false;
}

// Frames are registered in window coordinates, so the global position is mapped to the window
// before the lookup.
std::optional<QString> ReminderSectionView::headerUnder(QPointF globalPosition) const
{
    return m_context.listHeaderFrames.rowID(m_context.row.windowID, window()->mapFromGlobal(globalPosition));
}

void ReminderSectionView::headerPressed(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_headerDrag.press(event->globalPosition());
}

void ReminderSectionView::headerMoved(QMouseEvent *event)
{
    const std::optional<QString> target = m_headerDrag.move(event->globalPosition(), headerUnder(event->globalPosition()));
    // Until the drag object counts the gesture as a drag, the highlight stays untouched; after
    // that, a move without a target clears it.
    if (!m_headerDrag.isDragging())
        return;
    m_context.listHeaderFrames.setHighlighted(
        target ? std::optional(RowFrameRegistry::Row{m_context.row.windowID, *target}) : std::nullopt);
}

void ReminderSectionView::headerReleased(QMouseEvent *event)
{
    // Read before release(), which ends the gesture; a plain click has set no highlight and so
    // clears none.
    const bool dragging = m_headerDrag.isDragging();
    const ListHeaderDrag::Release release = m_headerDrag.release(headerUnder(event->globalPosition()));
    if (dragging)
        m_context.listHeaderFrames.setHighlighted(std::nullopt);
    if (release.kind == ListHeaderDrag::Release::Kind::Toggle)
        m_context.row.sidebar.toggleSection(m_section.key);
    else if (release.kind == ListHeaderDrag::Release::Kind::Move && m_section.calendarID)
        m_context.row.sidebar.moveList(*m_section.calendarID, release.target);
}

void ReminderSectionView::reportFrames()
{
    if (m_section.calendarID && window())
        m_context.listHeaderFrames.setFrame(m_context.row.windowID, *m_section.calendarID,
                                            QRectF(m_header->mapTo(window(), QPoint(0, 0)), m_header->size()));
    m_strip->reportFrames();
}

void ReminderSectionView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Growth of a section above shifts this one, which can bring other rows on screen; they are
    // made first so that their frames can be reported too.
    showVisibleRows();
    reportFrames();
}

void ReminderSectionView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    reportFrames();
}

void ReminderSectionView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_dropHighlight.paint(painter, QRectF(rect()), 8, m_section.color);
    if (m_section.calendarID &&
        m_context.listHeaderFrames.isHighlighted(m_context.row.windowID, *m_section.calendarID)) {
        // With the header at y = 4, below the layout's top margin, the line covers 1 and 2 and so
        // stays inside that margin.
        const QRect top(m_header->x(), m_header->y() - 3, m_header->width(), 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellColors::accent(palette()));
        painter.drawRoundedRect(top, 1, 1);
    }
}

// Tints the section as a side effect and tells whether the position would take a drop: over the
// header, for a reminder dragged from this program. Plain arguments instead of an event let dropAt
// share it.
bool ReminderSectionView::followDrag(const QMimeData &data, const QObject *source, QPoint position)
{
    // The section of no list takes no drop, so it does not tint either.
    const bool targeted = data.hasFormat(ReminderDragPayload::contentType) && source && m_section.calendarID &&
        m_header->geometry().contains(position);
    m_dropHighlight.setShown(targeted);
    return targeted;
}

// Tests the position again, since the place of the drop decides, and then takes the tint away
// whether or not the drop is taken. False also means unreadable data or a refusal by the sidebar.
bool ReminderSectionView::dropAt(const QMimeData &data, const QObject *source, QPoint position)
{
    const bool targeted = followDrag(data, source, position);
    m_dropHighlight.setShown(false);
    if (!targeted)
        return false;
    Result<ReminderDragPayload, DragPayloadError> payload = DragPayload::read<ReminderDragPayload>(data, source);
    return payload && m_context.row.sidebar.dropReminder(m_section, payload.value().externalID);
}

void ReminderSectionView::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag usually comes in through the padding: the section follows every reminder of this
    // program over it and decides at each move whether it is over the header.
    if (!event->mimeData()->hasFormat(ReminderDragPayload::contentType) || !event->source() || !m_section.calendarID)
        return;
    // Accepted even off the header, because Qt sends no moves to a widget that refused the enter.
    event->accept();
    if (followDrag(*event->mimeData(), event->source(), event->position().toPoint()))
        event->acceptProposedAction();
}

// ignore() refuses the current spot, not the drag: later moves still arrive, and one over the
// header is accepted.
void ReminderSectionView::dragMoveEvent(QDragMoveEvent *event)
{
    if (followDrag(*event->mimeData(), event->source(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ReminderSectionView::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    m_dropHighlight.setShown(false);
}

void ReminderSectionView::dropEvent(QDropEvent *event)
{
    if (dropAt(*event->mimeData(), event->source(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace talvor
