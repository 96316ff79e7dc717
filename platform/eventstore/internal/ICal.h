#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <libical/ical.h>

#include <memory>
#include <mutex>
#include <vector>

// Thin ownership and access helpers over libical, used only inside the store.
namespace talvor::ical {

struct ComponentDeleter {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
// An owned component tree.
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

// libical keeps global state (time zone tables, error numbers, memory rings); every use in
// the process holds this lock.
std::recursive_mutex &mutex();

// Parses one iCalendar object; none when the text holds no component at all. A property with
// an empty value (`DESCRIPTION:`) reads as absent, not as a parse error, and serialize() writes
// it back as it was.
Component parse(const QByteArray &bytes);
QByteArray serialize(icalcomponent *component);
Component clone(icalcomponent *component);

QString text(const char *utf8);
QByteArray utf8(const QString &text);

// The children of one kind (ICAL_ANY_COMPONENT for all), collected so that callers can
// change the component while they walk the list.
std::vector<icalcomponent *> children(icalcomponent *parent, icalcomponent_kind kind);
std::vector<icalproperty *> properties(icalcomponent *component, icalproperty_kind kind);
// X- and unknown properties named `name` (case-insensitive).
std::vector<icalproperty *> namedProperties(icalcomponent *component, const char *name);
icalproperty *firstProperty(icalcomponent *component, icalproperty_kind kind);
icalproperty *firstNamedProperty(icalcomponent *component, const char *name);

void removeProperties(icalcomponent *component, icalproperty_kind kind);
void removeNamedProperties(icalcomponent *component, const char *name);
void removeProperty(icalcomponent *component, icalproperty *property);

// A property's value as text (unescaped for TEXT values).
QString valueText(icalproperty *property);
// A parameter's value, its RFC 6868 escapes (^^, ^n, ^') undone; X- parameters by name.
QString parameterText(icalproperty *property, icalparameter_kind kind);
// The values of a parameter that holds a list (DELEGATED-TO="mailto:a","mailto:b"), in order,
// and the parameter set to `texts` (removed when there are none).
QStringList parameterTexts(icalproperty *property, icalparameter_kind kind);
void setParameterTexts(icalproperty *property, icalparameter_kind kind, const QStringList &texts);
// The bytes that give a new parameter (icalparameter_new_cn(), ...) the value `text`, so that
// it is written with RFC 6868 escapes and reads back as `text`.
QByteArray parameterValue(const QString &text);
QString namedParameterText(icalproperty *property, const char *name);
void setNamedParameter(icalproperty *property, const char *name, const QString &value);
void removeNamedParameter(icalproperty *property, const char *name);

// Adds an X- or other named property with a text value.
icalproperty *addNamedProperty(icalcomponent *component, const char *name, const QString &value);

// Whether the parser left error markers in the tree.
bool hasParseErrors(icalcomponent *component);

} // namespace talvor::ical
