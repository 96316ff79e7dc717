#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace talvor {

// A borderless button of the canvas header: a symbol, or a short text, in the primary or the
// secondary colour, with a faint background while hovered. The caller gives the tooltip.
class HeaderButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Content { Symbol, Text };

    // A symbol `pixelSize` px high.
    static HeaderButton *withSymbol(const QString &name, int pixelSize, bool secondary, QWidget *parent = nullptr);
    static HeaderButton *withText(const QString &text, int pixelSize, QWidget *parent = nullptr);

    QString symbolName() const { return m_symbol; }
    void setSymbolName(const QString &name);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    HeaderButton(Content content, int pixelSize, bool secondary, QWidget *parent);

    Content m_content;
    QString m_symbol;
    int m_pixelSize;
    bool m_secondary;
    bool m_hovered = false;
};

} // namespace talvor
