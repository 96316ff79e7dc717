#pragma once

#include <QAbstractButton>

namespace talvor {

// The square icon button of the floating toolbars: a symbol 16 px in the primary colour,
// centred in a 38 × 34 frame that takes the click anywhere, on a rounded background at 8 %
// of the primary colour while hovered or highlighted. The caller gives the tooltip and the
// accessible name.
class ToolBarButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QSize frameSize{38, 34};
    static constexpr int symbolSize = 16;

    explicit ToolBarButton(QString symbol, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    bool isHovered() const { return m_hovered; }
    // The background of the workspace button whose workspace is shown.
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QString m_symbol;
    bool m_hovered = false;
    bool m_highlighted = false;
    // The focus ring shows only for focus that came from the keyboard.
    bool m_keyboardFocus = false;
};

} // namespace talvor
