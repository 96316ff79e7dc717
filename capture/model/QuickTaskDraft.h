#pragma once

#include "core/Clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace talvor {

class UserDefaults;

// What the quick task entry needs: reminder access, the reminders model and the refreshes
// after a new reminder.
struct QuickTaskServices {
    // Reads the access again and answers whether reminders may be written.
    std::function<bool()> refreshAndCheckReminderAccess;
    // True when the reminder was created.
    std::function<QCoro::Task<bool>(QString title, std::optional<QString> listID, std::optional<Date> due)> addReminder;
    std::function<QCoro::Task<>()> reloadCalendar;
    std::function<QCoro::Task<>()> refreshNotificationsAndWidgets;
};

// The one-line task of the tray panel and the quick task window: the title is kept in the
// preferences at every keystroke (so it survives a failed save, closing both windows and a
// restart); the list, the due date and the status line last for the run. A save creates the
// reminder at once, without parsing or review. Main thread.
class QuickTaskDraft : public QObject {
    Q_OBJECT

public:
    static constexpr QStringView titleKey = u"quickTaskDraftText";

    // `defaults` outlives the draft.
    QuickTaskDraft(UserDefaults &defaults, QuickTaskServices services, const Clock &clock = Clock::system(),
                   QObject *parent = nullptr);

    const QString &title() const { return m_title; }
    // Stores the title, writes it to the preferences and clears the status line.
    void setTitle(const QString &title);
    // The chosen list; empty for the store's default list.
    const QString &calendarID() const { return m_calendarID; }
    void setCalendarID(const QString &identifier);
    bool hasDueDate() const { return m_hasDueDate; }
    void setHasDueDate(bool has);
    Date dueDate() const { return m_dueDate; }
    void setDueDate(Date date);

    bool isSaving() const { return m_saving; }
    const std::optional<QString> &message() const { return m_message; }
    bool failed() const { return m_failed; }
    // Whether the add button may be pressed.
    bool canSave() const;

    // Reads the reminder access again, as each showing of the entry does.
    void refreshAccess();

    // Creates the reminder of the trimmed title; the list and due settings stay for the next.
    QCoro::Task<> save();

Q_SIGNALS:
    void changed();

private:
    void setMessage(std::optional<QString> message);

    UserDefaults &m_defaults;
    QuickTaskServices m_services;
    QString m_title;
    QString m_calendarID;
    bool m_hasDueDate = false;
    Date m_dueDate;
    bool m_saving = false;
    std::optional<QString> m_message;
    bool m_failed = false;
};

} // namespace talvor
