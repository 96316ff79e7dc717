#pragma once

#include "core/Date.h"
#include "platform/eventstore/StoreCalendar.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

namespace talvor {

// The small form that creates a reminder: a title, one of the given lists and an optional due
// date. It creates nothing itself: its host answers whether the creation worked (and reports
// why not); after a success the sheet closes. Create is disabled while a creation runs. The
// sheet's focus is its title's.
class NewReminderSheet : public QWidget {
    Q_OBJECT

public:
    using Create = std::function<QCoro::Task<bool>(QString title, std::optional<QString> listID, std::optional<Date> due)>;

    static constexpr int width = 340;

    NewReminderSheet(QList<StoreCalendar> lists, Create onCreate, std::function<void()> onClose,
                     QWidget *parent = nullptr);

    QLineEdit *titleField() const { return m_title; }
    QComboBox *listPicker() const { return m_list; }
    QCheckBox *dueSwitch() const { return m_hasDue; }
    QDateTimeEdit *duePicker() const { return m_due; }
    QPushButton *createButton() const { return m_create; }
    bool isSaving() const { return m_saving; }
    std::optional<QString> listID() const;

    // The Create button and Return in the title; Return skips the empty-title test.
    void create();

private:
    void refreshCreate();

    QList<StoreCalendar> m_lists;
    Create m_onCreate;
    std::function<void()> m_onClose;
    bool m_saving = false;
    QLineEdit *m_title;
    QComboBox *m_list;
    QCheckBox *m_hasDue;
    QDateTimeEdit *m_due;
    QPushButton *m_create;
};

} // namespace talvor
