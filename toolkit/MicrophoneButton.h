#pragma once

#include <QAbstractButton>

namespace talvor {

// A microphone that starts and stops a recording. `Circle`: a 34 px circle, red while
// recording with a white stop, else the primary colour at 8 % with the microphone; a spinner
// and disabled while busy. `Plain`: a red stop while recording, else the microphone in the
// accent colour; never disabled. The caller gives the tooltip and the accessible name.
class MicrophoneButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { Circle, Plain };

    explicit MicrophoneButton(Style style, QWidget *parent = nullptr);

    void setRecording(bool recording);
    bool isRecording() const { return m_recording; }
    // Only the circle shows being busy.
    void setBusy(bool busy);
    bool isSpinning() const { return m_spinTimer != 0; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    const Style m_style;
    bool m_recording = false;
    int m_spinTimer = 0;
    int m_spinStep = 0;
};

} // namespace talvor
