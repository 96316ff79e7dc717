#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace talvor {

class AddMemberModel;
class ContactsService;
class ShellLabel;

// The add-member panel: the query field and its suggestions, the contacts matching it and the
// map people who are not members yet, or the hint that Return adds the text as it is. A view
// over its model, which the caller owns.
class AddMemberPanel : public QWidget {
    Q_OBJECT

public:
    // `contacts` may be null.
    AddMemberPanel(AddMemberModel &model, ContactsService *contacts, std::function<void()> close,
                   QWidget *parent = nullptr);

    QLineEdit *queryField() const { return m_query; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    AddMemberModel &m_model;
    ContactsService *m_contacts;
    QLineEdit *m_query = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    bool m_rebuildPending = false;
};

} // namespace talvor
