#pragma once

#include "contacts/ContactEditorModel.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace talvor {

class ContactsService;
class ShellLabel;

// The editor of one contact of the contacts store: names, company, job title, phone numbers
// and e-mail addresses, saved only over the contact it read (see ContactEditorModel). With a
// close action it shows a header with its title and a close button. It loads when first shown.
class ContactEditor : public QWidget {
    Q_OBJECT

public:
    // `service` outlives the editor. `onChanged` runs after each save; `onClose`, when given,
    // is the header's close button.
    ContactEditor(ContactsService &service, QString contactID, std::function<void()> onChanged = {},
                  std::function<void()> onClose = {}, QWidget *parent = nullptr);

    ContactEditorModel &model() { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct ValueRows {
        QVBoxLayout *layout = nullptr;
        QList<QLineEdit *> fields;
        // The labels the rows show, in order.
        QList<std::optional<QString>> labels;
    };

    QWidget *makeHeader(std::function<void()> onClose);
    QWidget *makeForm();
    QWidget *makeValueSection(const QString &title, const QString &addText, QList<ContactLabeledValue> ContactFields::*member,
                              ValueRows &rows, const QString &objectName);
    void showState();
    void showFields();
    void showValues(const QList<ContactLabeledValue> &values, ValueRows &rows,
                    QList<ContactLabeledValue> ContactFields::*member, const QString &objectName);
    void showStatus();
    void takeEdits();

    ContactEditorModel m_model;
    bool m_started = false;
    QStackedLayout *m_pages = nullptr;
    ShellLabel *m_notice = nullptr;
    QLineEdit *m_givenName = nullptr;
    QLineEdit *m_familyName = nullptr;
    QLineEdit *m_organization = nullptr;
    QLineEdit *m_jobTitle = nullptr;
    ValueRows m_phones;
    ValueRows m_emails;
    ShellLabel *m_status = nullptr;
    QPushButton *m_reload = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace talvor
