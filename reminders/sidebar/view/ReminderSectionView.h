#pragma once

#include "reminders/sidebar/model/ListHeaderDrag.h"
#include "reminders/sidebar/model/SidebarSections.h"
#include "reminders/sidebar/view/ReminderRowView.h"
#include "toolkit/DropHighlight.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QMimeData;
class QLineEdit;
class QVBoxLayout;

namespace talvor {

class QuickReminderAdd;
class ReminderRowStrip;
class SymbolButton;
class SymbolView;

// One list of the sidebar: a header (chevron, title, number of rows, add button) that opens
// and closes the list, takes reminders dropped on it and can be dragged onto another list's
// header to reorder the lists; below it, while open, the inline new-reminder field and the
// rows. Found by tests as "reminder.section.<key>".
class ReminderSectionView : public QWidget {
    Q_OBJECT

public:
    struct Context {
        ReminderRowView::Context row;
        RowFrameRegistry &listHeaderFrames;
    };

    ReminderSectionView(Context context, SidebarSection section, QWidget *parent = nullptr);
    ~ReminderSectionView() override;

    const SidebarSection &section() const { return m_section; }
    // A rebuild's section of the same key; rows are kept by their identifier.
    void setSection(SidebarSection section);
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    // The sidebar's selection and focus set, handed to the rows.
    void showSelection(const std::optional<QString> &rowID);
    void showFocus();

    QWidget *header() const { return m_header; }
    SymbolButton *addButton() const { return m_add; }
    QLineEdit *addField() const { return m_field; }
    bool isAdding() const;
    bool isDropTargeted() const { return m_dropHighlight.isShown(); }
    // The rows that exist as widgets: the ones on screen or near it, and the open editor's.
    QList<ReminderRowView *> rows() const;
    ReminderRowView *row(const QString &id) const;
    // Makes the rows the scroll area now shows.
    void showVisibleRows();

    // Opens the inline field (expanding a closed section) and focuses it.
    void startAdding();
    // Return in the field, or a click elsewhere.
    void commitAdding();
    // Registers the header's frame in the window.
    void reportFrames();

    // A drag of `data` begun by `source` (null: another program) is at `position` (in the
    // section): whether it may drop there, which is over the header of a list's section with a
    // reminder of this program. The section tints while it may. Decided again at every move.
    bool followDrag(const QMimeData &data, const QObject *source, QPoint position);
    // Drops the reminder of `data` at `position`; whether it was taken.
    bool dropAt(const QMimeData &data, const QObject *source, QPoint position);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Where the header and the rows are in the window changes with the section's place.
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showHeader();
    void rebuildRows();
    void showAdding();
    void installClickWatch();
    void removeClickWatch();
    void headerPressed(QMouseEvent *event);
    void headerMoved(QMouseEvent *event);
    void headerReleased(QMouseEvent *event);
    // The list whose header is under the pointer.
    std::optional<QString> headerUnder(QPointF globalPosition) const;

    Context m_context;
    SidebarSection m_section;
    bool m_expanded = true;
    DropHighlight m_dropHighlight {*this};
    QuickReminderAdd *m_quickAdd;
    ListHeaderDrag m_headerDrag;
    QPointer<QWidget> m_watchedWindow;

    QWidget *m_header;
    SymbolView *m_chevron;
    QLabel *m_title;
    QLabel *m_count;
    SymbolButton *m_add;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QWidget *m_addRow;
    QLineEdit *m_field;
    ReminderRowStrip *m_strip;
};

} // namespace talvor
