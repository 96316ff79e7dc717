/*
 * Shows one reminder and lets it be clicked, dragged, dropped on and edited in place. Row data
 * comes in through the constructor and setRow, and showRow turns it into labels and chips, while
 * showActionsState shows what the row's action object is doing. A click on the text merely sets
 * the sidebar's selection; the editor appears and goes when setEditing is called from outside.
 * Buttons and menu entries start coroutines on the action object and drop the task, and its
 * changed signal brings new state back to the screen.
 */
#include "reminders/sidebar/view/ReminderRowView.h"

#include "calendar/model/CalendarViewModel.h"
#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "links/drag/DragPayloads.h"
#include "localization/Localization.h"
#include "planning/item/ItemColors.h"
#include "platform/symbols/SymbolIcon.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/DurationEstimate.h"
#include "reminders/sidebar/model/InlineReminderEditor.h"
#include "reminders/sidebar/model/ReminderRowActions.h"
#include "reminders/sidebar/model/RemindersSidebarHost.h"
#include "reminders/sidebar/model/RemindersSidebarModel.h"
#include "reminders/sidebar/view/InlineReminderEditorView.h"
#include "reminders/sidebar/view/ReminderChipLayout.h"
#include "shell/model/RowFrameRegistry.h"
#include "toolkit/DataLabel.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace talvor {
namespace {

// Takes the font by value, so the caller's font keeps its size. Measuring and painting the chips
// both go through here with the same pixel size and weight; a difference between them would cut
// the text off.
QFont pixelFont(QFont font, int pixelSize, QFont::Weight weight)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The chips under a row's text: the due date (red when overdue, else in the list colour) and
// the planned duration; the second goes to a line of its own when both do not fit.
class ChipLine : public QWidget {
public:
    static constexpr int gap = 6;
    static constexpr int lineGap = 4;

    explicit ChipLine(QWidget *parent) : QWidget(parent)
    {
        // Without the height-for-width flag the layout would not ask for a height at the real
        // width, and a second line of chips would be cut off.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Takes the place of QWidget::show() under the same name, so a plain show() does not compile
    // on a ChipLine. An empty text means no chip, and with both empty the line hides and takes no
    // room in the column.
    void show(const QString &due, QColor dueFill, const QString &duration)
    {
        m_due = due;
        m_dueFill = std::move(dueFill);
        m_duration = duration;
        setVisible(!due.isEmpty() || !duration.isEmpty());
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Two lines of chips 20 px high make 2 * (20 + 4) = 48. The lower bound of one keeps a
        // usable height when there is no chip to count.
        return std::max(1, chipLineCount(chipWidths(), width, gap)) * (chipHeight() + lineGap);
    }
    QSize sizeHint() const override
    {
        // One line with room for the gap after a lone chip.
        const QList<int> widths = chipWidths();
        // Chips of 60 and 40 px ask for 60 + 6 + 40 = 106; a lone chip of 60 asks for 66.
        int oneLine = widths.size() > 1 ? 0 : gap;
        for (qsizetype i = 0; i < widths.size(); ++i)
            oneLine += (i > 0 ? gap : 0) + widths.at(i);
        return {oneLine, heightForWidth(oneLine)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int h = chipHeight();
        const QList<Chip> chips = this->chips();
        QList<int> widths;
        for (const Chip &chip : chips)
            widths.append(chip.width(font()));
        // Placed from the same widths and gap that heightForWidth counts with, so the lines drawn
        // match the height the layout gave.
        const QList<ChipPlace> places = placeChips(widths, width(), gap);
        for (qsizetype i = 0; i < chips.size(); ++i) {
            const Chip &chip = chips.at(i);
            const int x = places.at(i).x;
            const int top = 1 + places.at(i).line * (h + lineGap);
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(x, top, widths.at(i), h), h / 2.0, h / 2.0);
            painter.fillPath(capsule, chip.fill);
            painter.drawPixmap(x + chip.padding, top + (h - chip.symbolSize) / 2,
                               SymbolIcon::pixmap(chip.symbol, QSize(chip.symbolSize, chip.symbolSize),
                                                  devicePixelRatioF(), chip.ink));
            const QFont font = pixelFont(this->font(), 11, chip.weight);
            painter.setFont(font);
            painter.setPen(chip.ink);
            painter.drawText(QRect(x + chip.padding + chip.symbolSize + 4, top,
                                   QFontMetrics(font).horizontalAdvance(chip.text) + 1, h),
                             Qt::AlignVCenter, chip.text);
        }
    }

private:
    struct Chip {
        QString symbol;
        int symbolSize;
        QString text;
        QColor fill;
        QColor ink;
        QFont::Weight weight;
        int padding;

        // Padding on both sides, the symbol, 4 px and the text: a due text of 40 px gives 16 + 10
        // + 4 + 40 = 70. paintEvent puts the same 4 px between symbol and text, so both have to
        // change together.
        int width(const QFont &base) const
        {
            return padding * 2 + symbolSize + 4 +
                QFontMetrics(pixelFont(base, 11, weight)).horizontalAdvance(text);
        }
    };

    QList<Chip> chips() const
    {
        QList<Chip> chips;
        if (!m_due.isEmpty())
            chips.append({QStringLiteral("calendar"), 10, m_due, m_dueFill, ShellColors::inkOn(m_dueFill), QFont::DemiBold, 8});
        if (!m_duration.isEmpty())
            chips.append({QStringLiteral("hourglass"), 9, m_duration, ShellColors::primary(palette(), 0.06),
                          ShellColors::secondaryText(palette()), QFont::Medium, 7});
        return chips;
    }
    QList<int> chipWidths() const
    {
        QList<int> widths;
        for (const Chip &chip : chips())
            widths.append(chip.width(font()));
        return widths;
    }
    // Measured in the heavier weight for both chips, so they are equally high although the
    // duration is drawn in a lighter one.
    int chipHeight() const { return QFontMetrics(pixelFont(font(), 11, QFont::DemiBold)).height() + 6; }

    QString m_due;
    QColor m_dueFill;
    QString m_duration;
};

// Fades a dimmed row: the window colour laid over it at 68 %, so the row shows at 32 %.
class Dimmer : public QWidget {
public:
    // Lies over the whole row, so it has to let the mouse through or a dimmed row could not be
    // clicked.
    explicit Dimmer(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ShellColors::withOpacity(palette().color(QPalette::Window), 0.68));
    }
};

// The row's frame around its text: margins, the checkbox and the find-a-time button.
constexpr int rowMarginX = 6;
constexpr int rowMarginY = 4;
constexpr int rowSpacing = 9;
constexpr int textSpacing = 3;
constexpr int checkSize = 15;
constexpr int scheduleSize = 13;
constexpr int scheduleFrame = 20;
constexpr int titleSize = 14;
constexpr int notesSize = 12;
// Lines as typed, not as wrapped: a long line still wraps to several on screen. showRow and
// HeightEstimate both cut here and so agree.
constexpr int notesLines = 3;

} // namespace

ReminderRowView::ReminderRowView(Context context, ReminderRowData row, QColor listColor, QWidget *parent)
    : QWidget(parent), m_context(context), m_row(std::move(row)), m_color(std::move(listColor))
{
    RemindersSidebarModel::Services services = m_context.sidebar.services();
    setObjectName(QStringLiteral("reminder.row.") + m_row.id);
    setAcceptDrops(true);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    m_actions = new ReminderRowActions({services.reminders, services.calendar, services.host}, m_row, this);
    m_editor = new InlineReminderEditor(
        {services.reminders, services.calendar, m_context.sidebar.draftMirror(), services.host, {}, {}}, m_row, this);

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(rowMarginX, rowMarginY, rowMarginX, rowMarginY);
    line->setSpacing(rowSpacing);
    m_check = new SymbolButton(QStringLiteral("circle"), checkSize, this);
    m_check->setObjectName(QStringLiteral("reminder.check"));
    // Reads m_color when called, so a new list colour needs no new tint, just the repaint that
    // showRow asks for.
    m_check->setTint([this](const QPalette &) { return ShellColors::withOpacity(m_color, 0.75); });
    m_check->setToolTip(localized(u"Выполнено", u"Complete"));
    m_check->setAccessibleName(m_check->toolTip());
    connect(m_check, &QAbstractButton::clicked, this, [this] {
        // A QCoro task runs on after its handle is dropped, so the click does not wait for the
        // action to end.
        QCoro::Task<> detached = m_actions->complete();
        Q_UNUSED(detached);
    });
    line->addWidget(m_check, 0, Qt::AlignTop);

    m_text = new QWidget(this);
    m_text->setObjectName(QStringLiteral("reminder.text"));
    m_text->setCursor(Qt::PointingHandCursor);
    // Presses on the text and its labels fall through to the row, which tells a click from a drag
    // itself and compares the position with this widget's geometry.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(m_text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(textSpacing);
    m_title = new DataLabel(QString(), titleSize, QFont::Normal, 1.0, m_text);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_notice = new ShellLabel(QString(), 11, QFont::Normal, 1.0, m_text);
    static_cast<ShellLabel *>(m_notice)->setBaseColor(ShellColors::orange);
    m_notice->setWordWrap(true);
    column->addWidget(m_notice);
    m_notes = new DataLabel(QString(), notesSize, QFont::Normal, ShellLabel::secondary, m_text);
    m_notes->setWordWrap(true);
    column->addWidget(m_notes);
    m_chips = new ChipLine(m_text);
    column->addWidget(m_chips);
    line->addWidget(m_text, 1);

    m_schedule = new SymbolButton(QStringLiteral("wand.and.stars"), scheduleSize, this);
    m_schedule->setObjectName(QStringLiteral("reminder.schedule"));
    m_schedule->setFrameWidth(scheduleFrame);
    connect(m_schedule, &QAbstractButton::clicked, this, [this] {
        QCoro::Task<> detached = m_actions->findFreeWindow();
        Q_UNUSED(detached);
    });
    line->addWidget(m_schedule, 0, Qt::AlignTop);

    m_dimmer = new Dimmer(this);
    m_dimmer->hide();

    connect(m_actions, &ReminderRowActions::changed, this, &ReminderRowView::showActionsState);
    // A change of the highlight repaints the row whichever row it concerns; paintEvent finds out
    // whether it is this one.
    connect(&m_context.rowFrames, &RowFrameRegistry::highlightedChanged, this, qOverload<>(&QWidget::update));
    connect(&services.reminders, &RemindersViewModel::reloadTickChanged, this, [this] {
        if (m_editing) {
            QCoro::Task<> detached = m_editor->refreshFromStore();
            Q_UNUSED(detached);
        }
    });
    showRow();
    showActionsState();
}

// The text gets what margins, spacings and the two buttons leave: at 300 px that is 300 - 12 - 18
// - 19 - 20 = 231. The floor of 40 keeps a very narrow strip from giving a zero or negative width.
// The chip line repeats ChipLine's height for one line plus the column spacing above it, so a
// change there belongs here too.
ReminderRowView::HeightEstimate::HeightEstimate(int width, const QFont &font)
    : m_textWidth(std::max(40, width - 2 * rowMarginX - 2 * rowSpacing - (checkSize + 4)
                                   - std::max(scheduleFrame, scheduleSize + 4))),
      m_title(pixelFont(font, titleSize, QFont::Normal)),
      m_notes(pixelFont(font, notesSize, QFont::Normal)),
      m_chipLine(textSpacing + QFontMetrics(pixelFont(font, 11, QFont::DemiBold)).height() + 6 + ChipLine::lineGap)
{
}

// Adds up the parts that showRow would show. A passing notice and a second line of chips are left
// out, so the result can differ from the real height.
int ReminderRowView::HeightEstimate::operator()(const ReminderRowData &row) const
{
    const auto wrapped = [this](const QString &text, const QFontMetrics &metrics) {
        // The inner bound keeps the division away from zero. At 231 px and letters of 7 px a line
        // holds 33; a title of 70 letters then takes (70 + 32) / 33 = 3 lines.
        const qsizetype perLine = std::max<qsizetype>(1, m_textWidth / std::max(1, metrics.averageCharWidth()));
        return std::max<qsizetype>(1, (text.size() + perLine - 1) / perLine);
    };
    int text = int(wrapped(row.title, m_title)) * m_title.lineSpacing();
    if (const QString notes = reminderRowNotes(row.notes); !notes.isEmpty()) {
        qsizetype lines = 0;
        const QStringList parts = notes.split(QLatin1Char('\n'));
        for (const QString &part : parts.mid(0, notesLines))
            lines += wrapped(part, m_notes);
        text += textSpacing + int(lines) * m_notes.lineSpacing();
    }
    if (row.due || row.duration)
        text += m_chipLine;
    // The checkbox sets the least height: a single title line of 17 px gives 8 + max(19, 17) = 27.
    return 2 * rowMarginY + std::max(checkSize + 4, text);
}

// Relies on the action and editor objects still being alive: Qt deletes children after this body
// has run. The frame is removed under the same window and external ID that reportFrame uses, or
// the registry would keep a row that is gone.
ReminderRowView::~ReminderRowView()
{
    // Leaving the screen while editing saves; the context panel stays as it is.
    if (m_editing)
        m_editor->finishEditing();
    m_context.rowFrames.removeFrame(m_context.windowID, m_actions->externalID());
}

// Hands the fresh data to the action and editor objects before the screen changes, so a click
// after this acts on the data the user sees. An open editor stays open.
void ReminderRowView::setRow(const ReminderRowData &row, const QColor &listColor)
{
    m_row = row;
    m_color = listColor;
    m_actions->setRow(row);
    m_editor->setRow(row);
    showRow();
}

QColor ReminderRowView::brightColor() const
{
    return withMinimumBrightness(m_color);
}

void ReminderRowView::showRow()
{
    m_title->setText(m_row.title);
    const QString notes = reminderRowNotes(m_row.notes);
    const QStringList lines = notes.split(QLatin1Char('\n'));
    m_notes->setText(lines.mid(0, notesLines).join(QLatin1Char('\n')));
    m_notes->setVisible(!notes.isEmpty());

    const RemindersViewModel &reminders = m_context.sidebar.services().reminders;
    // One reading of the clock serves the due text and the overdue test, so the chip's words and
    // colour cannot disagree. Both stay as computed until the next showRow.
    const Date now = reminders.clock().now();
    const CivilCalendar &calendar = m_context.sidebar.services().calendar.calendar();
    m_dueText = m_row.due ? DateTexts::due(*m_row.due, m_row.dueHasTime, now, localizedLocale(), calendar) : QString();
    m_overdue = m_row.due && isReminderOverdue(*m_row.due, now, calendar);
    m_durationText = m_row.duration ? formatDurationEstimate(m_row.duration) : QString();
    static_cast<ChipLine *>(m_chips)->show(m_dueText, m_overdue ? ShellColors::red : brightColor(), m_durationText);
    m_schedule->setToolTip(m_row.due ? localized(u"Перепланировать на ближайшее окно",
                                                 u"Reschedule to the next free window")
                                     : localized(u"Найти время в календаре", u"Find a time in the calendar"));
    m_schedule->setAccessibleName(m_schedule->toolTip());
    m_check->update();
    update();
}

void ReminderRowView::showActionsState()
{
    const std::optional<QString> &notice = m_actions->scheduleNotice();
    m_notice->setText(notice.value_or(QString()));
    m_notice->setVisible(notice.has_value());
    const bool scheduling = m_actions->isScheduling();
    m_schedule->setEnabled(!scheduling);
    m_schedule->setSymbol(scheduling ? QStringLiteral("hourglass") : QStringLiteral("wand.and.stars"));
    // Seen and clickable only while hovered or placing.
    m_schedule->setOpacity(m_hovering || scheduling ? 1 : 0);
    // The button is faded rather than hidden so it keeps its room and the text does not wrap anew
    // on hover. An invisible button would still take clicks, so the mouse passes through it at the
    // same time.
    m_schedule->setAttribute(Qt::WA_TransparentForMouseEvents, !(m_hovering || scheduling));
    update();
}

void ReminderRowView::setFocusState(ReminderRowFocus focus)
{
    if (focus == m_focus)
        return;
    m_focus = focus;
    m_dimmer->setVisible(focus == ReminderRowFocus::Dimmed);
    // An editor view made later than the dimmer would lie above it, so the dimmer is raised each
    // time.
    m_dimmer->raise();
    update();
}

// Swaps the text and the find-a-time button for the editor and back. Repeated calls with the same
// value do nothing, so a caller may pass the state again without losing typed text.
void ReminderRowView::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    if (editing) {
        m_editor->loadEditorState(m_row);
        m_actions->editingChanged(true);
        auto *view = new InlineReminderEditorView(*m_editor, m_context.sidebar.services().reminders, m_color, this);
        connect(view, &InlineReminderEditorView::closeRequested, this, [this] {
            // Closing goes through the selection too, and is skipped when another row has been
            // selected meanwhile, so that selection stays.
            if (m_context.sidebar.selection() == m_row.id)
                m_context.sidebar.setSelection(std::nullopt);
        });
        static_cast<QHBoxLayout *>(layout())->insertWidget(1, view, 1);
        m_editorView = view;
        m_text->hide();
        m_schedule->hide();
        view->titleField()->setFocus();
    } else {
        // The focus leaving the editor may scroll the sidebar, which must not end the row
        // meanwhile.
        m_closingEditor = true;
        // Saves while the view still exists. The view is then deleted with the flag still set,
        // because deleting a focused field moves the focus.
        m_editor->finishEditing();
        m_actions->editingChanged(false);
        delete m_editorView;
        m_closingEditor = false;
        m_text->show();
        m_schedule->show();
    }
    update();
}

void ReminderRowView::openEditor()
{
    m_context.sidebar.setSelection(m_row.id);
}

// A row without an external ID has no key and is not registered. A scroll moves a parent and sends
// the row no move event, so callers outside have to ask for a new frame then.
void ReminderRowView::reportFrame()
{
    const QString external = m_actions->externalID();
    if (external.isEmpty() || !window())
        return;
    m_context.rowFrames.setFrame(m_context.windowID, external, QRectF(mapTo(window(), QPoint(0, 0)), size()));
}

void ReminderRowView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    reportFrame();
}

void ReminderRowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_dimmer->setGeometry(rect());
    reportFrame();
}

void ReminderRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pulled in by 1 px so the 2 px outline, centred on the path, is not cut at the edge.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(frame, 8, 8);
    const bool focused = m_focus == ReminderRowFocus::Focused;
    if (focused)
        painter.fillPath(shape, ShellColors::withOpacity(brightColor(), 0.1));
    if (m_hovering && !m_editing)
        painter.fillPath(shape, ShellColors::primary(palette(), 0.06));
    const QString external = m_actions->externalID();
    const bool pointedAt = !external.isEmpty() && m_context.rowFrames.isHighlighted(m_context.windowID, external);
    if (m_dropTargeted || pointedAt || m_actions->dropConfirmed() || focused) {
        painter.setPen(QPen(m_actions->dropConfirmed() ? ShellColors::green : brightColor(), 2));
        painter.drawPath(shape);
    }
}

void ReminderRowView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovering = true;
    showActionsState();
}

void ReminderRowView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    showActionsState();
}

void ReminderRowView::mousePressEvent(QMouseEvent *event)
{
    // While editing, the hidden text keeps its old geometry, so the flag has to be checked as
    // well. The press is just remembered: the next moves or the release decide between a drag and
    // a click.
    if (event->button() == Qt::LeftButton && !m_editing && m_text->geometry().contains(event->position().toPoint())) {
        m_pressAt = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ReminderRowView::mouseMoveEvent(QMouseEvent *event)
{
    // With a start distance of 10, a move by 6 across and 4 down is enough, as the two are added.
    if (m_pressAt &&
        (event->position().toPoint() - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Forgotten before the drag starts, so a release after it does not open the editor.
        m_pressAt.reset();
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void ReminderRowView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressAt && event->button() == Qt::LeftButton) {
        m_pressAt.reset();
        openEditor();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ReminderRowView::startDrag()
{
    auto *data = new QMimeData;
    DragPayload::write(*data, ReminderDragPayload{m_actions->externalID()});
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The preview: the title on the bright list colour, 168 px wide.
    const QFont font = pixelFont(this->font(), 13, QFont::DemiBold);
    // The 136 px left match the room in the drawing below, between 24 and 160: 16 go to the side
    // margins and 16 to the circle with its gap.
    const QString title = QFontMetrics(font).elidedText(m_row.title, Qt::ElideRight, 168 - 16 - 16);
    // Sized in device pixels: at a ratio of 2 the pixmap is 336 px wide, while the painter still
    // works in units of 168.
    QPixmap preview(QSize(168, QFontMetrics(font).height() + 12) * devicePixelRatioF());
    preview.setDevicePixelRatio(devicePixelRatioF());
    preview.fill(Qt::transparent);
    {
        // Lives in its own block so that painting has ended before the pixmap is handed to the
        // drag.
        QPainter painter(&preview);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        const QRectF bounds(0, 0, 168, QFontMetrics(font).height() + 12);
        card.addRoundedRect(bounds, 7, 7);
        painter.fillPath(card, ShellColors::withOpacity(brightColor(), 0.95));
        const QColor ink = ShellColors::inkOn(brightColor());
        painter.drawPixmap(8, 6, SymbolIcon::pixmap(QStringLiteral("circle"), QSize(11, 11), devicePixelRatioF(), ink));
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(bounds.adjusted(24, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
    }
    drag->setPixmap(preview);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

void ReminderRowView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    const QColor ink = ShellColors::primary(palette());
    const auto add = [&](const QString &symbol, const QString &text, auto action) {
        connect(menu.addAction(SymbolIcon::icon(symbol, ink), text), &QAction::triggered, this, action);
    };
    add(QStringLiteral("pencil"), localized(u"Изменить…", u"Edit…"), [this] { openEditor(); });
    add(QStringLiteral("checkmark.circle"), localized(u"Выполнено", u"Complete"), [this] {
        QCoro::Task<> detached = m_actions->complete();
        Q_UNUSED(detached);
    });
    add(QStringLiteral("wand.and.stars"),
        m_row.due ? localized(u"Перепланировать", u"Reschedule") : localized(u"Найти время", u"Find a time"), [this] {
            QCoro::Task<> detached = m_actions->findFreeWindow();
            Q_UNUSED(detached);
        });
    if (m_row.due) {
        add(QStringLiteral("calendar.badge.minus"), localized(u"Убрать с календаря", u"Remove from calendar"), [this] {
            QCoro::Task<> detached = m_actions->removeFromCalendar();
            Q_UNUSED(detached);
        });
    }
    menu.addSeparator();
    add(QStringLiteral("trash"), localized(u"Удалить", u"Delete"), [this] {
        QCoro::Task<> detached = m_actions->deleteReminder();
        Q_UNUSED(detached);
    });
    menu.exec(event->globalPos());
}

void ReminderRowView::dragEnterEvent(QDragEnterEvent *event)
{
    // A source exists just for drags that began in this program, so data from outside is refused.
    // Without acceptance here Qt sends the row no drop, and m_dropTargeted stays false.
    if (!event->mimeData()->hasFormat(ContextDrag::contentType) || !event->source())
        return;
    m_dropTargeted = true;
    update();
    event->acceptProposedAction();
}

void ReminderRowView::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    m_dropTargeted = false;
    update();
}

void ReminderRowView::dropEvent(QDropEvent *event)
{
    m_dropTargeted = false;
    update();
    // The format was checked on entry, the content was not, so reading can still fail and the drop
    // is then ignored.
    Result<ContextDrag, DragPayloadError> item = DragPayload::read<ContextDrag>(*event->mimeData(), event->source());
    if (!item) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    QCoro::Task<> detached = m_actions->linkDropped(std::move(item).value());
    Q_UNUSED(detached);
}

} // namespace talvor
