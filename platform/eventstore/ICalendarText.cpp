/*
 * Builds, reads and edits iCalendar objects through libical, with each object owning one component
 * tree. Text comes in through parse() or a single event through withEvent(), the other methods
 * work on that tree, and serialized() turns it back into text. Each function that calls the
 * library takes the shared lock first and keeps it until its last library object is gone. A
 * moved-from object has no tree and may only be destroyed or assigned to.
 */
#include "platform/eventstore/ICalendarText.h"

#include "platform/eventstore/internal/ICal.h"

namespace talvor {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The zero says this is a date with a time, and the UTC zone gives the form ending in Z: 86400
// seconds becomes 19700102T000000Z.
icaltimetype utcTime(Date date)
{
    return icaltime_from_timet_with_zone(time_t(date.unixSeconds()), 0, icaltimezone_get_utc_timezone());
}

// Looks at the root itself, then at its direct children; null when neither is a VEVENT.
icalcomponent *firstEvent(icalcomponent *root)
{
    return icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT ? root
                                                            : icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
}

// The caller must hold the lock and takes ownership of the component. Added properties and
// parameters belong to their parent, so nothing is freed here. The temporary UTF-8 strings suffice
// because libical copies them.
icalcomponent *eventComponent(const ICalendarEvent &event)
{
    icalcomponent *component = icalcomponent_new_vevent();
    const auto add = [component](icalproperty *property) { icalcomponent_add_property(component, property); };
    add(icalproperty_new_uid(ical::utf8(event.uid).constData()));
    add(icalproperty_new_dtstamp(utcTime(event.stamp)));
    add(icalproperty_new_created(utcTime(event.stamp)));
    add(icalproperty_new_dtstart(utcTime(event.start)));
    add(icalproperty_new_dtend(utcTime(event.end)));
    add(icalproperty_new_sequence(0));
    add(icalproperty_new_status(ICAL_STATUS_CONFIRMED));
    add(icalproperty_new_summary(ical::utf8(event.summary).constData()));
    if (!event.location.isEmpty())
        add(icalproperty_new_location(ical::utf8(event.location).constData()));
    add(icalproperty_new_description(ical::utf8(event.description).constData()));
    add(icalproperty_new_organizer(ical::utf8(event.organizer).constData()));
    for (const QString &address : event.attendees) {
        icalproperty *attendee = icalproperty_new_attendee(ical::utf8(address).constData());
        icalproperty_add_parameter(attendee, icalparameter_new_role(ICAL_ROLE_REQPARTICIPANT));
        icalproperty_add_parameter(attendee, icalparameter_new_partstat(ICAL_PARTSTAT_NEEDSACTION));
        icalproperty_add_parameter(attendee, icalparameter_new_rsvp(ICAL_RSVP_TRUE));
        icalproperty_add_parameter(attendee, icalparameter_new_cutype(ICAL_CUTYPE_INDIVIDUAL));
        add(attendee);
    }
    for (const auto &[name, value] : event.ownProperties)
        ical::addNamedProperty(component, name.constData(), value);
    return component;
}

} // namespace

// Defined here to keep the library's types out of the header. The move operations and the
// destructor follow it because they need the complete type.
struct ICalendarText::Tree {
    ical::Component root;
};

ICalendarText::ICalendarText(std::unique_ptr<Tree> tree) : m_tree(std::move(tree)) {}

// Only a pointer changes hands and the library is not called, so no lock is needed.
ICalendarText::ICalendarText(ICalendarText &&other) noexcept = default;

ICalendarText &ICalendarText::operator=(ICalendarText &&other) noexcept
{
    if (this != &other) {
        // Assigning frees the tree held so far, which is a library call.
        const Lock lock(ical::mutex());
        m_tree = std::move(other.m_tree);
    }
    return *this;
}

ICalendarText::~ICalendarText()
{
    if (!m_tree)
        return;
    const Lock lock(ical::mutex());
    // Freed by hand because members are destroyed after the body, when the lock is already
    // released.
    m_tree.reset();
}

std::optional<ICalendarText> ICalendarText::parse(const QByteArray &text)
{
    // Declared before `root` so that it is released after it: a component dropped on the way out
    // is still freed under the lock.
    const Lock lock(ical::mutex());
    ical::Component root = ical::parse(text);
    if (!root)
        return std::nullopt;
    return ICalendarText(std::make_unique<Tree>(Tree{std::move(root)}));
}

ICalendarText ICalendarText::withEvent(const QByteArray &productID, const ICalendarEvent &event)
{
    const Lock lock(ical::mutex());
    ical::Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(productID.constData()));
    icalcomponent_add_component(calendar.get(), eventComponent(event));
    return ICalendarText(std::make_unique<Tree>(Tree{std::move(calendar)}));
}

// Needs the lock although const: libical keeps its search position inside the component.
bool ICalendarText::isCalendarWithEvent() const
{
    const Lock lock(ical::mutex());
    icalcomponent *root = m_tree->root.get();
    return icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT
           && icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
}

// Appends without looking for a METHOD already there, so call it once per calendar.
void ICalendarText::setRequestMethod()
{
    const Lock lock(ical::mutex());
    icalcomponent_add_property(m_tree->root.get(), icalproperty_new_method(ICAL_METHOD_REQUEST));
}

std::optional<QString> ICalendarText::eventOwnProperty(const QByteArray &name) const
{
    const Lock lock(ical::mutex());
    icalcomponent *event = firstEvent(m_tree->root.get());
    if (!event)
        return std::nullopt;
    icalproperty *property = ical::firstNamedProperty(event, name.constData());
    if (!property)
        return std::nullopt;
    // Copies the value, which therefore outlives the lock and the tree.
    return QString::fromUtf8(icalproperty_get_x(property));
}

void ICalendarText::removeEventOwnProperty(const QByteArray &name)
{
    const Lock lock(ical::mutex());
    // A recurring event may keep its changed occurrences as further VEVENTs, so the first one is
    // not enough.
    for (icalcomponent *event : ical::children(m_tree->root.get(), ICAL_VEVENT_COMPONENT))
        ical::removeNamedProperties(event, name.constData());
}

QByteArray ICalendarText::serialized() const
{
    const Lock lock(ical::mutex());
    return ical::serialize(m_tree->root.get());
}

} // namespace talvor
