#pragma once

#include "contacts/ContactsSidebarModel.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QToolButton;

namespace talvor {

class ShellLabel;

// The contacts list with its search field, letter groups and the new-contact field. The
// selected contact is the model's `selectedContactID`, which the owner binds to its own.
// It loads the contacts when first shown.
class ContactsSidebar : public QWidget {
    Q_OBJECT

public:
    // `service` outlives the sidebar.
    explicit ContactsSidebar(ContactsService &service, QWidget *parent = nullptr);

    ContactsSidebarModel &model() { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showSections();
    void showSelection();
    QCoro::Task<> createFromField();

    ContactsService &m_service;
    ContactsSidebarModel m_model;
    bool m_started = false;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
    QToolButton *m_add = nullptr;
    QLineEdit *m_newName = nullptr;
    ShellLabel *m_error = nullptr;
};

} // namespace talvor
