#pragma once

#include "reminders/model/ReminderFilter.h"

#include <QWidget>

namespace talvor {

class CapsuleButton;
class RemindersSidebarModel;

// The filter chips (All, Today, Overdue) and the tool buttons (auto-place, expand or collapse
// every list) of the sidebar. The full variant shows the chips' titles; when it does not fit
// the column the compact one shows symbols and counts only.
class SidebarChipRow : public QWidget {
    Q_OBJECT

public:
    explicit SidebarChipRow(RemindersSidebarModel &model, QWidget *parent = nullptr);

    CapsuleButton *chip(ReminderFilter filter) const;
    CapsuleButton *autoPlaceButton() const { return m_autoPlace; }
    CapsuleButton *collapseButton() const { return m_collapse; }
    bool isCompact() const { return m_compact; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void chooseVariant();
    int fullWidth() const;

    RemindersSidebarModel &m_model;
    CapsuleButton *m_all;
    CapsuleButton *m_today;
    CapsuleButton *m_overdue;
    CapsuleButton *m_autoPlace;
    CapsuleButton *m_collapse;
    bool m_compact = false;
};

} // namespace talvor
