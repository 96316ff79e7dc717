/*
 * Derives an item's identifier from its address and tells whether a save has something to write.
 */
#include "platform/eventstore/CalendarItem.h"

namespace talvor {

QString CalendarItem::calendarItemIdentifier() const
{
    if (!m_address.isStored())
        return {};
    QString identifier = m_address.calendarIdentifier + QLatin1Char('/') + m_address.fileName;
    // The suffix keeps a detached occurrence apart from its series, which shares the file name.
    if (m_address.detached)
        identifier += QLatin1Char('#') + m_address.recurrenceText();
    return identifier;
}

bool CalendarItem::hasChanges() const
{
    const QString calendarIdentifier = m_calendar ? m_calendar->identifier : QString();
    if (isNew() || calendarIdentifier != m_address.calendarIdentifier)
        return true;
    // Until a setter runs, both pointers share one copy and the costly comparison is skipped. A
    // setter that wrote back the same value separates them, yet the fields compare equal and
    // nothing counts as changed.
    return m_fields.constData() != m_base.constData() && fields() != *m_base;
}

} // namespace talvor
