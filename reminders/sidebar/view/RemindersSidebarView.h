#pragma once

#include "reminders/sidebar/view/ReminderSectionView.h"
#include "toolkit/GlassModal.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace talvor {

class ReminderCalendar;
class LinksViewModel;
class ListIconStore;
class Motion;
class RemindersSidebarHost;
class RemindersSidebarModel;
class RemindersViewModel;
class RowFrameRegistry;
class SidebarChipRow;
class SymbolButton;
class ToastCenter;

// The reminders column of a main window: a header with the button that hides the column, the
// filter chips and tools, the banner of recovered drafts, and the scrolling list sections with
// their rows and inline editors; the auto-place proposals open over the window. It owns the
// sidebar's state; everything else it is given, and it all outlives the view.
class RemindersSidebarView : public QWidget {
    Q_OBJECT

public:
    struct Collaborators {
        RemindersViewModel &reminders;
        ReminderCalendar &calendar;
        ListIconStore &listIcons;
        LinksViewModel &links;
        RemindersSidebarHost &host;
        ToastCenter &toasts;
        // Reminder rows register their frames here under the external identifier.
        RowFrameRegistry &rowFrames;
        // List headers register theirs under the calendar identifier.
        RowFrameRegistry &listHeaderFrames;
        Motion &motion;
        // The main window's identity in the registries.
        QUuid windowID;
        // Hides the column.
        std::function<void()> onClose;
        // The window's popover layer, where the auto-place sheet opens over the whole window;
        // without one it opens over the sidebar's window.
        QWidget *overlay = nullptr;
    };

    explicit RemindersSidebarView(Collaborators collaborators, QWidget *parent = nullptr);
    ~RemindersSidebarView() override;

    RemindersSidebarModel &model() const { return *m_model; }
    SidebarChipRow *chipRow() const { return m_chips; }
    QList<ReminderSectionView *> sections() const;
    ReminderSectionView *section(const QString &key) const { return m_sections.value(key); }
    QLabel *emptyLabel() const { return m_empty; }
    QWidget *draftBanner() const { return m_banner; }
    GlassModal *proposalsSheet() const { return m_sheet; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showSections();
    void showExpansion();
    void showSelection();
    void showFocus();
    void showBanner();
    void showProposals();
    void showVisibleRows();
    void reportFrames();
    QList<QPointer<ReminderSectionView>> sectionViews() const;

    Collaborators m_collaborators;
    std::unique_ptr<RemindersSidebarModel> m_model;
    SidebarChipRow *m_chips;
    QWidget *m_banner;
    QVBoxLayout *m_bannerLayout;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_column;
    QLabel *m_empty;
    QHash<QString, ReminderSectionView *> m_sections;
    QPointer<GlassModal> m_sheet;
    bool m_showingSections = false;
    bool m_sectionsChangedMeanwhile = false;
};

} // namespace talvor
