#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace talvor {

class EventKitService;

// What the main window shows until its workspaces exist: the program's name, whether it may
// use the user's calendars and reminders, and, while the user has not decided, the one action
// that asks ("Allow access to calendars and reminders", object name "access.allow").
class AccessPrompt : public QWidget {
    Q_OBJECT

public:
    explicit AccessPrompt(EventKitService &eventKit, QWidget *parent = nullptr);

Q_SIGNALS:
    // The user chose to give access.
    void accessRequested();

private:
    void showState();

    EventKitService &m_eventKit;
    QLabel *m_title;
    QLabel *m_state;
    QPushButton *m_allow;
};

} // namespace talvor
