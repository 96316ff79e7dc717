#pragma once

#include <QWidget>

#include <functional>

namespace talvor {

// The panel that opens under the tray entry (or from the window's menu where no tray
// exists). It speaks in the locale of the interface language and follows its changes.
class MenuBarPanel : public QWidget {
    Q_OBJECT

public:
    // Holds what `makeContent` makes, which takes its size; it is made when first needed, so a
    // start that never opens the panel does not build it.
    explicit MenuBarPanel(std::function<QWidget *()> makeContent, QWidget *parent = nullptr);

    // The panel's content, made now when it was not yet.
    QWidget *content();
    // Shows the panel next to `anchor` (a point in global coordinates), kept on its screen.
    void popUp(const QPoint &anchor);

private:
    void followLanguage();

    std::function<QWidget *()> m_makeContent;
    QWidget *m_content = nullptr;
};

} // namespace talvor
