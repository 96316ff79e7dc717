/*
 * Shows the model's day as a fixed-width panel and sends the user's actions back. The constructor
 * builds every section once, in order from top to bottom; later calls only fill, show or hide
 * them, while the item rows are thrown away and rebuilt whenever the model's items change.
 * Completing and reloading go straight to the model, whose signals then bring the new state back
 * through the follow methods and rebuildRows(). Opening windows or items and stopping a recording
 * leave as signals for the owner to handle. Methods that change which sections show, or how tall
 * they are, end in adjustSize() so the panel fits its content.
 */
#include "shell/view/MenuBarView.h"

#include "core/LocalizedText.h"
#include "platform/symbols/SymbolIcon.h"
#include "shell/menubar/MenuBarModel.h"
#include "toolkit/Divider.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"
#include "toolkit/TimedTitleButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

QWidget *divider(QWidget *parent)
{
    return new Divider(Qt::Horizontal, 0.12, parent);
}

// The icon takes its colour from the parent's palette at creation. The button has no text, so the
// tooltip also serves as its accessible name.
QToolButton *symbolButton(const QString &symbol, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcon::icon(symbol, ShellColors::primary(parent->palette())));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

} // namespace

MenuBarItemMark::MenuBarItemMark(bool reminder, QColor color, QWidget *parent)
    : QAbstractButton(parent), m_reminder(reminder), m_color(std::move(color))
{
    // An event's dot is only a picture: disabled, it emits no clicks.
    setEnabled(reminder);
    setAccessibleName(reminder ? localized(u"Завершить задачу", u"Complete task") : QString());
    setCursor(reminder ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MenuBarItemMark::setState(bool completing, bool completed)
{
    m_completing = completing;
    m_completed = completed;
    // A reminder that is being completed can't be clicked, which prevents a second request for it;
    // once completing is false the mark is enabled again, whether or not the reminder is
    // completed.
    setEnabled(m_reminder && !completing);
    update();
}

QString MenuBarItemMark::symbol() const
{
    if (!m_reminder)
        return {};
    // Completing is tested first, so the clock shows even if the reminder already counts as
    // completed.
    if (m_completing)
        return u"clock"_s;
    return m_completed ? u"checkmark.circle.fill"_s : u"circle"_s;
}

QSize MenuBarItemMark::sizeHint() const
{
    return {18, 18};
}

void MenuBarItemMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_reminder) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        // Centres the 8 px dot in the 18 px mark: (18 - 8) / 2 = 5.
        painter.drawEllipse(QRectF(5, 5, 8, 8));
        return;
    }
    // The 16 px symbol leaves 1 px on each side of the 18 px mark. Passing the device pixel ratio
    // lets it be rendered for the screen's real resolution.
    painter.drawPixmap(1, 1, SymbolIcon::pixmap(symbol(), QSize(16, 16), devicePixelRatioF(), m_color));
}

MenuBarView::MenuBarView(MenuBarModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(u"shell.menuBar"_s);
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_recordingBar = new QWidget(this);
    m_recordingBar->setObjectName(u"shell.menuBar.recording"_s);
    // A plain child widget does not paint its palette's Window colour unless this is set, so the
    // red tint would not show.
    m_recordingBar->setAutoFillBackground(true);
    QPalette red = m_recordingBar->palette();
    red.setColor(QPalette::Window, ShellColors::withOpacity(ShellColors::red, 0.12));
    m_recordingBar->setPalette(red);
    auto *recording = new QHBoxLayout(m_recordingBar);
    recording->setContentsMargins(14, 10, 14, 10);
    recording->setSpacing(8);
    auto *record = new SymbolView(u"record.circle.fill"_s, 14, m_recordingBar);
    record->setTint(ShellColors::red);
    recording->addWidget(record);
    recording->addWidget(new ShellLabel(localized(u"Запись", u"Recording"), 12, QFont::DemiBold, 1.0, m_recordingBar));
    auto *elapsed = new ShellLabel(MenuBarModel::elapsedText(0), 12, QFont::DemiBold, 1.0, m_recordingBar);
    QFont mono = elapsed->font();
    mono.setStyleHint(QFont::Monospace);
    // Digits of equal width keep the time from shifting as it counts. The font starts as a copy of
    // the label's own, so the 12 px size and the weight remain.
    mono.setFamilies({u"DejaVu Sans Mono"_s, u"monospace"_s});
    elapsed->setFont(mono);
    m_elapsed = elapsed;
    recording->addWidget(m_elapsed);
    recording->addStretch(1);
    QToolButton *expand = symbolButton(u"rectangle.expand.vertical"_s, localized(u"Открыть Talvor", u"Open Talvor"),
                                       m_recordingBar);
    QToolButton *stop = symbolButton(u"stop.fill"_s, localized(u"Остановить и расшифровать", u"Stop & transcribe"),
                                     m_recordingBar);
    recording->addWidget(expand);
    recording->addWidget(stop);
    connect(expand, &QToolButton::clicked, this, &MenuBarView::showTranscriptionRequested);
    connect(stop, &QToolButton::clicked, this, &MenuBarView::stopRecordingRequested);
    column->addWidget(m_recordingBar);
    // Stays hidden until setRecording() is given a time.
    m_recordingBar->hide();

    m_dayTitle = new ShellLabel(QString(), 13, QFont::DemiBold, 1.0, this);
    m_dayTitle->setObjectName(u"shell.menuBar.day"_s);
    m_dayTitle->setContentsMargins(14, 12, 14, 8);
    column->addWidget(m_dayTitle);
    // An empty holder that keeps the grid's place in the column, so setMonthGrid() can fill it
    // later without knowing the position.
    m_monthSlot = new QWidget(this);
    m_monthSlot->setObjectName(u"shell.menuBar.month"_s);
    auto *monthRow = new QVBoxLayout(m_monthSlot);
    monthRow->setContentsMargins(14, 0, 14, 10);
    m_monthSlot->hide();
    column->addWidget(m_monthSlot);
    column->addWidget(divider(this));

    m_error = new ShellLabel(QString(), 11, QFont::Normal, 1.0, this);
    m_error->setObjectName(u"shell.menuBar.error"_s);
    m_error->setBaseColor(ShellColors::red);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(14, 6, 14, 0);
    column->addWidget(m_error);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 8, 14, 2);
    m_listTitle = new ShellLabel(QString(), 11, QFont::Medium, ShellLabel::secondary, this);
    m_count = new ShellLabel(QString(), 11, QFont::Normal, ShellLabel::secondary, this);
    m_count->setObjectName(u"shell.menuBar.count"_s);
    header->addWidget(m_listTitle);
    header->addStretch(1);
    header->addWidget(m_count);
    column->addLayout(header);

    m_list = new QScrollArea(this);
    m_list->setObjectName(u"shell.menuBar.list"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    // Makes the rows' host follow the width of the viewport, so rows fill the panel and need no
    // horizontal scrolling.
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_rowsHost = new QWidget(m_list);
    m_rowsHost->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(8, 4, 8, 4);
    m_rowsLayout->setSpacing(2);
    // The stretch takes the spare height and keeps the rows at the top. It must stay the last
    // item: rebuildRows() inserts the rows before it.
    m_rowsLayout->addStretch(1);
    m_list->setWidget(m_rowsHost);
    column->addWidget(m_list);

    m_emptyNote = new ShellLabel(QString(), 13, QFont::Normal, ShellLabel::secondary, this);
    m_emptyNote->setObjectName(u"shell.menuBar.empty"_s);
    m_emptyNote->setAlignment(Qt::AlignCenter);
    m_emptyNote->setContentsMargins(0, 16, 0, 16);
    column->addWidget(m_emptyNote);

    m_quickTaskSlot = new QWidget(this);
    m_quickTaskSlot->setObjectName(u"shell.menuBar.quickTask"_s);
    auto *quickTaskRow = new QVBoxLayout(m_quickTaskSlot);
    quickTaskRow->setContentsMargins(0, 0, 0, 0);
    quickTaskRow->setSpacing(0);
    // The line sits inside the slot, so it is hidden along with the field and no stray divider
    // remains.
    quickTaskRow->addWidget(divider(m_quickTaskSlot));
    m_quickTaskSlot->hide();
    column->addWidget(m_quickTaskSlot);

    column->addWidget(divider(this));
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(14, 8, 14, 8);
    auto *open = new QPushButton(localized(u"Открыть Talvor", u"Open Talvor"), this);
    open->setObjectName(u"shell.menuBar.open"_s);
    open->setFlat(true);
    open->setIcon(SymbolIcon::icon(u"rectangle.expand.vertical"_s, ShellColors::primary(palette())));
    QFont small = open->font();
    small.setPixelSize(11);
    open->setFont(small);
    auto *today = new QPushButton(localized(u"Сегодня", u"Today"), this);
    today->setObjectName(u"shell.menuBar.today"_s);
    today->setFlat(true);
    today->setFont(small);
    QToolButton *refresh = symbolButton(u"arrow.clockwise"_s, localized(u"Обновить", u"Refresh"), this);
    refresh->setObjectName(u"shell.menuBar.refresh"_s);
    bottom->addWidget(open);
    bottom->addStretch(1);
    bottom->addWidget(today);
    bottom->addWidget(refresh);
    column->addLayout(bottom);

    connect(open, &QPushButton::clicked, this, &MenuBarView::openMainWindowRequested);
    connect(today, &QPushButton::clicked, this, [this] { m_model.goToToday(); });
    connect(refresh, &QToolButton::clicked, this, [this] { m_model.reload(); });
    connect(&m_model, &MenuBarModel::itemsChanged, this, &MenuBarView::rebuildRows);
    connect(&m_model, &MenuBarModel::completingChanged, this, &MenuBarView::followCompletions);
    connect(&m_model, &MenuBarModel::selectedDateChanged, this, &MenuBarView::followDay);
    connect(&m_model, &MenuBarModel::errorMessageChanged, this, &MenuBarView::followError);
    // The signals report only later changes, so the current state is fetched once here. These
    // calls use the labels, the list and the rows' layout, so they must come after all of those
    // are built.
    followDay();
    followError();
    rebuildRows();
}

// Deletes the previous grid before storing the new one, so the caller must pass a different widget
// or null, never the grid already set. Adding it to the slot's layout makes the slot its parent
// and owner. The QPointer turns null if the grid is destroyed elsewhere, and deleting null does
// nothing.
void MenuBarView::setMonthGrid(QWidget *grid)
{
    delete m_monthGrid;
    m_monthGrid = grid;
    if (grid)
        m_monthSlot->layout()->addWidget(grid);
    m_monthSlot->setVisible(grid != nullptr);
    // The width is fixed, so only the height changes.
    adjustSize();
}

// Replaces the field by the same rules as setMonthGrid(): the old one is deleted first, and the
// slot then owns the new one, placed below the divider.
void MenuBarView::setQuickTask(QWidget *entry)
{
    delete m_quickTask;
    m_quickTask = entry;
    if (entry) {
        entry->setContentsMargins(14, 10, 14, 10);
        m_quickTaskSlot->layout()->addWidget(entry);
    }
    m_quickTaskSlot->setVisible(entry != nullptr);
    adjustSize();
}

QLabel *MenuBarView::emptyNote() const
{
    return m_emptyNote;
}

void MenuBarView::setRecording(std::optional<double> elapsedSeconds)
{
    // Presence of a value decides, not its size: 0.0 shows the bar at the start of a recording,
    // while an empty optional hides it.
    m_recordingBar->setVisible(elapsedSeconds.has_value());
    if (elapsedSeconds)
        m_elapsed->setText(MenuBarModel::elapsedText(*elapsedSeconds));
    adjustSize();
}

void MenuBarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on each show, so a panel that is opened again asks for fresh items. The rows change
    // when the model emits itemsChanged.
    m_model.reload();
}

void MenuBarView::followDay()
{
    m_dayTitle->setText(m_model.dayTitle(locale()));
    m_listTitle->setText(m_model.listTitle());
    m_emptyNote->setText(m_model.emptyNote());
}

void MenuBarView::followError()
{
    const auto &message = m_model.errorMessage();
    m_error->setText(message.value_or(QString()));
    // Visibility depends on whether there is a message; without one the label is hidden and takes
    // no room in the column.
    m_error->setVisible(message.has_value());
    adjustSize();
}

// Builds the row and registers its mark, but leaves placing the row and recording it in m_rows to
// rebuildRows().
QWidget *MenuBarView::makeRow(const PlannedItem &item)
{
    auto *row = new QWidget(m_rowsHost);
    row->setObjectName(u"shell.menuBar.row.%1"_s.arg(item.id()));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 5, 6, 5);
    layout->setSpacing(8);
    const bool reminder = item.asReminder() != nullptr;
    auto *mark = new MenuBarItemMark(reminder, item.color(), row);
    mark->setObjectName(u"shell.menuBar.mark.%1"_s.arg(item.id()));
    if (reminder) {
        // A new mark needs its state at once, because followCompletions() runs only on later
        // changes. A row rebuilt during a completion thus shows the clock straight away.
        mark->setState(m_model.isCompleting(item.id()), item.asReminder()->reminder->isCompleted());
        connect(mark, &QAbstractButton::clicked, this, [this, item] { m_model.complete(item); });
    }
    layout->addWidget(mark, 0, Qt::AlignTop);
    auto *button = new TimedTitleButton(item.title(), m_model.timeText(item, locale()), row);
    // The lambda captures the item by value, because the reference may no longer be valid when the
    // click comes.
    connect(button, &QAbstractButton::clicked, this, [this, item] { Q_EMIT openItemRequested(item); });
    layout->addWidget(button, 1);
    m_marks.insert(item.id(), mark);
    return row;
}

void MenuBarView::rebuildRows()
{
    // Deleting a row also deletes its mark and title button and takes it out of the layout. Only
    // the stretch is left, so inserting can start at 0 again.
    for (const auto &row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    m_marks.clear();
    const QList<PlannedItem> &items = m_model.items();
    int position = 0;
    // Ids must be unique within the list, as m_rows and m_marks hold one entry for each id. Three
    // items take positions 0, 1 and 2, which leaves the stretch at 3.
    for (const PlannedItem &item : items) {
        QWidget *row = makeRow(item);
        m_rowsLayout->insertWidget(position++, row);
        m_rows.insert(item.id(), row);
    }
    m_count->setText(items.isEmpty() ? QString() : QString::number(items.size()));
    m_count->setVisible(!items.isEmpty());
    const bool list = m_model.showsList();
    m_list->setVisible(list);
    m_list->setFixedHeight(MenuBarModel::listHeight(items.size()));
    // The scroll bar is allowed only when the height has reached its maximum; at lower heights it
    // is kept off.
    m_list->setVerticalScrollBarPolicy(MenuBarModel::listHeight(items.size()) == MenuBarModel::maximumListHeight
                                           ? Qt::ScrollBarAsNeeded
                                           : Qt::ScrollBarAlwaysOff);
    // The list and the note exclude each other, and the model's showsList() decides between them.
    m_emptyNote->setVisible(!list);
    followDay();
    adjustSize();
}

// Updates the existing marks in place, so a change in completion keeps the rows and the scroll
// position.
void MenuBarView::followCompletions()
{
    for (const PlannedItem &item : m_model.items()) {
        // Events have no state to show, and value() gives null for an item without a live mark;
        // both are skipped.
        if (const auto *reminder = item.asReminder(); reminder && m_marks.value(item.id()))
            m_marks.value(item.id())->setState(m_model.isCompleting(item.id()), reminder->reminder->isCompleted());
    }
}

} // namespace talvor
