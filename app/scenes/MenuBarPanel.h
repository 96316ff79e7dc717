#pragma once

#include <QWidget>

namespace talvor {

// The panel that opens under the tray entry (or from the window's menu where no tray
// exists). It speaks in the locale of the interface language and follows its changes.
class MenuBarPanel : public QWidget {
    Q_OBJECT

public:
    // Holds `content`, which takes its size.
    explicit MenuBarPanel(QWidget *content, QWidget *parent = nullptr);

    // Shows the panel next to `anchor` (a point in global coordinates), kept on its screen.
    void popUp(const QPoint &anchor);

private:
    void followLanguage();
};

} // namespace talvor
