#pragma once

#include "platform/eventstore/StoreTypes.h"

#include <qcoro/qcorotask.h>

namespace talvor {

// Asks the user whether the program may use calendars or reminders: a dialog in the program,
// a fixed answer in tests.
class AccessAuthorizer {
public:
    virtual ~AccessAuthorizer() = default;
    // FullAccess, WriteOnly or Denied; any other answer counts as Denied.
    virtual QCoro::Task<AuthorizationStatus> authorize(EntityType type) = 0;
};

// Answers every question the same way and counts them.
class FixedAuthorizer final : public AccessAuthorizer {
public:
    explicit FixedAuthorizer(AuthorizationStatus answer) : m_answer(answer) {}

    QCoro::Task<AuthorizationStatus> authorize(EntityType type) override;
    int questions() const { return m_questions; }

private:
    AuthorizationStatus m_answer;
    int m_questions = 0;
};

} // namespace talvor
