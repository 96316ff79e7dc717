/*
 * Builds the editor side of the notes workspace once, then redraws it from the model. The
 * constructor makes five pages in a stack, wires the buttons and the text view, and ties four
 * model signals to refresh, which picks a page, fills it and hands over to refreshSaveState. An
 * edit makes a round trip: the text view emits bodyEdited with HTML, the model takes it, and a
 * later refresh gives the model's body back to showBody, which ignores one it already holds.
 */
#include "notes/view/NoteEditorPane.h"

#include "core/LocalizedText.h"
#include "notes/records/NoteHtml.h"
#include "notes/model/NoteExport.h"
#include "notes/model/NotesViewModel.h"
#include "notes/view/NoteSymbolCommand.h"
#include "notes/view/NoteTextView.h"
#include "shell/chrome/EmptyState.h"
#include "toolkit/ShellColors.h"
#include "toolkit/SymbolButton.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace talvor {
namespace {

QLabel *smallLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    // Never squeezed below its text by the stretch beside it.
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return label;
}

QPushButton *smallButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    return button;
}

// A formatting or file command.
SymbolButton *symbolCommand(const QString &name, const QString &symbol, const QString &tip, QWidget *parent)
{
    SymbolButton *button = noteSymbolCommand(name, symbol, tip, 16, 28, parent);
    button->setMinimumHeight(24);
    return button;
}

// Replaces the text colour alone and leaves the label's other palette roles as they are. Despite
// the name it also sets the orange of the backup notice and the red of a failed save.
void setSecondary(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

NoteEditorPane::NoteEditorPane(NotesViewModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("notes.editor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    // The two failure pages start with an empty message; refresh fills it in from the model before
    // showing them.
    m_failedStore = new EmptyState(QStringLiteral("exclamationmark.triangle.fill"),
                                   localized(u"Не удалось открыть заметки", u"Couldn't open notes"), QString(), m_pages);
    m_noSelection = new EmptyState(
        QStringLiteral("note.text"), localized(u"Выберите заметку", u"Select a note"),
        localized(u"Выберите заметку справа или нажмите «Новая заметка» внизу.",
                  u"Select a note on the right or click New note below."),
        m_pages);
    m_loading = new EmptyState(QStringLiteral("hourglass"), localized(u"Загружаю заметку…", u"Loading note…"),
                               localized(u"Редактор включится после полной загрузки текста.",
                                         u"The editor will unlock after the text is fully loaded."),
                               m_pages);
    m_failedNote = new EmptyState(QStringLiteral("exclamationmark.triangle.fill"),
                                  localized(u"Не удалось загрузить заметку", u"Couldn't load note"), QString(), m_pages);
    for (EmptyState *placeholder : {m_failedStore, m_noSelection, m_loading, m_failedNote}) {
        placeholder->setPaintsBackground(false);
        m_pages->addWidget(placeholder);
    }
    m_failedStore->setObjectName(QStringLiteral("notes.editor.failedStore"));
    m_noSelection->setObjectName(QStringLiteral("notes.editor.noSelection"));
    m_loading->setObjectName(QStringLiteral("notes.editor.loading"));
    m_failedNote->setObjectName(QStringLiteral("notes.editor.failedNote"));

    m_surface = new QWidget(m_pages);
    m_surface->setObjectName(QStringLiteral("notes.editor.surface"));
    auto *surface = new QVBoxLayout(m_surface);
    surface->setContentsMargins(0, 0, 0, 0);
    surface->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(18, 12, 18, 4);
    header->setSpacing(8);
    header->addStrut(24);
    m_kind = smallLabel(QStringLiteral("notes.editor.kind"), m_surface);
    m_saveState = smallLabel(QStringLiteral("notes.editor.saveState"), m_surface);
    m_recovery = smallLabel(QStringLiteral("notes.editor.recovery"), m_surface);
    m_recovery->setText(localized(u"Восстановлена резервная копия", u"Backup restored"));
    setSecondary(m_recovery, ShellColors::readableOn(ShellColors::orange, palette().color(QPalette::Base)));
    m_saveCopy = smallButton(QStringLiteral("notes.editor.saveCopy"),
                             localized(u"Сохранить копию", u"Save a copy"), m_surface);
    m_reload = smallButton(QStringLiteral("notes.editor.reload"), localized(u"Загрузить с диска", u"Reload from disk"),
                           m_surface);
    m_retry = smallButton(QStringLiteral("notes.editor.retry"), localized(u"Повторить", u"Retry"), m_surface);
    auto *exportButton = symbolCommand(QStringLiteral("notes.editor.export"), QStringLiteral("square.and.arrow.down"),
                                       localized(u"Экспорт в Markdown…", u"Export as Markdown…"), m_surface);
    auto *shareButton = smallButton(QStringLiteral("notes.editor.share"), localized(u"Поделиться…", u"Share…"),
                                    m_surface);
    shareButton->setToolTip(localized(u"Скопировать текст заметки, чтобы вставить его в другое приложение",
                                      u"Copy the note's text to paste it into another app"));
    header->addWidget(m_kind);
    header->addWidget(m_saveState);
    header->addWidget(m_saveCopy);
    header->addWidget(m_reload);
    header->addWidget(m_retry);
    header->addWidget(m_recovery);
    header->addStretch(1);
    surface->addLayout(header);

    // The parent of the buttons in this row matters: refreshSaveState looks for QPushButtons
    // directly under this widget and disables them during a conflict, unless their object name is
    // exempted there.
    m_formatting = new QWidget(m_surface);
    auto *formatting = new QHBoxLayout(m_formatting);
    formatting->setContentsMargins(18, 0, 18, 0);
    formatting->setSpacing(4);
    auto *bold = symbolCommand(QStringLiteral("notes.editor.bold"), QStringLiteral("bold"),
                               localized(u"Жирный", u"Bold"), m_formatting);
    auto *italic = symbolCommand(QStringLiteral("notes.editor.italic"), QStringLiteral("italic"),
                                 localized(u"Курсив", u"Italic"), m_formatting);
    auto *checklist = symbolCommand(QStringLiteral("notes.editor.checklist"), QStringLiteral("checklist"),
                                    localized(u"Добавить или отметить пункт", u"Add or toggle checklist item"),
                                    m_formatting);
    formatting->addWidget(bold);
    formatting->addWidget(italic);
    formatting->addWidget(checklist);
    formatting->addStretch(1);
    // Beside the formatting, so that a save failure keeps the whole header at the smallest
    // window size.
    formatting->addWidget(exportButton);
    // Adding a widget to this layout makes m_formatting its parent, although both buttons were
    // created on m_surface. That puts them within the search in refreshSaveState, hence the
    // exemption by name.
    formatting->addWidget(shareButton);
    surface->addWidget(m_formatting);

    m_text = new NoteTextView(m_surface);
    auto *textRow = new QHBoxLayout;
    textRow->setContentsMargins(14, 0, 14, 14);
    textRow->addWidget(m_text);
    surface->addLayout(textRow, 1);
    m_pages->addWidget(m_surface);

    connect(bold, &SymbolButton::clicked, m_text, &NoteTextView::toggleBold);
    connect(italic, &SymbolButton::clicked, m_text, &NoteTextView::toggleItalic);
    connect(checklist, &SymbolButton::clicked, m_text, &NoteTextView::toggleChecklist);
    // Loading a body does not come through here, because showBody holds the signal back; opening a
    // note is therefore not taken for an edit.
    connect(m_text, &NoteTextView::bodyEdited, this, [this](const QString &html) { m_model.bodyDidChange(html); });
    connect(m_retry, &QPushButton::clicked, this, [this] { m_model.retrySave(); });
    connect(m_saveCopy, &QPushButton::clicked, this, [this] { m_model.saveCopy(); });
    connect(m_reload, &QPushButton::clicked, this, [this] { m_model.reloadFromDisk(); });
    connect(exportButton, &SymbolButton::clicked, this, &NoteEditorPane::exportMarkdown);
    connect(shareButton, &QPushButton::clicked, this, &NoteEditorPane::share);
    // The braced list deduces one type, so it takes signals with identical signatures; one with
    // other arguments needs its own connect.
    for (auto signal : {&NotesViewModel::selectionChanged, &NotesViewModel::listsChanged,
                        &NotesViewModel::statusChanged, &NotesViewModel::saveStateChanged})
        connect(&m_model, signal, this, &NoteEditorPane::refresh);
    // Comes last because refresh touches widgets made throughout the constructor. The signals
    // report later changes only, so without this call the pane would open on the store failure
    // page, the first one added, whatever the model holds.
    refresh();
}

QString NoteEditorPane::noteTitle() const
{
    return NoteExport::openNoteTitle(m_model);
}

// The first matching branch wins. A store error takes the page only while there are no folders:
// with an error and three folders loaded, the test fails and an open note stays on screen. The
// save state is refreshed on every path, also when its widgets are on a hidden page.
void NoteEditorPane::refresh()
{
    using Kind = NotesViewModel::EditorStateKind;
    const NotesViewModel::EditorState &state = m_model.editorState();
    if (m_model.loadError() && m_model.folders().isEmpty()) {
        m_failedStore->setMessage(*m_model.loadError());
        m_pages->setCurrentWidget(m_failedStore);
    } else if (state.kind == Kind::NoSelection) {
        m_pages->setCurrentWidget(m_noSelection);
    } else if (state.kind == Kind::Loading) {
        m_pages->setCurrentWidget(m_loading);
    } else if (state.kind == Kind::Failed) {
        m_failedNote->setMessage(state.message);
        m_pages->setCurrentWidget(m_failedNote);
    } else {
        m_pages->setCurrentWidget(m_surface);
        const QString id = m_model.selectedNoteID().value_or(QString());
        m_kind->setText(noteKindTitle(m_model.noteKind(id)));
        // Must follow setText, since the size hint is measured from the current text.
        m_kind->setMinimumWidth(m_kind->sizeHint().width());
        m_recovery->setVisible(m_model.recoveryNotice().has_value());
        m_recovery->setToolTip(m_model.recoveryNotice().value_or(QString()));
        // Runs on each refresh that shows the surface. The id goes along with the body so that
        // switching between two notes with equal text still counts as a change.
        m_text->showBody(id, m_model.body());
    }
    refreshSaveState();
}

// A failure offers two of the three buttons. With a conflict, save copy and reload show and retry
// is hidden; without one, save copy and retry show and reload is hidden. In the other states all
// three are hidden.
void NoteEditorPane::refreshSaveState()
{
    using Kind = NotesViewModel::SaveStateKind;
    const NotesViewModel::SaveState &state = m_model.saveState();
    const bool failed = state.kind == Kind::Failed;
    m_saveCopy->setVisible(failed);
    m_reload->setVisible(failed && state.conflict);
    m_retry->setVisible(failed && !state.conflict);
    m_text->setReadOnly(state.isConflict());
    for (QPushButton *button : m_formatting->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
        // Export and share stay available during a conflict, so the text can still be taken out of
        // the locked editor.
        if (button->objectName() != u"notes.editor.export" && button->objectName() != u"notes.editor.share")
            button->setEnabled(!state.isConflict());
    }
    const QColor base = palette().color(QPalette::Base);
    // Set for success as well as failure: the label keeps its last colour, so the red of a failed
    // save has to be replaced once the state changes. The tooltip below is reset for the same
    // reason.
    setSecondary(m_saveState, failed ? ShellColors::readableOn(ShellColors::red, base)
                                     : ShellColors::readableOn(ShellColors::secondaryText(palette()), base));
    m_saveState->setToolTip(failed ? state.message : QString());
    switch (state.kind) {
    case Kind::Saved:
        m_saveState->setText(localized(u"Сохранено", u"Saved"));
        break;
    case Kind::Idle:
        m_saveState->clear();
        break;
    case Kind::Edited:
        m_saveState->setText(localized(u"Изменено", u"Edited"));
        break;
    case Kind::Saving:
        m_saveState->setText(localized(u"Сохраняю…", u"Saving…"));
        break;
    case Kind::Failed:
        m_saveState->setText(state.conflict
                                 ? localized(u"Конфликт версий — редактор заблокирован",
                                             u"Version conflict — editor locked")
                                 : localized(u"Не сохранено", u"Not saved"));
        break;
    }
}

void NoteEditorPane::exportMarkdown()
{
    // Captures nothing: captures live in the lambda object, which is gone when this method
    // returns, whereas parameters are kept in the coroutine's frame across co_await. The pane goes
    // in as a QPointer because it may be destroyed while the export is under way.
    auto run = [](QPointer<NoteEditorPane> pane, NotesViewModel &model) -> QCoro::Task<> {
        QCoro::Task<std::optional<QString>> exporting =
            NoteExport::exportMarkdown(model, [pane](const QString &proposedName) {
                // An empty path is also what a cancelled dialog returns, so a vanished pane ends
                // the choice the same way.
                if (!pane)
                    return QString();
                const QString path = QFileDialog::getSaveFileName(pane, localized(u"Экспорт Markdown", u"Export Markdown"),
                                                                  proposedName,
                                                                  QStringLiteral("Markdown (*.md);;Text (*.txt)"));
                // Checked again because the dialog runs its own event loop, in which the pane can
                // be deleted.
                return pane ? path : QString();
            });
        const std::optional<QString> failure = co_await exporting;
        if (pane && failure)
            QMessageBox::warning(pane, localized(u"Не удалось экспортировать", u"Export failed"), *failure);
    };
    // The returned task is dropped. QCoro starts a task at once and lets it run on without its
    // handle, so this method returns when the coroutine first suspends.
    run(this, m_model);
}

// Falls back to the title when the body holds only white space: a blank body under the title "
// Plan " puts "Plan" on the clipboard. If both are blank, the clipboard keeps its content.
void NoteEditorPane::share()
{
    QString text = plainTextFromHTML(m_model.body()).trimmed();
    if (text.isEmpty())
        text = noteTitle().trimmed();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

} // namespace talvor
