#pragma once

#include "platform/eventstore/Event.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace talvor {

class HoverRow;
class ShellLabel;
struct ContextServices;

// Below the editor of an existing event in the context panel: the notes linked to the event
// occurrence and the people of its tasks, on two tabs. Note rows open the note and remove
// their link; person rows open the contact's card and drag out as contacts to invite or link.
class EventContextFooter : public QWidget {
    Q_OBJECT

public:
    static constexpr int footerHeight = 250;
    enum class Tab { Notes, People };

    EventContextFooter(const ContextServices &services, EventPtr event, std::function<void(const QString &)> onOpenContact,
                       Tab tab = Tab::People, QWidget *parent = nullptr);

    Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    QLineEdit *contactSearch() const { return m_search; }
    QList<HoverRow *> rows() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void fillNotes();
    void fillPeople();

    const ContextServices &m_services;
    EventPtr m_event;
    QString m_identity;
    std::function<void(const QString &)> m_onOpenContact;
    Tab m_tab;
    QPushButton *m_notesChip = nullptr;
    QPushButton *m_peopleChip = nullptr;
    QWidget *m_searchBar = nullptr;
    QLineEdit *m_search = nullptr;
    ShellLabel *m_hint = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace talvor
