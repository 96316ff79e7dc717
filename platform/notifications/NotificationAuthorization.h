#pragma once

#include <QFlags>

#include <QCoro/QCoroTask>

#include <functional>

namespace talvor {

// The user's answer about notifications; the values are those callers compare with
// (authorised and provisional, 2 and 3, allow posting).
enum class NotificationAuthorizationStatus {
    NotDetermined = 0,
    Denied = 1,
    Authorized = 2,
    Provisional = 3,
};

enum class NotificationAuthorizationOption {
    Badge = 0x1,
    Sound = 0x2,
    Alert = 0x4,
};
Q_DECLARE_FLAGS(NotificationAuthorizationOptions, NotificationAuthorizationOption)

// Asks the user whether the program may post notifications; true allows. A desktop
// notification server needs no permission, so the default answer allows.
using NotificationAuthorizer = std::function<QCoro::Task<bool>(NotificationAuthorizationOptions)>;

} // namespace talvor

Q_DECLARE_OPERATORS_FOR_FLAGS(talvor::NotificationAuthorizationOptions)
