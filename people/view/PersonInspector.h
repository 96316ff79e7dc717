#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace talvor {

class ContactsService;
class PersonInspectorModel;

// The person inspector: the person's header, the contact section, familiarity and stance
// chips, the project's links touching the person, and removal. A view over its model, which
// the caller owns; it is built anew from the model on every change. The contact editor opens
// through `editContact`.
class PersonInspector : public QWidget {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void()> close;
        // Opens the contact editor for the identifier.
        std::function<void(const QString &contactID)> editContact;
        // Asks before removing or deleting; true goes ahead.
        std::function<bool(const QString &title, const QString &action)> confirm;
    };

    PersonInspector(PersonInspectorModel &model, Hooks hooks, QWidget *parent = nullptr);

    QSize sizeHint() const override;

private:
    void rebuild();
    QWidget *makeHeader();
    QWidget *makeContactSection();
    QWidget *makeFamiliaritySection();
    QWidget *makeStanceSection();
    QWidget *makeLinksSection();
    QWidget *makeBottomRow();

    PersonInspectorModel &m_model;
    Hooks m_hooks;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
};

} // namespace talvor
