#pragma once

#include "platform/eventstore/CalendarItem.h"

namespace talvor {

// The store's own access to the parts of an item object that callers do not edit: where it
// is stored and the properties as they were read.
class ItemState {
public:
    static const ItemAddress &address(const CalendarItem &item) { return item.m_address; }
    static ItemAddress &address(CalendarItem &item) { return item.m_address; }
    static const ItemFields &base(const CalendarItem &item) { return *item.m_base; }

    // Sets what the object holds as read from a store: it then has no changes.
    static void load(CalendarItem &item, ItemFields fields, const ItemAddress &address,
                     const std::optional<StoreCalendar> &calendar)
    {
        load(item, CalendarItem::FieldsPointer(new CalendarItem::SharedFields(std::move(fields))), address, calendar);
    }

    // Makes `item` hold what `fresh` holds: the object a caller keeps follows a save.
    static void assign(CalendarItem &item, const CalendarItem &fresh)
    {
        load(item, fresh.m_fields, fresh.m_address, fresh.m_calendar);
    }

    // After a removal the object is new again, with its UID, so that saving it brings it back.
    static void forget(CalendarItem &item)
    {
        const QString uid = item.m_address.uid;
        item.m_address = ItemAddress();
        item.m_address.uid = uid;
    }

private:
    // The fields and the base share one copy until a setter writes the fields.
    static void load(CalendarItem &item, const CalendarItem::FieldsPointer &fields, const ItemAddress &address,
                     const std::optional<StoreCalendar> &calendar)
    {
        item.m_fields = fields;
        item.m_base = fields;
        item.m_address = address;
        item.m_calendar = calendar;
    }
};

} // namespace talvor
