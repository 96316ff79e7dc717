#pragma once

#include <QObject>

class QAction;

namespace talvor {

// The commands that apply to the whole application: "Today", "Restore deleted" and "Quit".
// Ctrl+Z stays the undo of a text field that has focus; elsewhere it restores deleted items.
class AppCommands : public QObject {
    Q_OBJECT

public:
    explicit AppCommands(QObject *parent = nullptr);

    QAction *today() const { return m_today; }
    QAction *restoreDeleted() const { return m_restoreDeleted; }
    QAction *quit() const { return m_quit; }

Q_SIGNALS:
    void todayRequested();
    void restoreDeletedRequested();
    void quitRequested();

private:
    void retranslate();

    QAction *m_today;
    QAction *m_restoreDeleted;
    QAction *m_quit;
};

} // namespace talvor
