#pragma once

#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace talvor {

class CapsuleButton;
class ProjectChatModel;
class SymbolButton;

// The chat about a project: the mode switch, the note picker of note mode, the messages with
// the thinking row, the quick prompts of an empty chat and the question field. A view over its
// model, which the caller owns; "Update statuses" asks the caller for the review sheet.
class PeopleChatSheet : public QWidget {
    Q_OBJECT

public:
    PeopleChatSheet(ProjectChatModel &model, std::function<void()> onClose, QWidget *parent = nullptr);

    QPlainTextEdit *input() const { return m_input; }
    QLineEdit *noteSearch() const { return m_noteSearch; }
    SymbolButton *sendButton() const { return m_send; }
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void followState();
    // Rebuilds the lists once the event that changed them has returned.
    void scheduleRebuild();
    void rebuild();
    void rebuildPicker();
    void rebuildPrompts();
    void rebuildMessages();
    void scrollToEnd();
    void fitInput();

    ProjectChatModel &m_model;
    CapsuleButton *m_digest = nullptr;
    CapsuleButton *m_note = nullptr;
    QWidget *m_picker = nullptr;
    QWidget *m_chosenNote = nullptr;
    QLineEdit *m_noteSearch = nullptr;
    QWidget *m_matches = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_messages = nullptr;
    QVBoxLayout *m_messageRows = nullptr;
    QWidget *m_prompts = nullptr;
    QPlainTextEdit *m_input = nullptr;
    SymbolButton *m_send = nullptr;
    bool m_rebuildPending = false;
};

} // namespace talvor
