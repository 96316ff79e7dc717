#pragma once

#include "capture/model/CaptureDictation.h"

#include <QAbstractButton>

namespace talvor {

// The microphone of a capture field over its dictation. `Circle` (the quick panel): a 34 px
// circle, red while recording with a white stop, else the primary colour at 8 % with the
// microphone; a spinner and disabled while the service prepares or transcribes. `Plain` (the
// palette): a red stop while recording, else the microphone in the accent colour; never
// disabled. The tooltip names the dictation engine.
class DictationButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { Circle, Plain };

    // `dictation` outlives the button.
    DictationButton(CaptureDictation &dictation, Style style, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void refresh();

    CaptureDictation &m_dictation;
    const Style m_style;
    int m_spinTimer = 0;
    int m_spinStep = 0;
};

} // namespace talvor
