/*
 * Mirrors a CaptureDictation on a microphone button: a click only toggles the model, and the look
 * follows when its changed signal runs refresh, which the constructor also calls once for the
 * initial state.
 */
#include "capture/view/DictationButton.h"

namespace talvor {

DictationButton::DictationButton(CaptureDictation &dictation, Style style, QWidget *parent)
    : MicrophoneButton(style, parent), m_dictation(dictation)
{
    setObjectName(QStringLiteral("capture.dictation"));
    connect(this, &QAbstractButton::clicked, this, [this] { m_dictation.toggle(); });
    connect(&m_dictation, &CaptureDictation::changed, this, &DictationButton::refresh);
    refresh();
}

void DictationButton::refresh()
{
    setToolTip(m_dictation.buttonHelp());
    setAccessibleName(toolTip());
    setRecording(m_dictation.isRecording());
    setBusy(m_dictation.isBusy());
}

} // namespace talvor
