#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QListWidget;
class QScrollArea;

namespace talvor {

class ShellLabel;

// The content of the settings window: the panes listed in a sidebar and the chosen pane's
// sections beside it, under a title bar with "Done". A pane's widget is built when the pane is
// shown and discarded when another is chosen. The view only reports choices: whoever owns the
// selection answers with setCurrentPane.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    struct Pane {
        QString title;
        QString symbol;
        std::function<QWidget *(QWidget *parent)> build;
    };

    static constexpr int minimumSidebarWidth = 190;
    static constexpr int maximumSidebarWidth = 260;

    SettingsView(QList<Pane> panes, int current, QWidget *parent = nullptr);

    int currentPane() const { return m_current; }
    // Shows pane `index`; the pane shown already is kept as it is.
    void setCurrentPane(int index);
    QWidget *paneWidget() const { return m_pane; }
    QListWidget &sidebar() const { return *m_sidebar; }

Q_SIGNALS:
    void paneChosen(int index);
    // "Done" or Escape.
    void closeRequested();

private:
    QList<Pane> m_panes;
    int m_current = -1;
    QListWidget *m_sidebar;
    ShellLabel *m_title;
    QScrollArea *m_scroll;
    QWidget *m_pane = nullptr;
};

} // namespace talvor
