#pragma once

#include "capture/model/CaptureDictation.h"
#include "toolkit/MicrophoneButton.h"

namespace talvor {

// The microphone of a capture field over its dictation: a click starts or stops it, the
// button shows it recording or (the circle) busy preparing or transcribing, and the tooltip
// names the dictation engine.
class DictationButton : public MicrophoneButton {
    Q_OBJECT

public:
    // `dictation` outlives the button.
    DictationButton(CaptureDictation &dictation, Style style, QWidget *parent = nullptr);

private:
    void refresh();

    CaptureDictation &m_dictation;
};

} // namespace talvor
