#pragma once

#include "voice/view/TranscriptionPanel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace talvor {

class MLJobPills;
class MLJobQueue;
class Motion;
class RecordingIndicator;

// Over the main window's content: the transcription panel as a centred floating card while
// it is open, and in the top-trailing corner the recording indicator (while a recording runs
// with the panel hidden) above one pill per job. It takes the mouse only where it draws. The
// card comes and goes fading and scaling from 0.96 about its centre; the indicator slides in
// from the top edge and back.
class TranscriptionLayer : public QWidget {
    Q_OBJECT

public:
    // Where the open state and the meeting's title live (the application's); `setShown` of
    // an unchanged value changes nothing.
    struct Host {
        std::function<bool()> shown;
        std::function<void(bool)> setShown;
        std::function<QString()> eventTitle;
    };

    TranscriptionLayer(MeetingTranscriber &transcriber, MLJobQueue &jobs, TranscriptionPanelServices services,
                       Host host, Motion &motion, QWidget *parent = nullptr);

    // Follows the host's open state: builds the panel afresh on opening, drops it on hiding.
    void refresh();

    void hidePanel();
    void openPanel();

    // The open panel; none while hidden (a card still going out holds a panel no longer open).
    TranscriptionPanel *panel() const { return m_panel; }
    QWidget *card() const { return m_card; }
    // The card going out, until it has gone.
    QWidget *leavingCard() const { return m_leavingCard; }
    // The open card's presence: 0 gone, 1 in place; the leaving card's while one leaves.
    qreal cardPresence() const;
    RecordingIndicator &indicator() const { return *m_indicator; }
    MLJobPills &pills() const { return *m_pills; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void enterCard();
    void leaveCard();
    // Shows the indicator or sends it away as the panel and the recording want.
    void followIndicator();

    MeetingTranscriber &m_transcriber;
    TranscriptionPanelServices m_services;
    Host m_host;
    Motion &m_motion;
    QPointer<QWidget> m_card;
    QPointer<TranscriptionPanel> m_panel;
    QPointer<QWidget> m_leavingCard;
    RecordingIndicator *m_indicator;
    bool m_followingIndicator = false;
    MLJobPills *m_pills;
};

} // namespace talvor
