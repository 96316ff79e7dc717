#pragma once

#include "platform/eventstore/Event.h"

#include <QString>
#include <QStringList>
#include <QUuid>

namespace talvor {

// A contact with more than one address to invite to an event: the main window asks which
// address to use.
struct ContactEventChoice {
    QUuid id;
    QString displayName;
    QStringList emails;
    EventPtr event;

    bool operator==(const ContactEventChoice &) const = default;
};

// An invitation waiting for the user's confirmation.
struct PendingInvite {
    QUuid id;
    QString displayName;
    QString email;
    EventPtr event;

    bool operator==(const PendingInvite &) const = default;
};

// A local model file that a feature needs and that is not installed.
enum class RequiredModel { Speech, Language };

} // namespace talvor
