#pragma once

#include "voice/meeting/MeetingTranscriber.h"
#include "voice/view/TranscriptTaskSends.h"
#include "voice/view/TranscriptionPanelRules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace talvor {

class ShellLabel;
class SymbolButton;
class TranscriptReview;
class TranscriptReviewFooter;

// What the panel uses besides the transcriber; every member may be left empty.
struct TranscriptionPanelServices {
    // The line naming the text engine that will make the summary and tasks of a transcript.
    std::function<QString(const QString &text)> engineLabel;
    // The installed speech model is still being loaded.
    std::function<bool()> speechModelLoading;
    // Runs `changed` (while `context` lives) whenever `speechModelLoading` may have turned.
    std::function<void(QObject *context, std::function<void()> changed)> followSpeechModel;
    // The user declined the microphone for meetings: the start view offers `allowMicrophone`.
    std::function<bool()> microphoneDeclined;
    std::function<void()> allowMicrophone;
    TranscriptionPanelRules::ContactSearch searchContacts;
    std::function<QCoro::Task<>()> loadContacts;
    // Makes a reminder of a meeting's task.
    TranscriptTaskSends::Sender sendToReminders;
    // Shows the notes workspace.
    std::function<void()> showNotes;
    // Asks before the offered recording is deleted; it is deleted without asking when none.
    std::function<QCoro::Task<bool>()> confirmDiscard;
};

// The floating panel through which a meeting is recorded: the header, the state of the one
// transcriber (the check for unfinished recordings, the recovery card, the start, preparing,
// recording and processing views, the transcript review), the engine, conflict and error
// lines under it and the review's footer. It holds no recording logic: it shows the
// transcriber's state and turns clicks into its operations, which guard themselves. Made
// afresh for every opening; the recovery check runs when it is made.
class TranscriptionPanel : public QWidget {
    Q_OBJECT

public:
    using View = TranscriptionPanelRules::View;

    // `transcriber` outlives the panel. `onClose` runs after the close button reset an empty
    // idle panel, `onMinimize` for the minimise button and every other close.
    TranscriptionPanel(MeetingTranscriber &transcriber, TranscriptionPanelServices services, QString eventTitle,
                       std::function<void()> onClose, std::function<void()> onMinimize, QWidget *parent = nullptr);
    ~TranscriptionPanel() override;

    View shownView() const { return m_view; }
    TranscriptTaskSends &taskSends() { return m_sends; }
    const QString &eventTitle() const { return m_eventTitle; }

    // The close button's action.
    void close();

private:
    void refresh();
    void rebuildStateView();
    void updateStateView();
    void updateLines();
    QWidget *buildStateView(View view);
    QWidget *buildCentred(View view, QWidget *parent);
    void buildRecovery(QVBoxLayout *column, QWidget *parent);
    void buildStart(QVBoxLayout *column, QWidget *parent);
    QWidget *buildMicrophoneDeclined(QWidget *parent);
    void buildRecording(QVBoxLayout *column, QWidget *parent);
    QWidget *buildConflictBox(QWidget *parent);
    void discardOffered();

    MeetingTranscriber &m_transcriber;
    TranscriptionPanelServices m_services;
    QString m_eventTitle;
    std::function<void()> m_onClose;
    std::function<void()> m_onMinimize;
    TranscriptTaskSends m_sends;

    View m_view = View::Start;
    SymbolButton *m_minimize = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_scrollContent = nullptr;
    QVBoxLayout *m_contentColumn = nullptr;
    QPointer<QWidget> m_stateView;
    QPointer<TranscriptReview> m_review;
    ShellLabel *m_engineLine = nullptr;
    QWidget *m_conflictBox = nullptr;
    QList<QWidget *> m_conflictControls;
    QWidget *m_conflictSpinner = nullptr;
    ShellLabel *m_errorLine = nullptr;
    QWidget *m_footerArea = nullptr;
    TranscriptReviewFooter *m_footer = nullptr;
    // Of the views that change while they are shown.
    QPointer<ShellLabel> m_elapsed;
    QPointer<QWidget> m_systemAudioLine;
    QPointer<ShellLabel> m_processingText;
    std::optional<MeetingTranscriber::RecoveryCandidate> m_shownCandidate;
};

} // namespace talvor
