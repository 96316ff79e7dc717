#pragma once

#include "core/Date.h"
#include "store/widgetcontract/WidgetCompletion.h"
#include "store/widgetcontract/WidgetSnapshot.h"

#include <QList>

#include <optional>

namespace talvor {

// What the widget shows at one moment: the snapshot and the pending commands as read at
// `date`. Everything time-dependent the view decides (same day, recent command) is measured
// against `date`.
struct AgendaEntry {
    Date date;
    std::optional<WidgetSnapshot> snapshot;
    // Oldest request first.
    QList<WidgetCompletion> pending;

    bool operator==(const AgendaEntry &) const = default;
};

} // namespace talvor

Q_DECLARE_METATYPE(talvor::AgendaEntry)
