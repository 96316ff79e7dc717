#pragma once

#include "contacts/TaskContactPickerModel.h"

#include <QListWidget>
#include <QWidget>

class QLineEdit;

namespace talvor {

class ShellLabel;

// The contacts of the task contact picker: one row per contact (the person symbol, the name,
// a checkmark when linked), a click links the contact to the task, and every row drags out as
// a contact. Linked rows are disabled. Rows are items of one list, so that thousands of
// contacts cost no widgets.
class TaskContactPickerList : public QListWidget {
    Q_OBJECT

public:
    static constexpr int contactIDRole = Qt::UserRole + 1;
    static constexpr int linkedRole = Qt::UserRole + 2;

    explicit TaskContactPickerList(QWidget *parent = nullptr);

    void setRows(const QList<TaskContactPickerModel::Row> &rows);
    // The row of the contact; null when it is not listed.
    QListWidgetItem *item(const QString &contactID) const;
    using QListWidget::item;
    // What dragging the row carries: the contact's ContextDrag payload.
    static QMimeData *dragData(const QListWidgetItem &item);

protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;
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
    TaskContactPickerList *list() const { return m_list; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showRows();

    TaskContactPickerModel m_model;
    QLineEdit *m_search = nullptr;
    TaskContactPickerList *m_list = nullptr;
    ShellLabel *m_noAccess = nullptr;
};

} // namespace talvor
