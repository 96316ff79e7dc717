#pragma once

#include "calendar/editors/view/EventInspector.h"
#include "invitations/InviteOutcome.h"

#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvor {

class EventEditorSession;
class GlassModal;
class Motion;

// The floating event editor of one main window: while the session holds a copy (and the
// window's context panel does not host the editor instead) it shows an EventInspector for it
// in a GlassModal, and routes every request of the inspector to the session. A new copy (a
// new identity, as "Load newer version" gives) builds the inspector afresh; changes of the
// same copy keep it. The result of a save's invitations is shown as a message box over the
// window until it is answered, which clears it (in every window). Placed as the window's
// editor layer of the OverlayHost.
class EventEditorLayer : public QWidget {
    Q_OBJECT

public:
    struct Options {
        // True while this window's context panel shows the editor; none: never.
        std::function<bool()> hostedElsewhere;
        // The Record button: closes the editor and opens the meeting recording with the title;
        // none: no Record button.
        std::function<void(const QString &title)> recordMeeting;
        // "Open Settings" of the alert about a missing invitation account; none: no such button.
        std::function<void()> openSettings;
        // "Write a mail…" of the alert about a server that sends no invitations: hands the
        // invitation to the mail program and answers what the user is told when it could not
        // (empty when it was handed over); none: no such button.
        std::function<QString(const InviteMail &)> writeMail;
    };

    // `session` and `motion` outlive the layer.
    EventEditorLayer(EventEditorSession &session, Motion &motion, Options options = {}, QWidget *parent = nullptr);

    // The inspector on screen, or null.
    EventInspector *inspector() const;
    GlassModal *modal() const { return m_modal; }
    // The box showing the invitations' result, or null.
    QMessageBox *outcomeBox() const { return m_outcomeBox; }

    // Shows or hides the modal after the context panel's visibility changed.
    void refreshVisibility();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCopy();
    void buildInspector();
    void showOutcome();
    // Tells why the invitation did not reach the mail program; nothing when it did.
    void showMailRefusal(const QString &refusal);

    EventEditorSession &m_session;
    Options m_options;
    GlassModal *m_modal = nullptr;
    std::optional<QUuid> m_shown;
    QPointer<QMessageBox> m_outcomeBox;
};

} // namespace talvor
