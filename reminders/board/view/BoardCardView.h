#pragma once

#include "reminders/board/model/BoardCard.h"

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <optional>

class QLabel;

namespace talvor {

class BoardWorkspaceModel;
class SymbolButton;

// One card of a board column: the completion circle, the title, the notes and the due and
// duration chips over the card's rounded fill. A click asks for the editor, a drag carries
// the reminder to another column, the context menu runs the card's actions.
class BoardCardView : public QWidget {
    Q_OBJECT

public:
    BoardCardView(BoardWorkspaceModel &board, BoardCardActions actions, QColor listColor, QWidget *parent = nullptr);

    const ReminderRowData &row() const { return m_actions.row(); }
    // The due chip's text; empty without a due date.
    QString dueText() const { return m_dueText; }
    bool isOverdue() const { return m_overdue; }
    BoardCardActions &actions() { return m_actions; }
    void showContextMenu(QPoint globalPosition);

Q_SIGNALS:
    void editRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void startDrag();

    BoardCardActions m_actions;
    QColor m_accent;
    QString m_dueText;
    bool m_overdue = false;
    bool m_hovering = false;
    std::optional<QPoint> m_pressAt;
    SymbolButton *m_circle;
};

} // namespace talvor
