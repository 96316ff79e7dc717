/*
 * Shows the analysis of a note: a summary, the tasks found in it and buttons that send tasks to
 * reminders or the calendar. The widgets are built once in the constructor, while the state stays
 * in the model. A click only calls the model; its changed signal then leads to refresh, which
 * rewrites the texts, visibility and heights and builds the task rows anew.
 */
#include "notes/view/NoteAISheet.h"

#include "core/LocalizedText.h"
#include "notes/model/NoteAISheetModel.h"
#include "notes/view/NoteSymbolCommand.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/TintedPanel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace talvor {
namespace {

using Destination = NoteAISheetModel::Destination;

// The light rounded fill behind the summary and each task.

ShellLabel *plainLabel(const QString &text, int pixelSize, QFont::Weight weight, qreal opacity, QWidget *parent)
{
    // Plain text keeps the label from reading markup: a task that contains <b> shows those
    // characters as they are.
    auto *label = new ShellLabel(text, pixelSize, weight, opacity, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The parent must not be null, as the icon takes its colour from the parent's palette.
QPushButton *actionButton(const QString &name, const QString &symbol, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setIcon(SymbolIcon::icon(symbol, ShellColors::primary(parent->palette())));
    return button;
}

} // namespace

// The model is held by reference and must outlive the sheet. The heading is read only here, so a
// later change of it in the model does not reach the title.
NoteAISheet::NoteAISheet(NoteAISheetModel &model, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("notes.aiSheet"));
    setFixedWidth(sheetWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *title = plainLabel(model.heading(), 15, QFont::DemiBold, 1.0, this);
    title->setObjectName(QStringLiteral("notes.aiSheet.title"));
    title->setElideMode(Qt::ElideRight);
    auto *closeButton = new SymbolButton(QStringLiteral("xmark.circle.fill"), 16, this);
    closeButton->setObjectName(QStringLiteral("notes.aiSheet.close"));
    closeButton->setToolTip(localized(u"Закрыть", u"Close"));
    closeButton->setAccessibleName(closeButton->toolTip());
    closeButton->setTint([](const QPalette &palette) { return ShellColors::secondaryText(palette); });
    // The stretch gives the title all the spare width, which pushes the close button to the right
    // edge; a heading that is too long is elided.
    header->addWidget(title, 1);
    header->addWidget(closeButton);
    column->addLayout(header);

    m_shortText = plainLabel(localized(u"В заметке слишком мало текста для анализа.",
                                       u"The note has too little text to analyze."),
                             13, QFont::Normal, ShellLabel::secondary, this);
    m_shortText->setObjectName(QStringLiteral("notes.aiSheet.shortText"));
    m_shortText->setWordWrap(true);
    column->addWidget(m_shortText);
    m_engine = plainLabel(QString(), 11, QFont::Normal, ShellLabel::secondary, this);
    m_engine->setObjectName(QStringLiteral("notes.aiSheet.engine"));
    column->addWidget(m_engine);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_summary = actionButton(QStringLiteral("notes.aiSheet.summary"), QStringLiteral("text.alignleft"),
                             localized(u"Саммари", u"Summary"), this);
    m_tasks = actionButton(QStringLiteral("notes.aiSheet.findTasks"), QStringLiteral("checklist"),
                           localized(u"Найти задачи", u"Find tasks"), this);
    actions->addWidget(m_summary);
    actions->addWidget(m_tasks);
    actions->addStretch(1);
    column->addLayout(actions);

    // Created without a parent, because setWidget below hands the panel to the scroll area, which
    // then owns it.
    auto *summaryFill = new TintedPanel(0.05);
    auto *summaryLayout = new QVBoxLayout(summaryFill);
    summaryLayout->setContentsMargins(8, 8, 8, 8);
    m_summaryText = plainLabel(QString(), 13, QFont::Normal, 1.0, summaryFill);
    m_summaryText->setObjectName(QStringLiteral("notes.aiSheet.summaryText"));
    m_summaryText->setWordWrap(true);
    m_summaryText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    summaryLayout->addWidget(m_summaryText);
    m_summaryBox = new QScrollArea(this);
    m_summaryBox->setObjectName(QStringLiteral("notes.aiSheet.summaryBox"));
    m_summaryBox->setFrameShape(QFrame::NoFrame);
    // Lets the panel follow the width of the scroll area, so that long text wraps; with the
    // horizontal bar off, anything wider could not be reached.
    m_summaryBox->setWidgetResizable(true);
    m_summaryBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_summaryBox->viewport()->setAutoFillBackground(false);
    m_summaryBox->setWidget(summaryFill);
    m_summaryBox->setMaximumHeight(160);
    column->addWidget(m_summaryBox);

    m_taskSection = new QWidget(this);
    m_taskSection->setObjectName(QStringLiteral("notes.aiSheet.tasks"));
    auto *section = new QVBoxLayout(m_taskSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(8);
    auto *tasksHeader = new QHBoxLayout;
    tasksHeader->addWidget(plainLabel(localized(u"Задачи", u"Tasks"), 12, QFont::DemiBold, 1.0, m_taskSection));
    tasksHeader->addStretch(1);
    auto *allReminders = new QPushButton(localized(u"Все в напоминания", u"All to reminders"), m_taskSection);
    allReminders->setObjectName(QStringLiteral("notes.aiSheet.allToReminders"));
    auto *allCalendar = new QPushButton(localized(u"Все в календарь", u"All to calendar"), m_taskSection);
    allCalendar->setObjectName(QStringLiteral("notes.aiSheet.allToCalendar"));
    for (QPushButton *button : {allReminders, allCalendar}) {
        // The widget's font can only be read in place, so a copy is changed and set back.
        QFont font = button->font();
        font.setPixelSize(11);
        button->setFont(font);
        tasksHeader->addWidget(button);
    }
    section->addLayout(tasksHeader);
    auto *rows = new QWidget;
    // This layout stays empty here; refreshTasks fills it and clears it again.
    m_taskRows = new QVBoxLayout(rows);
    m_taskRows->setContentsMargins(0, 0, 0, 0);
    m_taskRows->setSpacing(6);
    auto *rowsScroll = m_rowsBox = new QScrollArea(m_taskSection);
    rowsScroll->setFrameShape(QFrame::NoFrame);
    rowsScroll->setWidgetResizable(true);
    rowsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsScroll->viewport()->setAutoFillBackground(false);
    rowsScroll->setWidget(rows);
    rowsScroll->setMaximumHeight(200);
    section->addWidget(rowsScroll);
    column->addWidget(m_taskSection);

    // The callback may be empty, and calling an empty std::function throws, hence the test.
    connect(closeButton, &SymbolButton::clicked, this, [close = std::move(close)] {
        if (close)
            close();
    });
    connect(m_summary, &QPushButton::clicked, &m_model, &NoteAISheetModel::summarize);
    connect(m_tasks, &QPushButton::clicked, &m_model, &NoteAISheetModel::findTasks);
    connect(allReminders, &QPushButton::clicked, this, [this] { m_model.sendAll(Destination::Reminders); });
    connect(allCalendar, &QPushButton::clicked, this, [this] { m_model.sendAll(Destination::Calendar); });
    connect(&m_model, &NoteAISheetModel::changed, this, &NoteAISheet::refresh);
    // The first fill comes last, since refresh uses nearly all the widgets made above. It also
    // hides the parts that have nothing to show yet.
    refresh();
}

// Reads the whole state from the model each time and keeps none of its own, so it may run after
// any change, in any order.
void NoteAISheet::refresh()
{
    m_shortText->setVisible(m_model.tooLittleText());
    // Without a label the line is hidden, not just emptied, so that it leaves no gap in the
    // column.
    const std::optional<QString> engine = m_model.engineLabel();
    m_engine->setVisible(engine.has_value());
    m_engine->setText(engine.value_or(QString()));
    // A running analysis shows an ellipsis in place of its button's words.
    m_summary->setText(m_model.summarizing() ? QStringLiteral("…") : localized(u"Саммари", u"Summary"));
    m_tasks->setText(m_model.findingTasks() ? QStringLiteral("…") : localized(u"Найти задачи", u"Find tasks"));
    m_summary->setEnabled(m_model.canSummarize());
    m_tasks->setEnabled(m_model.canFindTasks());
    const std::optional<QString> summary = m_model.summary();
    m_summaryBox->setVisible(summary.has_value());
    m_summaryText->setText(summary.value_or(QString()));
    // The rows must be in place before the heights are measured below.
    refreshTasks();
    // Each box is as high as what it holds, up to its limit, and scrolls beyond.
    const int inner = sheetWidth - 40;
    // The inner width is the sheet's less the column's margins of 20 on either side. Wrapped text
    // has a height only for a given width, so such content is asked with that width and other
    // content by its size hint. Content 90 high gets a box of 90; content 300 high gets 160 for
    // the summary and 200 for the rows.
    const auto fit = [inner](QScrollArea *box, int limit) {
        QWidget *content = box->widget();
        const int wanted = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
        box->setFixedHeight(std::min(limit, wanted));
    };
    fit(m_summaryBox, 160);
    fit(m_rowsBox, 200);
    // Comes after both boxes have their heights, so that the sheet grows or shrinks to the new
    // total.
    adjustSize();
}

void NoteAISheet::refreshTasks()
{
    // takeAt only detaches an entry from the layout, so the row widget and its layout item are
    // each deleted here.
    while (QLayoutItem *item = m_taskRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList tasks = m_model.tasks();
    // Hiding the section also takes away its title and the two buttons that send all tasks.
    m_taskSection->setVisible(!tasks.isEmpty());
    for (const QString &task : tasks)
        m_taskRows->addWidget(taskRow(task));
}

// Builds a row in one of two forms: a sent task gets a green mark, any other gets the two send
// buttons. A row is not updated later; a new state shows when refreshTasks builds the next one.
QWidget *NoteAISheet::taskRow(const QString &task)
{
    auto *row = new TintedPanel(0.05);
    row->setObjectName(QStringLiteral("notes.aiSheet.task"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *text = plainLabel(task, 13, QFont::Normal, 1.0, row);
    text->setWordWrap(true);
    // Limits a task to two lines: with a line spacing of 16 pixels the label is at most 32 high,
    // and text beyond that is not shown.
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2);
    layout->addWidget(text, 1);
    if (m_model.isSent(task)) {
        auto *sent = new SymbolButton(QStringLiteral("checkmark.circle.fill"), 15, row);
        sent->setObjectName(QStringLiteral("notes.aiSheet.task.sent"));
        sent->setTint([](const QPalette &) { return ShellColors::green; });
        // The button serves as a mark only: it stays enabled, but takes neither focus nor mouse
        // clicks.
        sent->setEnabled(true);
        sent->setFocusPolicy(Qt::NoFocus);
        sent->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(sent);
        return row;
    }
    auto *reminders = noteSymbolCommand(QStringLiteral("notes.aiSheet.task.toReminders"), QStringLiteral("checklist"),
                                         localized(u"В напоминания", u"To reminders"), 15, 24, row);
    auto *calendar = noteSymbolCommand(QStringLiteral("notes.aiSheet.task.toCalendar"),
                                        QStringLiteral("calendar.badge.plus"),
                                        localized(u"В календарь (событие)", u"To calendar (event)"), 15, 24, row);
    // Both buttons are off while the task is on its way to either place, so it cannot be sent
    // twice meanwhile. If the model then reports it as neither sending nor sent, the next row has
    // them enabled again.
    const bool sending = m_model.isSending(task);
    reminders->setEnabled(!sending);
    calendar->setEnabled(!sending);
    layout->addWidget(reminders);
    layout->addWidget(calendar);
    // The task is captured by value, because the reference points into a list that is gone once
    // refreshTasks returns.
    connect(reminders, &SymbolButton::clicked, this, [this, task] { m_model.send(task, Destination::Reminders); });
    connect(calendar, &SymbolButton::clicked, this, [this, task] { m_model.send(task, Destination::Calendar); });
    return row;
}

} // namespace talvor
