#pragma once

#include "contacts/TaskContactPickerModel.h"

#include <QPushButton>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace talvor {

class ShellLabel;

// One contact of the task contact picker: a button that links the contact to the task, and a
// drag source of the contact.
class TaskContactPickerRow : public QPushButton {
    Q_OBJECT

public:
    TaskContactPickerRow(const TaskContactPickerModel::Row &row, QWidget *parent = nullptr);

    const ContactEntry &contact() const { return m_contact; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    const ContactEntry m_contact;
    const bool m_linked;
    QPoint m_pressPosition;
};

// The popover content that links contacts to one task: a search field over every contact,
// linked ones marked and disabled, and a note when access to the contacts was refused. It
// loads the contacts each time it is shown. Fixed at 300 × 360.
class TaskContactPicker : public QWidget {
    Q_OBJECT

public:
    // `service` and `links` outlive the picker.
    TaskContactPicker(ContactsService &service, const LinksViewModel &links, QString reminderID,
                      TaskContactPickerModel::LinkToReminder linkToReminder, QWidget *parent = nullptr);

    TaskContactPickerModel &model() { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showRows();

    TaskContactPickerModel m_model;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_rows = nullptr;
    ShellLabel *m_noAccess = nullptr;
};

} // namespace talvor
