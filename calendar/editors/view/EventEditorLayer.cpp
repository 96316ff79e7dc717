/*
 * Shows the session's open copy in a modal card over its parent, and the result of sent
 * invitations in a message box. The session holds the state: closing the card or the box only
 * changes the session, and the session's signals lead back to showCopy and showOutcome, which
 * bring the widgets in line. The inspector is rebuilt only when the identity of the copy changes,
 * so showCopy may be called repeatedly.
 */
#include "calendar/editors/view/EventEditorLayer.h"

#include "calendar/editors/session/EventEditorSession.h"
#include "calendar/editors/view/InviteOutcomeBox.h"
#include "calendar/editors/view/SessionInspector.h"
#include "toolkit/GlassModal.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>

namespace talvor {

EventEditorLayer::EventEditorLayer(EventEditorSession &session, Motion &motion, Options options, QWidget *parent)
    : QWidget(parent), m_session(session), m_options(std::move(options))
{
    setObjectName(u"editorLayer"_qs);
    m_modal = new GlassModal(motion, this);
    m_modal->setObjectName(u"editorLayer.modal"_qs);
    // The backdrop and Escape close the editor, except while a write runs (eventFilter).
    m_modal->installEventFilter(this);
    connect(m_modal, &GlassModal::dismissed, this, [this] { m_session.setEventEditor(std::nullopt); });
    connect(&m_session, &EventEditorSession::eventEditorChanged, this, &EventEditorLayer::showCopy);
    connect(&m_session, &EventEditorSession::inviteOutcomeChanged, this, &EventEditorLayer::showOutcome);
    // Hidden first, then both states are read once, because the session may already hold a copy or
    // an outcome set before the signals were connected.
    hide();
    showCopy();
    showOutcome();
}

EventInspector *EventEditorLayer::inspector() const
{
    return qobject_cast<EventInspector *>(m_modal->content());
}

bool EventEditorLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_modal || !m_session.eventEditorSaving())
        return QWidget::eventFilter(watched, event);
    // Returning true swallows the press, so one outside the card cannot dismiss it; presses inside
    // still get through.
    if (event->type() == QEvent::MouseButtonPress)
        return !m_modal->cardGeometry().contains(static_cast<QMouseEvent *>(event)->position().toPoint());
    if (event->type() == QEvent::KeyPress)
        return static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    return QWidget::eventFilter(watched, event);
}

void EventEditorLayer::resizeEvent(QResizeEvent *event)
{
    m_modal->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void EventEditorLayer::refreshVisibility()
{
    showCopy();
}

void EventEditorLayer::showCopy()
{
    const std::optional<EditTarget> &copy = m_session.eventEditor();
    if (!copy) {
        // Forgetting the identity makes a later opening of the same copy build a fresh inspector.
        m_shown.reset();
        m_modal->close();
        hide();
        return;
    }
    if (m_shown != copy->id) {
        m_shown = copy->id;
        buildInspector();
    }
    // Checked after the inspector is built, so when the copy is no longer hosted elsewhere,
    // refreshVisibility can present the existing one.
    if (m_options.hostedElsewhere && m_options.hostedElsewhere()) {
        m_modal->close();
        hide();
        return;
    }
    // An already visible layer has only had its content replaced and is not presented a second
    // time.
    if (!isVisible()) {
        show();
        raise();
        m_modal->setGeometry(rect());
        m_modal->present();
    }
}

void EventEditorLayer::buildInspector()
{
    EventInspector::Actions actions;
    // Relies on showCopy having found an open copy. A new event has no item yet, so it offers no
    // deletion.
    actions.canDelete = m_session.eventEditor()->item.has_value();
    auto *shown = makeSessionInspector(m_session, actions, m_options.recordMeeting);
    m_modal->setContent(shown);
    // A copy that replaces another on an open modal gets the cursor as a fresh one does.
    if (m_modal->isVisible())
        shown->setFocus(Qt::PopupFocusReason);
}

void EventEditorLayer::showMailRefusal(const QString &refusal)
{
    if (refusal.isEmpty())
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), refusal, QMessageBox::Ok, window());
    box->setObjectName(u"editorLayer.inviteMailRefusal"_qs);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void EventEditorLayer::showOutcome()
{
    // A newer outcome replaces the box of the one before; a cleared outcome just removes it.
    if (m_outcomeBox)
        m_outcomeBox->deleteLater();
    const std::optional<InviteOutcome> &outcome = m_session.inviteOutcome();
    if (!outcome)
        return;
    QMessageBox *box = makeInviteOutcomeBox(*outcome, bool(m_options.openSettings), bool(m_options.writeMail), window());
    // Stays null unless the box was built for a missing account and settings can be opened, so in
    // other cases the default button triggers nothing extra.
    QAbstractButton *settings =
        m_options.openSettings && outcome->kind == InviteOutcome::Kind::NeedsAccount ? box->defaultButton() : nullptr;
    QAbstractButton *mail = m_options.writeMail && outcome->kind == InviteOutcome::Kind::SavedWithoutInvitations
                                ? box->defaultButton()
                                : nullptr;
    // The mail is captured by value, because clearing the session's outcome below ends the life of
    // the one referred to here.
    connect(box, &QMessageBox::finished, this, [this, box, settings, mail, invitation = outcome->mail] {
        if (box != m_outcomeBox)
            return;
        const bool openSettings = settings && box->clickedButton() == settings;
        const bool writeMail = mail && box->clickedButton() == mail;
        // Cleared before the session's outcome, whose change signal can lead back into
        // showOutcome; that call then finds no box to remove.
        m_outcomeBox.clear();
        box->deleteLater();
        m_session.setInviteOutcome(std::nullopt);
        // The chosen action runs last, so an outcome it might cause is not wiped by the clearing
        // above.
        if (openSettings)
            m_options.openSettings();
        if (writeMail)
            showMailRefusal(m_options.writeMail(invitation));
    });
    m_outcomeBox = box;
    box->open();
}

} // namespace talvor
