#pragma once

#include "reminders/board/model/BoardColumnModel.h"
#include "reminders/model/ReminderRowData.h"
#include "toolkit/DropHighlight.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace talvor {

class BoardCardView;
class BoardWorkspaceModel;
class RemindersSidebarHost;
class SymbolButton;

// One list of the board as a lane: the header with its title, card count and add button, the
// colour bar, the inline add field and the cards, and the drop target for reminders.
class BoardColumnView : public QWidget {
    Q_OBJECT

public:
    struct Context {
        BoardWorkspaceModel &board;
        ReminderCalendar &calendar;
        RemindersSidebarHost &host;
    };

    BoardColumnView(Context context, StoreCalendar list, QWidget *parent = nullptr);

    BoardColumnModel &model() { return m_model; }
    // The list's colour (orange when it has none).
    QColor listColor() const { return m_color; }
    // The cards are built a page at a time, the next one when the column is scrolled near
    // the end of those built.
    static constexpr qsizetype cardPage = 40;

    // Shows these rows (already filtered), newest first.
    void setRows(const QList<ReminderRow> &rows);
    // The cards built so far, in row order.
    QList<BoardCardView *> cards() const { return m_cards; }
    bool isDropTargeted() const { return m_dropHighlight.isShown(); }

Q_SIGNALS:
    void editRequested(BoardCardView *card);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QWidget *buildAddField();
    void showAddState();
    // Builds cards until `count` (at most every row) are built.
    void showCards(qsizetype count);

    Context m_context;
    BoardColumnModel m_model;
    QColor m_color;
    QColor m_bright;
    QLabel *m_count;
    QWidget *m_addField;
    QLineEdit *m_addTitle;
    SymbolButton *m_addConfirm;
    SymbolButton *m_addCancel;
    QWidget *m_emptyHint;
    QVBoxLayout *m_stack;
    QScrollArea *m_scroll;
    QList<ReminderRow> m_rows;
    QList<BoardCardView *> m_cards;
    DropHighlight m_dropHighlight {*this};
};

} // namespace talvor
