/*
 * Builds the menu of default event calendars once, at construction, and maps between a menu index
 * and the identifier kept in the settings.
 */
#include "settings/model/DefaultCalendarChoice.h"

#include "core/LocalizedText.h"
#include "platform/eventstore/CalendarQColor.h"
#include "preferences/AppSettings.h"

namespace talvor {

DefaultCalendarChoice::DefaultCalendarChoice(AppSettings &settings, const QList<StoreCalendar> &calendars)
    : m_settings(settings)
{
    m_options.append({std::nullopt, localized(u"Системный по умолчанию", u"System default"), QColor()});
    for (const StoreCalendar &calendar : calendars)
        if (calendar.allows(EntityType::Event) && calendar.allowsContentModifications)
            m_options.append({calendar.identifier, calendar.title, qColor(calendar.color)});
}

int DefaultCalendarChoice::currentIndex() const
{
    // An unset choice equals the nullopt of the first option and gives index 0; an identifier that
    // matches no option falls through to -1.
    const std::optional<QString> stored = m_settings.defaultEventCalendarID();
    for (int index = 0; index < m_options.size(); ++index)
        if (m_options[index].identifier == stored)
            return index;
    return -1;
}

void DefaultCalendarChoice::choose(int index)
{
    if (index < 0 || index >= m_options.size())
        return;
    // Index 0 writes nullopt, the system default.
    m_settings.setDefaultEventCalendarID(m_options[index].identifier);
}

} // namespace talvor
