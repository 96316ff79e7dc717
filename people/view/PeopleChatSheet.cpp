/*
 * Shows the project chat as a thin view over its model: clicks and typing go to the model, and its
 * two signals bring the changes back. A state change runs followState, which writes the mode,
 * draft and note query into the lasting widgets, while a message change goes straight to
 * scheduleRebuild. Both paths end in one deferred rebuild, which deletes the picker rows, prompt
 * chips and message rows and makes them anew from the model. The text fields stay outside that
 * rebuild, so typing keeps its cursor and focus.
 */
#include "people/view/PeopleChatSheet.h"

#include "core/LocalizedText.h"
#include "people/model/ProjectChatModel.h"
#include "people/view/PeoplePanelPieces.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/CapsuleButton.h"
#include "toolkit/Divider.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// The sheet's side margins of 18 leave 584 for a row, so a bubble of 460 with its indent of 60
// takes 520 and fits beside a scroll bar.
constexpr QSize sheetSize(620, 560);
constexpr int bubbleWidth = 460;

// One message: a rounded bubble, the question's in the accent colour at the trailing edge.
class Bubble : public QWidget {
public:
    // The text is fixed at construction; a message whose text has changed gets a new bubble from
    // rebuildMessages.
    Bubble(const QString &text, bool question, QWidget *parent) : QWidget(parent), m_question(question)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 8, 12, 8);
        m_label = PeoplePanelPieces::text(text, 13, this);
        m_label->setWordWrap(true);
        m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // As wide as the text on one line, up to the bubble's width; wrapped beyond it.
        m_label->setMinimumWidth(qMin(bubbleWidth - 24, QFontMetrics(m_label->font()).horizontalAdvance(text) + 2));
        // The 24 taken off above are the two side margins of 12: a long text gives the label 436
        // and the bubble 460. A text 100 wide gives a minimum of 102, which keeps a short
        // word-wrapped label from being squeezed into several lines.
        layout->addWidget(m_label);
        setMaximumWidth(bubbleWidth);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colours are taken from the palette at each paint, so a bubble follows a change of
        // theme without being rebuilt.
        painter.setBrush(m_question ? ShellColors::withOpacity(ShellColors::accent(palette()), 0.22)
                                    : ShellColors::primary(palette(), 0.06));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    bool m_question;
    ShellLabel *m_label = nullptr;
};

} // namespace

// The model is kept by reference and must outlive the sheet. The widgets are made first and
// connected after that, since the slots use nearly all of them; the calls at the end then fill the
// sheet before it is first shown.
PeopleChatSheet::PeopleChatSheet(ProjectChatModel &model, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(u"people.chat"_s);
    setFixedSize(sheetSize);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *sparkles = new SymbolView(u"sparkles"_s, 14, this);
    sparkles->setTone(SymbolView::Tone::Accent);
    header->addWidget(sparkles);
    header->addWidget(PeoplePanelPieces::text(localized(u"AI по проекту", u"Project AI"), 15, this, 1.0, QFont::DemiBold));
    m_digest = new CapsuleButton({QString(), 12, 12}, this);
    m_digest->setObjectName(u"people.chat.mode.project"_s);
    m_digest->setTitle(localized(u"Сводка", u"Digest"));
    m_digest->setAccessibleName(localized(u"Сводка", u"Digest"));
    m_note = new CapsuleButton({QString(), 12, 12}, this);
    m_note->setObjectName(u"people.chat.mode.note"_s);
    m_note->setTitle(localized(u"Заметка", u"Note"));
    m_note->setAccessibleName(localized(u"Заметка", u"Note"));
    // Fixed sizes keep the two segments at their titles' width and leave the spare room of the
    // header to the stretch after them.
    for (CapsuleButton *segment : {m_digest, m_note}) {
        segment->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        header->addWidget(segment);
    }
    header->addStretch(1);
    SymbolButton *close = PeoplePanelPieces::symbolButton(u"xmark"_s, 11, localized(u"Закрыть", u"Close"), this);
    close->setObjectName(u"people.chat.close"_s);
    // The function is moved into the connection and called as it is, so it has to hold something
    // callable: calling an empty std::function throws.
    connect(close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });
    header->addWidget(close);
    column->addLayout(header);

    // The chosen note and the matches are empty boxes here, and rebuildPicker fills them. The
    // search field between them is made once, because replacing it at a rebuild would take the
    // focus away in the middle of a word.
    m_picker = new QWidget(this);
    auto *picker = new QVBoxLayout(m_picker);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(4);
    m_chosenNote = new QWidget(m_picker);
    new QHBoxLayout(m_chosenNote);
    m_chosenNote->layout()->setContentsMargins(0, 0, 0, 0);
    m_chosenNote->layout()->setSpacing(6);
    m_noteSearch = new QLineEdit(m_picker);
    m_noteSearch->setObjectName(u"people.chat.noteSearch"_s);
    m_noteSearch->setPlaceholderText(localized(u"Найти заметку по названию…", u"Find a note by title…"));
    m_noteSearch->addAction(SymbolIcon::icon(u"magnifyingglass"_s, ShellColors::secondaryText(palette())),
                            QLineEdit::LeadingPosition);
    m_matches = new QWidget(m_picker);
    new QVBoxLayout(m_matches);
    m_matches->layout()->setContentsMargins(0, 0, 0, 0);
    m_matches->layout()->setSpacing(4);
    picker->addWidget(m_chosenNote);
    picker->addWidget(m_noteSearch);
    picker->addWidget(m_matches);
    column->addWidget(m_picker);
    column->addWidget(new Divider(Qt::Horizontal, 0.04, this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"people.chat.messages"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The message column takes the width of the viewport, so long bubbles wrap; with a width of
    // its own it could run out of sight, as the horizontal scroll bar is off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_messages = new QWidget(m_scroll);
    m_messages->setAutoFillBackground(false);
    m_messageRows = new QVBoxLayout(m_messages);
    m_messageRows->setContentsMargins(0, 0, 0, 0);
    m_messageRows->setSpacing(10);
    m_scroll->setWidget(m_messages);
    column->addWidget(m_scroll, 1);

    m_prompts = new QWidget(this);
    m_prompts->setObjectName(u"people.chat.prompts"_s);
    new QHBoxLayout(m_prompts);
    m_prompts->layout()->setContentsMargins(0, 0, 0, 0);
    m_prompts->layout()->setSpacing(6);
    column->addWidget(m_prompts);

    auto *input = new QHBoxLayout;
    input->setSpacing(8);
    m_input = new QPlainTextEdit(this);
    m_input->setObjectName(u"people.chat.input"_s);
    m_input->setPlaceholderText(localized(u"Вопрос по проекту…", u"Ask about the project…"));
    // Tab leaves the field for the next widget instead of typing a tab character.
    m_input->setTabChangesFocus(true);
    // The filter sees a key before the field does, which is how Return can send instead of
    // starting a new line.
    m_input->installEventFilter(this);
    m_send = new SymbolButton(u"arrow.up.circle.fill"_s, 22, this);
    m_send->setObjectName(u"people.chat.send"_s);
    m_send->setAccessibleName(localized(u"Отправить", u"Send"));
    m_send->setFrameWidth(26);
    // The tint is worked out from the model and not stored, so a change in what canSend answers
    // also needs an update of the button, as in followState and rebuildMessages.
    m_send->setTint([this](const QPalette &palette) {
        return m_model.canSend() ? ShellColors::accent(palette)
                                 : ShellColors::withOpacity(ShellColors::secondaryText(palette), 0.4);
    });
    input->addWidget(m_input, 1);
    input->addWidget(m_send, 0, Qt::AlignBottom);
    column->addLayout(input);

    // The clicks change the model alone; which segment looks selected is decided in followState.
    connect(m_digest, &CapsuleButton::clicked, this, [this] { m_model.setMode(ProjectChatModel::Mode::Project); });
    connect(m_note, &CapsuleButton::clicked, this, [this] { m_model.setMode(ProjectChatModel::Mode::Note); });
    // textEdited comes from the user's typing and not from setText, so a query written by
    // followState is not sent back to the model.
    connect(m_noteSearch, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.setNoteQuery(text); });
    // textChanged also comes when followState writes the draft into the field. The model then gets
    // back the text it already holds, and the comparison in followState ends the round.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        m_model.setDraftText(m_input->toPlainText());
        fitInput();
    });
    connect(m_send, &QAbstractButton::clicked, this, [this] { m_model.send(m_model.draftText()); });
    connect(&m_model, &ProjectChatModel::stateChanged, this, &PeopleChatSheet::followState);
    connect(&m_model, &ProjectChatModel::messagesChanged, this, &PeopleChatSheet::scheduleRebuild);
    // The height is set here once because an empty field has sent no textChanged yet.
    fitInput();
    followState();
    rebuild();
}

QSize PeopleChatSheet::sizeHint() const
{
    return sheetSize;
}

void PeopleChatSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The focus is asked for after the show event has returned. The field is the timer's context,
    // so nothing runs if it is destroyed before then.
    QTimer::singleShot(0, m_input, [input = m_input] { input->setFocus(Qt::OtherFocusReason); });
    std::ignore = m_model.loadNotes(); // the picker fills in when the notes come
}

bool PeopleChatSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return and the keypad's Enter send the draft, and returning true keeps the key from the
        // field. With Shift held the key falls through, and the field starts a new line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            m_model.send(m_model.draftText());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PeopleChatSheet::fitInput()
{
    const QFontMetrics metrics(m_input->font());
    // The document of a QPlainTextEdit gives its height in lines, not in pixels. An empty field
    // counts as 1; seven lines are cut to 4, and the rest scrolls inside the field.
    const int lines = qBound(1, int(m_input->document()->size().height()), 4);
    // With a line spacing of 16 and a document margin of 4, two lines make 2 * 16 + 2 * 4 + 4 = 44
    // pixels.
    m_input->setFixedHeight(lines * metrics.lineSpacing() + 2 * int(m_input->document()->documentMargin()) + 4);
}

void PeopleChatSheet::followState()
{
    const bool noteMode = m_model.mode() == ProjectChatModel::Mode::Note;
    m_digest->setSelected(!noteMode);
    m_note->setSelected(noteMode);
    // Both texts are compared before they are written: setPlainText would throw away the cursor
    // place and the undo history, and setText would move the cursor to the end. While the user
    // types, field and model agree and nothing is touched.
    if (m_input->toPlainText() != m_model.draftText())
        m_input->setPlainText(m_model.draftText());
    if (m_noteSearch->text() != m_model.noteQuery())
        m_noteSearch->setText(m_model.noteQuery());
    m_picker->setVisible(noteMode);
    // A chosen note takes the place of the search field; clearing the note brings the field back.
    m_noteSearch->setVisible(noteMode && !m_model.selectedNote());
    m_send->setEnabled(m_model.canSend());
    m_send->update();
    scheduleRebuild();
}

// The delay matters because a rebuild deletes the very buttons that cause it. A click on a match
// calls selectNote, and a rebuild made directly from the signal that follows would destroy the
// button while its click is still being handled.
void PeopleChatSheet::scheduleRebuild()
{
    // Several changes within one event share a single rebuild, which reads the model's state as it
    // is by then.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, &PeopleChatSheet::rebuild);
}

void PeopleChatSheet::rebuild()
{
    // The flag is cleared first, so a change reported during the rebuild can schedule another one
    // instead of being lost.
    m_rebuildPending = false;
    rebuildPicker();
    rebuildPrompts();
    rebuildMessages();
}

void PeopleChatSheet::rebuildPrompts()
{
    // The quick prompts of an empty, idle chat.
    while (QLayoutItem *item = m_prompts->layout()->takeAt(0)) {
        // A layout item does not own its widget, so the two are deleted separately. For the
        // stretch, widget() is null and deleting it does nothing.
        delete item->widget();
        delete item;
    }
    const bool idle = m_model.messages().isEmpty() && !m_model.isAnswering();
    if (idle) {
        int index = 0;
        for (const QString &prompt : m_model.quickPrompts()) {
            auto *chip = new PanelChip(PanelChip::Shape::Capsule, QString(), prompt, m_prompts);
            chip->setObjectName(u"people.chat.prompt.%1"_s.arg(index++));
            chip->setEnabled(m_model.quickPromptsEnabled());
            // The prompt is captured by value, since the click comes long after the loop variable
            // is gone.
            connect(chip, &QAbstractButton::clicked, this, [this, prompt] { m_model.send(prompt); });
            m_prompts->layout()->addWidget(chip);
        }
        static_cast<QHBoxLayout *>(m_prompts->layout())->addStretch(1);
    }
    m_prompts->setVisible(idle);
}

void PeopleChatSheet::rebuildPicker()
{
    // Both boxes are emptied before anything is decided, so the early return below leaves no old
    // matches behind.
    for (QWidget *box : {m_chosenNote, m_matches})
        while (QLayoutItem *item = box->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    const std::optional<NotesSearchEntry> &note = m_model.selectedNote();
    m_chosenNote->setVisible(note.has_value());
    if (note) {
        auto *row = static_cast<QHBoxLayout *>(m_chosenNote->layout());
        auto *chosen = new CapsuleButton({u"note.text"_s, 12, 12}, m_chosenNote);
        chosen->setObjectName(u"people.chat.selectedNote"_s);
        chosen->setTitle(note->title);
        chosen->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        row->addWidget(chosen);
        SymbolButton *clear = PeoplePanelPieces::symbolButton(u"xmark.circle.fill"_s, 12,
                                                       localized(u"Выбрать другую заметку", u"Pick another note"),
                                                       m_chosenNote);
        clear->setObjectName(u"people.chat.clearNote"_s);
        connect(clear, &QAbstractButton::clicked, this, [this] { m_model.clearSelectedNote(); });
        row->addWidget(clear);
        row->addStretch(1);
        auto *update = new QPushButton(SymbolIcon::icon(u"person.2.badge.gearshape"_s, ShellColors::primary(palette())),
                                       localized(u"Обновить статусы", u"Update statuses"), m_chosenNote);
        update->setObjectName(u"people.chat.updateStatuses"_s);
        update->setToolTip(
            localized(u"Предпросмотр смен статусов по этой заметке", u"Preview status changes from this note"));
        update->setAutoDefault(false);
        // The button sets a flag in the model and opens nothing itself; the sheet's owner shows
        // the preview.
        connect(update, &QPushButton::clicked, this, [this] { m_model.setShowsStatusPreview(true); });
        row->addWidget(update);
    }
    // Matches are listed while no note is chosen, so a chosen note and the list do not appear
    // together.
    const bool matching = !note && m_model.showsMatches();
    m_matches->setVisible(matching);
    if (!matching)
        return;
    // mid cuts the list to the shown maximum and gives the whole list when it is shorter.
    for (const NotesSearchEntry &entry : m_model.matchingNotes().mid(0, ProjectChatModel::shownMatches)) {
        auto *match = new CapsuleButton({u"note.text"_s, 12, 12}, m_matches);
        match->setObjectName(u"people.chat.note."_s + entry.noteID);
        match->setTitle(entry.title);
        match->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        // The entry is copied into the connection, because the model's list may have changed by
        // the time of the click.
        connect(match, &CapsuleButton::clicked, this, [this, entry] { m_model.selectNote(entry); });
        static_cast<QVBoxLayout *>(m_matches->layout())->addWidget(match, 0, Qt::AlignLeft);
    }
}

void PeopleChatSheet::rebuildMessages()
{
    // A message row is a layout inside the column, while its bubble is a child of m_messages.
    // Deleting the layout alone would leave the bubble on screen, so the inner items and their
    // widgets go first.
    while (QLayoutItem *item = m_messageRows->takeAt(0)) {
        if (QLayout *inner = item->layout())
            while (QLayoutItem *child = inner->takeAt(0)) {
                delete child->widget();
                delete child;
            }
        // For a nested row the item is the layout itself: widget() is null, and the next delete
        // removes the row.
        delete item->widget();
        delete item;
    }
    const QList<ChatMessage> &messages = m_model.messages();
    // The hint takes the same condition as the quick prompts, so the two appear and go together.
    if (messages.isEmpty() && !m_model.isAnswering()) {
        ShellLabel *hint = PeoplePanelPieces::text(m_model.emptyHint(), 12, m_messages, 0.45);
        hint->setObjectName(u"people.chat.hint"_s);
        hint->setWordWrap(true);
        m_messageRows->addWidget(hint);
    }
    for (const ChatMessage &message : messages) {
        if (message.text.isEmpty())
            continue;
        auto *row = new QHBoxLayout;
        auto *bubble = new Bubble(message.text, message.isUser(), m_messages);
        bubble->setObjectName(u"people.chat.message."_s + message.id.toString(QUuid::WithoutBraces));
        // The stretch pushes a question to the trailing edge and an answer to the leading one; the
        // 60 on the opposite side keeps even a full-width bubble off the far edge.
        if (message.isUser()) {
            row->addSpacing(60);
            row->addStretch(1);
            row->addWidget(bubble);
        } else {
            row->addWidget(bubble);
            row->addStretch(1);
            row->addSpacing(60);
        }
        m_messageRows->addLayout(row);
    }
    if (m_model.showsThinking()) {
        ShellLabel *thinking = PeoplePanelPieces::text(localized(u"Gemma думает…", u"Gemma is thinking…"), 11, m_messages, 0.45);
        thinking->setObjectName(u"people.chat.thinking"_s);
        m_messageRows->addWidget(thinking);
    }
    // The last stretch takes the spare height, so a few messages stand at the top instead of
    // spreading over the column.
    m_messageRows->addStretch(1);
    // messagesChanged does not pass through followState, so the send button is brought up to date
    // here as well.
    m_send->setEnabled(m_model.canSend());
    m_send->update();
    scrollToEnd();
}

void PeopleChatSheet::scrollToEnd()
{
    // The scroll bar learns its new maximum only when the new rows have been laid out, so the jump
    // waits for the event loop; made at once, it would stop at the old end.
    QTimer::singleShot(0, m_scroll, [scroll = m_scroll] {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    });
}

} // namespace talvor
