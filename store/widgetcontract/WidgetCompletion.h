#pragma once

#include "core/Date.h"
#include "store/widgetcontract/WidgetTask.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace talvor {

// One request of the widget to complete a reminder: a file "<id>.json" in "WidgetCommandsV2".
struct WidgetCompletion {
    QUuid id;
    // The snapshot row the user completed.
    WidgetTask task;
    Date requestedAt;
    // Set by the application when it could not carry the command out; such a file stays.
    bool failed = false;

    // "<upper-case id>.json".
    QString fileName() const;
    static QString fileName(const QUuid &id);

    QByteArray encode() const;
    // None unless the bytes are one object with every key of the right type and a UUID id.
    static std::optional<WidgetCompletion> decode(const QByteArray &bytes);

    bool operator==(const WidgetCompletion &) const = default;
};

} // namespace talvor
