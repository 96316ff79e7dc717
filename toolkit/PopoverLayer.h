#pragma once

#include <QWidget>

namespace talvor {

// The overlay host's layer of the views' own floating cards: the popovers and sheets a view
// opens over the whole window (the canvas's popover, the focus timer's, a board card's
// editor, the auto-place sheet). It holds any number of them, each as large as the layer, and
// shows exactly while one of them does, so that it takes no click while they are closed. A
// card raising itself rises above its siblings here, never above the host's higher layers
// (toasts, onboarding).
class PopoverLayer : public QWidget {
    Q_OBJECT

public:
    explicit PopoverLayer(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Shows the layer while a card of it is not hidden.
    void follow();
};

} // namespace talvor
