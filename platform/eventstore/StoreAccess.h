#pragma once

#include "core/Result.h"
#include "platform/eventstore/AccessAuthorizer.h"
#include "platform/eventstore/StoreError.h"

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

namespace talvor {

// What the user allowed for events and for reminders. The answer of a request is kept in a
// file, so the user is asked once; every store call checks it.
class StoreAccess : public QObject {
    Q_OBJECT

public:
    StoreAccess(QString file, std::shared_ptr<AccessAuthorizer> authorizer, QObject *parent = nullptr);

    // The program's instance over "calendar-access.json" in its configuration folder. Until
    // an authorizer is set, requests fail and leave the status undetermined.
    static StoreAccess &shared();
    static QString defaultFile();

    void setAuthorizer(std::shared_ptr<AccessAuthorizer> authorizer);

    AuthorizationStatus status(EntityType type) const;
    bool hasFullAccess(EntityType type) const { return status(type) == AuthorizationStatus::FullAccess; }

    // Asks the authorizer when nothing was decided yet (once, however many ask at the same
    // time) and keeps its answer; answers whether full access is granted.
    QCoro::Task<bool> request(EntityType type);

    // Sets a status as a policy would (restricted, or a reset to not determined).
    Result<void, StoreError> setStatus(EntityType type, AuthorizationStatus status);

Q_SIGNALS:
    void statusChanged(talvor::EntityType type, talvor::AuthorizationStatus status);

private:
    Result<void, StoreError> save() const;

    QString m_file;
    std::shared_ptr<AccessAuthorizer> m_authorizer;
    mutable std::mutex m_lock;
    AuthorizationStatus m_status[2] = {AuthorizationStatus::NotDetermined, AuthorizationStatus::NotDetermined};
    bool m_asking[2] = {false, false};
};

} // namespace talvor
