/*
 * Runs the single card editor of the board inside a popover, from opening through reloads to the
 * end of the edit. open creates an editor and its form for a card, rebuildCards carries them over
 * to the card that replaces it, and both close and the popover's dismissed signal end in finish.
 * The row identifier in m_rowID links the editor to its reminder, since card widgets do not
 * survive a reload.
 */
#include "reminders/board/view/BoardEditorPopover.h"

#include "reminders/board/model/BoardCardEditor.h"
#include "reminders/board/view/BoardCardView.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/DurableDraftMirror.h"
#include "reminders/sidebar/view/InlineReminderEditorView.h"
#include "toolkit/Popover.h"

#include <QApplication>
#include <QPlainTextEdit>

namespace talvor {

// The popover is a child of the overlay, not of this object, so it may be destroyed first; the
// QPointer then turns null, and the methods that act on the popover test for that.
BoardEditorPopover::BoardEditorPopover(Services services, QWidget &overlay, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_popover(new Popover(&overlay))
{
    m_popover->setObjectName(u"board.editorPopover"_qs);
    connect(m_popover, &Popover::dismissed, this, &BoardEditorPopover::finish);
}

BoardEditorPopover::~BoardEditorPopover()
{
    // Finishes a running edit before the popover is deleted; deleting is harmless if the overlay
    // has already taken the popover with it.
    close();
    delete m_popover.data();
}

bool BoardEditorPopover::isOpen() const
{
    return m_popover && m_popover->isOpen();
}

BoardCardEditor *BoardEditorPopover::editor() const
{
    return m_editor;
}

InlineReminderEditorView *BoardEditorPopover::form() const
{
    return m_form;
}

Popover *BoardEditorPopover::popover() const
{
    return m_popover;
}

void BoardEditorPopover::open(BoardCardView *card, const QColor &listColor)
{
    // A second request for the same reminder keeps the form, and what was typed in it, as it is.
    if (isOpen() && m_rowID == card->row().id)
        return;
    close();
    RemindersViewModel &reminders = m_services.reminders;
    auto *editor = new BoardCardEditor(InlineReminderEditor::Services{reminders, m_services.calendar,
                                                                      DurableDraftMirror::of(reminders.drafts()),
                                                                      m_services.host, {}, {}},
                                       card->row(), m_services.moves);
    auto *form = new InlineReminderEditorView(editor->editor(), reminders, listColor, nullptr,
                                              InlineReminderEditorView::Frame::Card);
    form->setObjectName(u"board.editor"_qs);
    // The form is created without a parent, so it would not inherit the card's locale.
    form->setLocale(card->locale());
    // The editor goes with its form; a save it started goes on.
    editor->setParent(form);
    editor->open();
    m_editor = editor;
    m_form = form;
    m_rowID = card->row().id;
    // Makes the popover cover the overlay at its present size; this is set anew at each opening.
    m_popover->setGeometry(m_popover->parentWidget()->rect());
    m_popover->setContent(form);
    m_popover->open(card, Qt::RightEdge);
    form->titleField()->setFocus(Qt::PopupFocusReason);
}

void BoardEditorPopover::rebuildCards(const std::function<void()> &rebuild,
                                      const std::function<BoardCardView *(const QString &rowID)> &cardOf)
{
    if (!isOpen()) {
        rebuild();
        return;
    }
    // The old card hides and takes the popover, and the keyboard focus, with it.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    // `focused` is a QPointer because this call may destroy the widget it points to.
    rebuild();
    BoardCardView *card = cardOf(m_rowID);
    if (!card) {
        close();
        return;
    }
    // The same editor and form stay in use and only receive the new row; the popover is then
    // anchored to the new card.
    m_editor->editor().setRow(card->row());
    m_popover->open(card, Qt::RightEdge);
    // Focus is given back only to a widget inside the form, so focus held elsewhere in the window
    // is left alone.
    if (focused && m_form && m_form->isAncestorOf(focused))
        focused->setFocus(Qt::OtherFocusReason);
}

void BoardEditorPopover::close()
{
    // Tests the content rather than isOpen, so a form left in a popover that is no longer open is
    // still finished.
    if (!m_popover || !m_popover->content())
        return;
    m_popover->close();
    finish();
}

// Can run twice for one closing, through the dismissed signal and from close. The second run finds
// m_editor null and does not finish the edit again.
void BoardEditorPopover::finish()
{
    // Comes first, because the editor is a child of the form that the last step takes out of the
    // popover.
    if (m_editor)
        m_editor->finishEditing();
    m_editor = nullptr;
    m_form = nullptr;
    m_rowID.clear();
    if (m_popover)
        m_popover->setContent(nullptr);
}

} // namespace talvor
