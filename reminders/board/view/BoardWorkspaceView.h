#pragma once

#include "reminders/board/model/BoardFilter.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace talvor {

class BoardCardView;
class BoardColumnView;
class BoardEditorPopover;
class BoardWorkspaceModel;
class ReminderCalendar;
class CapsuleButton;
class RemindersSidebarHost;

// The board workspace: the header with the open-reminder badge, the column-count picker and
// the list menu; the due-date chips; and the lists side by side as columns, or the empty
// state. It redraws from its model after every reload and setting change.
class BoardWorkspaceView : public QWidget {
    Q_OBJECT

public:
    // A card's editor opens in a popover on `overlay`, a widget covering the window (the
    // window's popover layer; the board itself when none is given).
    BoardWorkspaceView(BoardWorkspaceModel &model, ReminderCalendar &calendar, RemindersSidebarHost &host,
                       QWidget *overlay = nullptr, QWidget *parent = nullptr);

    QList<BoardColumnView *> columns() const { return m_columns; }
    CapsuleButton *chip(BoardFilter filter) const { return m_chips.value(filter); }
    BoardEditorPopover &editorPopover() const { return *m_editorPopover; }
    // The card of a reminder row on the board, if shown.
    BoardCardView *card(const QString &rowID) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildFilterBar();
    QWidget *buildEmptyState();
    void rebuildColumns();
    void refreshRows();
    void refreshHeader();
    void layOutColumns();

    BoardWorkspaceModel &m_model;
    ReminderCalendar &m_calendar;
    RemindersSidebarHost &m_host;
    QLabel *m_badge;
    QList<QAbstractButton *> m_countButtons;
    QToolButton *m_listMenu;
    QHash<BoardFilter, CapsuleButton *> m_chips;
    QStackedWidget *m_body;
    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QList<BoardColumnView *> m_columns;
    BoardEditorPopover *m_editorPopover;
};

} // namespace talvor
