#pragma once

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvor {

// What the duplicate metadata box reads and calls; it keeps nothing itself.
struct DuplicateMetadataServices {
    // The reminders with more than one schedule record, in ascending order.
    std::function<QStringList()> duplicates;
    // The reminders whose repair runs now.
    std::function<QSet<QString>()> repairing;
    // A reminder's title; none for one that no longer exists.
    std::function<std::optional<QString>(const QString &)> title;
    // Keeps the newest record of the reminder.
    std::function<void(const QString &)> repair;
};

// The orange box of the trash pane that lists the reminders with more than one schedule
// record (the program will not move them) with "Keep the newest" each; hidden while there is
// none. Owners call refresh when either list changes. Rows are "settings.duplicates.<id>".
class DuplicateMetadataBox : public QWidget {
    Q_OBJECT

public:
    explicit DuplicateMetadataBox(DuplicateMetadataServices services, QWidget *parent = nullptr);

    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DuplicateMetadataServices m_services;
    QVBoxLayout *m_rowsLayout;
    QWidget *m_rows = nullptr;
};

} // namespace talvor
