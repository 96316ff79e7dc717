#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace talvor {

class ShellLabel;

// A line beside the dictation buttons that names the dictation engine: the Whisper model when
// it is installed, else the built-in recogniser with a link to the AI models settings, where
// the model is downloaded. The content is built afresh each time the note is shown.
class DictationEngineNote : public QWidget {
    Q_OBJECT

public:
    struct Services {
        // Asked each time the content is built.
        std::function<bool()> speechModelInstalled;
        // Opens the settings at the AI models pane.
        std::function<void()> openAiModels;
    };

    explicit DictationEngineNote(Services services, QWidget *parent = nullptr);

    void refresh();
    bool namesWhisper() const { return m_whisper; }

    static QString whisperText();
    static QString builtInText();
    static QString downloadText();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Services m_services;
    ShellLabel *m_text = nullptr;
    QPushButton *m_download = nullptr;
    bool m_whisper = false;
};

} // namespace talvor
