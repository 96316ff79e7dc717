#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;

namespace talvor {

class CanvasController;
class HeaderButton;
class PillButton;

// The canvas's one popover: shows a content (taking it over) anchored to a widget on an edge,
// and closes it.
struct PresentPopover {
    std::function<void(QWidget *content, QWidget *anchor, Qt::Edge edge)> present;
    std::function<void()> close;
};

// The view switcher of the header. The wide form: a day-count pill with a menu of 1 to 6
// days, a Week pill and a Month pill (hovering it opens the month picker), the pill of the
// current mode highlighted. The compact form: one menu on the accent capsule naming the
// current view. Every choice changes the model and reloads.
class ViewSwitcher : public QWidget {
    Q_OBJECT

public:
    ViewSwitcher(CanvasController &controller, bool compact, PresentPopover present, QWidget *parent = nullptr);

    PillButton *dayCountPill() const { return m_dayCount; }
    PillButton *weekPill() const { return m_week; }
    PillButton *monthPill() const { return m_month; }
    // The menu of the day-count pill or of the compact form.
    QMenu *menu() const { return m_menu; }
    void refresh();

private:
    CanvasController &m_controller;
    bool m_compact;
    PresentPopover m_present;
    PillButton *m_dayCount = nullptr;
    PillButton *m_week = nullptr;
    PillButton *m_month = nullptr;
    QMenu *m_menu;
    QList<QAction *> m_dayCountActions;
};

// The 44 px row above the calendar: the period's title (month and year of the anchor) with
// the week number, the steps back and forward, Today, the shortcuts card and the view
// switcher; buttons that show the reminders sidebar and the notes panel while they are
// hidden; the focus timer's control at the trailing edge. When the full row does not fit, a
// compact one: a smaller title, the arrows, a Today icon, the shortcuts and the view menu.
class CanvasHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 44;

    CanvasHeader(CanvasController &controller, PresentPopover present, QWidget *parent = nullptr);

    void setSidebarCollapsed(bool collapsed);
    // Whether the window's notes panel is hidden: the header then offers to show it.
    void setNotesPanelHidden(bool hidden);
    bool isCompact() const;
    QString title() const;
    QString weekBadge() const;
    ViewSwitcher *switcher() const;
    // The full layout's view controls (shortcuts and switcher): the tour's anchor for "Your
    // day on one timeline", its arrow on the top edge.
    QWidget *viewControls() const;
    // The focus timer's control, at the trailing edge beside either layout; the header takes it.
    void setFocusControl(QWidget *control);
    QWidget *focusControl() const { return m_focus; }
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildRow(bool compact);
    void chooseLayout();

    CanvasController &m_controller;
    PresentPopover m_present;
    bool m_sidebarCollapsed = false;
    bool m_notesPanelHidden = false;
    QWidget *m_full;
    QWidget *m_compact;
    QWidget *m_focus = nullptr;
};

} // namespace talvor
