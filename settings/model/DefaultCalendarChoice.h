#pragma once

#include "platform/eventstore/StoreCalendar.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace talvor {

class AppSettings;

// The default calendar section's menu: "System default", then every writable event calendar
// in the store's order, each by its identifier. The stored choice is shown when a calendar
// still offers it and is never rewritten on its own.
class DefaultCalendarChoice {
public:
    struct Option {
        // None for "System default".
        std::optional<QString> identifier;
        QString title;
        // Invalid for "System default".
        QColor color;
    };

    // `settings` outlives the object; `calendars` are the writable event calendars now.
    DefaultCalendarChoice(AppSettings &settings, const QList<StoreCalendar> &calendars);

    const QList<Option> &options() const { return m_options; }
    // The option that shows the stored choice; -1 when no calendar offers it.
    int currentIndex() const;
    void choose(int index);

private:
    AppSettings &m_settings;
    QList<Option> m_options;
};

} // namespace talvor
