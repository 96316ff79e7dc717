#pragma once

#include "reminders/sidebar/model/RemindersSidebarHost.h"

namespace talvor {

class AppEnvironment;
class InterfaceState;

// The reminders sidebar's view of the environment: the reminder shown in the context panel,
// the event editor, and the guarded deletion and the links made by dropping onto a row.
class AppSidebarHost final : public RemindersSidebarHost {
    Q_OBJECT

public:
    // `environment` outlives the host.
    explicit AppSidebarHost(AppEnvironment &environment, QObject *parent = nullptr);

    std::optional<QString> contextReminderID() const override;
    void setContextReminderID(const std::optional<QString> &id) override;
    std::optional<QString> editedEventLinkID() const override;
    void closeEventEditor() override;
    QCoro::Task<bool> deleteReminder(ReminderPtr reminder) override;
    QCoro::Task<bool> linkObjectToReminder(ContextDrag item, QString externalID) override;

private:
    AppEnvironment &m_environment;
    InterfaceState &m_interface;
};

} // namespace talvor
