#pragma once

#include "context/model/TaskContext.h"

#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace talvor {

class HoverRow;
class Popover;
class ShellLabel;
class TaskContactPicker;
struct ContextServices;

// Everything linked to one task, beside the calendar: its notes, contacts and calendar
// events in three collapsible sections. Rows open their item and remove their link (the item
// stays); "Add contact" opens the task contact picker; the header hides the panel or goes back
// to the notes. Built afresh for every reminder.
class TaskContextPane : public QWidget {
    Q_OBJECT

public:
    enum class Section { Notes, Contacts, Events };

    TaskContextPane(const ContextServices &services, TaskContext context,
                    std::function<void(const QString &)> onOpenContact, QWidget *parent = nullptr);

    const QString &reminderID() const { return m_context.reminderID(); }
    const QString &taskTitle() const { return m_taskTitle; }
    bool isCollapsed(Section section) const { return m_collapsed.contains(int(section)); }
    void toggleSection(Section section);
    // Opens the note of a row: nothing without a known folder, else the notes workspace and
    // the note, or an error toast with the reason it did not open.
    QCoro::Task<> openNote(LinkedNote note);
    // The "Add contact" popover, while open.
    Popover *contactPopover() const { return m_popover; }
    QPushButton *addContactButton() const { return m_addContact; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    void loadTitle();
    void refresh();
    QWidget *sectionHeader(Section section, const QString &symbol, const QString &title, qsizetype count);
    void addHint(const QString &text);
    void addSubheading(const QString &text);
    HoverRow *linkRow(const ObjectLink &link, std::function<void()> open);
    void addNoteRows();
    void addContactRows();
    void addEventRows();
    void toggleContactPicker();

    const ContextServices &m_services;
    const TaskContext m_context;
    std::function<void(const QString &)> m_onOpenContact;
    QString m_taskTitle;
    // The collapsed sections, as numbers of Section.
    QSet<int> m_collapsed;
    ShellLabel *m_title = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QPushButton *m_addContact = nullptr;
    Popover *m_popover = nullptr;
};

} // namespace talvor
