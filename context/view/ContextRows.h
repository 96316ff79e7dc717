#pragma once

#include "links/drag/DragPayloads.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLineEdit;
class QScrollArea;
class QPushButton;
class QVBoxLayout;

namespace talvor {

class SymbolButton;

// A row of the context views: its content on a rounded highlight while the pointer is over
// it; a click (a press and release without a drag) sends `clicked`. A row given a drag
// payload starts a drag of it once the pointer moves far enough with the button down, showing
// the preview chip.
class HoverRow : public QWidget {
    Q_OBJECT

public:
    explicit HoverRow(QWidget *parent = nullptr);

    // The row's horizontal layout of content widgets.
    QBoxLayout *content() const { return m_content; }
    bool isHovered() const { return m_hovered; }
    // The payload a drag of the row carries and the preview's symbol and text.
    void setDrag(ContextDrag payload, QString symbol, QString previewText);

Q_SIGNALS:
    void clicked();
    void hoveredChanged(bool hovered);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovered(bool hovered);

    QBoxLayout *m_content;
    bool m_hovered = false;
    std::optional<QPoint> m_pressedAt;
    std::optional<ContextDrag> m_payload;
    QString m_previewSymbol;
    QString m_previewText;
};

// The white chip on the accent colour that a dragged note or contact shows.
QPixmap contextDragPreview(const QString &symbol, const QString &text, const QWidget &source);

// A vertically scrolling column of rows, top-aligned, on the surface behind it.
struct RowList {
    QScrollArea *scroll = nullptr;
    QWidget *list = nullptr;
    QVBoxLayout *rows = nullptr;
};
RowList makeRowList(QWidget *parent, const QMargins &padding, int spacing);

// The rounded search field of the context views: a magnifier and a plain field on a faint fill.
struct SearchField {
    QWidget *frame = nullptr;
    QLineEdit *field = nullptr;
    // The field's row, for a trailing button.
    QBoxLayout *row = nullptr;
};
SearchField makeSearchField(QWidget *parent, const QString &name, const QString &placeholder, int textSize,
                            int symbolSize, int radius, const QMargins &padding, bool outlined);

// Empties a layout of rows, deleting its widgets later (a row may be the one whose click led
// here).
void clearRows(QVBoxLayout &rows);

// A tab chip: a capsule in the accent colour with white text when checked, else a faint fill.
QPushButton *tabChip(const QString &symbol, const QString &title, QWidget *parent);

// A borderless symbol button in the secondary colour with a tooltip and an accessible name.
SymbolButton *symbolButton(const QString &symbol, int side, const QString &help, QWidget *parent);

// The button at the head of each panel face that hides the whole panel; `hidePanel` may be
// empty where nothing hosts the panel.
SymbolButton *hidePanelButton(const std::function<void()> &hidePanel, QWidget *parent);

} // namespace talvor
