#pragma once

#include <QHash>
#include <QWidget>

class QHBoxLayout;

namespace talvor {

class ShellHost;
class ToolBarButton;

// The capsule toolbar floating at the bottom of the main window: the workspace switch
// (calendar, reminders board, notes, people) and the global actions (search, add, settings), then,
// in the calendar and notes families, a divider and the workspace's own actions. Every
// button has a tooltip and an accessible name of the same text. It keeps no state of its own:
// the buttons write the application's state through the host and follow it.
class WorkspaceFloatingToolbar : public QWidget {
    Q_OBJECT

public:
    enum class Button {
        Calendar,
        Board,
        Notes,
        People,
        Search,
        Add,
        Settings,
        NewEvent,
        SuggestSlots,
        NewNote,
        Transcript,
        NoteSummary,
        SyncNotes,
    };
    Q_ENUM(Button)

    // How far above the window's bottom the capsule floats.
    static constexpr int bottomGap = 16;
    // The room a scroll area under the toolbar keeps below its content, so that nothing sits
    // under the capsule for good: the capsule's height, its gap and a little air.
    static constexpr int bottomRoom = 34 + 2 * 8 + bottomGap + 8;

    // `host` outlives the toolbar.
    explicit WorkspaceFloatingToolbar(ShellHost &host, QWidget *parent = nullptr);

    ToolBarButton *button(Button which) const { return m_buttons.value(which); }
    // Where the capsule is drawn; the rest of the widget holds its shadow.
    QRect capsuleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ToolBarButton *addButton(Button which, const QString &symbol, QHBoxLayout *row);
    void followWorkspace();
    void followNotes();
    void retranslate();

    ShellHost &m_host;
    QHash<Button, ToolBarButton *> m_buttons;
    QWidget *m_divider;
    QWidget *m_calendarGroup;
    QWidget *m_notesGroup;
};

} // namespace talvor
