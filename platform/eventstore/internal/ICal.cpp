#include "platform/eventstore/internal/ICal.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <QByteArrayView>
#include <QHash>
#include <vector>

namespace talvor::ical {
namespace {

bool sameName(const char *a, const char *b)
{
    return a && b && ::strcasecmp(a, b) == 0;
}

const char *propertyName(icalproperty *property)
{
    const char *x = icalproperty_get_x_name(property);
    return x ? x : icalproperty_get_property_name(property);
}

// Whether an error marker stands for a property with an empty value, which iCalendar allows
// for text; the parser dropped the property, which reads as the empty text it was.
bool marksEmptyValue(icalproperty *marker)
{
    const char *text = icalproperty_get_xlicerror(marker);
    return text && std::strncmp(text, "No value for ", 13) == 0;
}

void dropEmptyValueMarkers(icalcomponent *component)
{
    std::vector<icalproperty *> markers;
    for (icalproperty *marker = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); marker;
         marker = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        if (marksEmptyValue(marker))
            markers.push_back(marker);
    }
    for (icalproperty *marker : markers) {
        icalcomponent_remove_property(component, marker);
        icalproperty_free(marker);
    }
    for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        dropEmptyValueMarkers(child);
}

// libical drops parameters whose names it does not know and that are not X- names (RFC 5545
// lets IANA register more: "X-CUSTOM;Y=1:v"). They go through the parser under this prefix and
// come back under their own names when the tree is written.
constexpr char keptPrefix[] = "X-TALVOR-KEPT-";

bool isKnownParameter(QByteArrayView name)
{
    if (name.startsWith("X-") || name.startsWith("x-"))
        return true;
    // The parser's own look-up compares the name with each it knows; a file names a few, again
    // and again.
    thread_local QHash<QByteArray, bool> seen;
    const QByteArray key = name.toByteArray();
    if (const auto found = seen.constFind(key); found != seen.constEnd())
        return *found;
    const bool known = icalparameter_string_to_kind(key.constData()) != ICAL_NO_PARAMETER;
    if (seen.size() < 256)
        seen.insert(key, known);
    return known;
}

// Appends one content line, unfolded, to `out` (when given) with its unknown parameter names
// prefixed; answers whether it has any.
bool keepParameters(QByteArrayView line, QByteArray *out)
{
    bool unknown = false;
    qsizetype i = 0;
    qsizetype copied = 0;
    // The property name.
    while (i < line.size() && line[i] != ';' && line[i] != ':')
        ++i;
    while (i < line.size() && line[i] == ';') {
        const qsizetype nameStart = ++i;
        while (i < line.size() && line[i] != '=' && line[i] != ';' && line[i] != ':')
            ++i;
        const QByteArrayView name = line.sliced(nameStart, i - nameStart);
        if (!name.isEmpty() && !isKnownParameter(name)) {
            unknown = true;
            if (!out)
                return true;
            out->append(line.sliced(copied, nameStart - copied));
            out->append(keptPrefix);
            copied = nameStart;
        }
        // The values: quoted text may hold ';', ':' and ','.
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ';' && line[i] != ':'))) {
            if (line[i] == '"')
                quoted = !quoted;
            ++i;
        }
    }
    if (out)
        out->append(line.sliced(copied));
    return unknown;
}

// Calls `visit` with each line of iCalendar text, its folds undone, with its end of line.
template <typename Visit>
void forEachUnfoldedLine(const QByteArray &text, Visit visit)
{
    const auto lineEnd = [&text](qsizetype start) {
        const qsizetype end = text.indexOf('\n', start);
        return end < 0 ? text.size() : end + 1;
    };
    const auto continues = [&text](qsizetype at) { return at < text.size() && (text[at] == ' ' || text[at] == '\t'); };
    QByteArray joined;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = lineEnd(start);
        if (!continues(end)) {
            visit(QByteArrayView(text).sliced(start, end - start));
            start = end;
            continue;
        }
        joined = text.mid(start, end - start);
        while (continues(end)) {
            while (joined.endsWith('\n') || joined.endsWith('\r'))
                joined.chop(1);
            const qsizetype next = lineEnd(end);
            joined.append(QByteArrayView(text).sliced(end + 1, next - end - 1));
            end = next;
        }
        visit(QByteArrayView(joined));
        start = end;
    }
}

QByteArray withKeptParameters(const QByteArray &text)
{
    // Most files name only parameters the parser knows: they go to it as they are.
    bool unknown = false;
    forEachUnfoldedLine(text, [&unknown](QByteArrayView line) { unknown = unknown || keepParameters(line, nullptr); });
    if (!unknown)
        return text;
    QByteArray result;
    result.reserve(text.size() + 64);
    forEachUnfoldedLine(text, [&result](QByteArrayView line) { keepParameters(line, &result); });
    return result;
}

// A content line folded at 75 octets, never inside a UTF-8 sequence.
QByteArray folded(const QByteArray &line)
{
    QByteArray result;
    qsizetype width = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (width >= 75 && !continuation && c != '\r' && c != '\n') {
            result += "\r\n ";
            width = 1;
        }
        result += c;
        ++width;
    }
    return result;
}

QByteArray withOwnParameterNames(const QByteArray &text)
{
    if (!text.contains(keptPrefix))
        return text;
    QByteArray result;
    forEachUnfoldedLine(text, [&result](QByteArrayView line) {
        if (line.contains(keptPrefix))
            result += folded(line.toByteArray().replace(QByteArray(";") + keptPrefix, ";"));
        else
            result += folded(line.toByteArray());
    });
    return result;
}

} // namespace

std::recursive_mutex &mutex()
{
    static std::recursive_mutex lock;
    static std::once_flag configured;
    std::call_once(configured, [] { icalerror_set_errors_are_fatal(0); });
    return lock;
}

Component parse(const QByteArray &bytes)
{
    Component root(icalparser_parse_string(withKeptParameters(bytes).constData()));
    if (root)
        dropEmptyValueMarkers(root.get());
    return root;
}

QByteArray serialize(icalcomponent *component)
{
    char *buffer = icalcomponent_as_ical_string_r(component);
    QByteArray result(buffer);
    icalmemory_free_buffer(buffer);
    return withOwnParameterNames(result);
}

Component clone(icalcomponent *component)
{
    return Component(icalcomponent_new_clone(component));
}

QString text(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

std::vector<icalcomponent *> children(icalcomponent *parent, icalcomponent_kind kind)
{
    std::vector<icalcomponent *> result;
    for (icalcomponent *child = icalcomponent_get_first_component(parent, kind); child;
         child = icalcomponent_get_next_component(parent, kind))
        result.push_back(child);
    return result;
}

std::vector<icalproperty *> properties(icalcomponent *component, icalproperty_kind kind)
{
    std::vector<icalproperty *> result;
    for (icalproperty *property = icalcomponent_get_first_property(component, kind); property;
         property = icalcomponent_get_next_property(component, kind))
        result.push_back(property);
    return result;
}

std::vector<icalproperty *> namedProperties(icalcomponent *component, const char *name)
{
    // Names of the store's own kind ("X-...") are kept by libical as X properties.
    const icalproperty_kind kind = ::strncasecmp(name, "X-", 2) == 0 ? ICAL_X_PROPERTY : ICAL_ANY_PROPERTY;
    std::vector<icalproperty *> result;
    for (icalproperty *property : properties(component, kind)) {
        if (sameName(propertyName(property), name))
            result.push_back(property);
    }
    return result;
}

icalproperty *firstProperty(icalcomponent *component, icalproperty_kind kind)
{
    return icalcomponent_get_first_property(component, kind);
}

icalproperty *firstNamedProperty(icalcomponent *component, const char *name)
{
    const auto found = namedProperties(component, name);
    return found.empty() ? nullptr : found.front();
}

void removeProperty(icalcomponent *component, icalproperty *property)
{
    icalcomponent_remove_property(component, property);
    icalproperty_free(property);
}

void removeProperties(icalcomponent *component, icalproperty_kind kind)
{
    for (icalproperty *property : properties(component, kind))
        removeProperty(component, property);
}

void removeNamedProperties(icalcomponent *component, const char *name)
{
    for (icalproperty *property : namedProperties(component, name))
        removeProperty(component, property);
}

QString valueText(icalproperty *property)
{
    if (!property)
        return {};
    icalvalue *value = icalproperty_get_value(property);
    if (!value)
        return {};
    if (icalvalue_isa(value) == ICAL_TEXT_VALUE)
        return text(icalvalue_get_text(value));
    char *buffer = icalvalue_as_ical_string_r(value);
    QString result = text(buffer);
    icalmemory_free_buffer(buffer);
    return result;
}

// "NAME=value" or NAME="value", split into its name and unquoted value.
std::pair<QByteArray, QString> parameterParts(icalparameter *parameter)
{
    char *buffer = icalparameter_as_ical_string_r(parameter);
    const QByteArray whole(buffer);
    icalmemory_free_buffer(buffer);
    const qsizetype equals = whole.indexOf('=');
    if (equals < 0)
        return {whole, QString()};
    QByteArray value = whole.mid(equals + 1);
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return {whole.left(equals), QString::fromUtf8(value)};
}

QString parameterText(icalproperty *property, icalparameter_kind kind)
{
    icalparameter *parameter = icalproperty_get_first_parameter(property, kind);
    return parameter ? parameterParts(parameter).second : QString();
}

QString namedParameterText(icalproperty *property, const char *name)
{
    for (icalparameter *parameter = icalproperty_get_first_parameter(property, ICAL_ANY_PARAMETER); parameter;
         parameter = icalproperty_get_next_parameter(property, ICAL_ANY_PARAMETER)) {
        const auto [parameterName, value] = parameterParts(parameter);
        if (sameName(parameterName.constData(), name))
            return value;
    }
    return {};
}

void removeNamedParameter(icalproperty *property, const char *name)
{
    icalproperty_remove_parameter_by_name(property, name);
}

void setNamedParameter(icalproperty *property, const char *name, const QString &value)
{
    removeNamedParameter(property, name);
    icalparameter *parameter = icalparameter_new_x(utf8(value).constData());
    icalparameter_set_xname(parameter, name);
    icalproperty_add_parameter(property, parameter);
}

icalproperty *addNamedProperty(icalcomponent *component, const char *name, const QString &value)
{
    icalproperty *property = icalproperty_new_x(utf8(value).constData());
    icalproperty_set_x_name(property, name);
    icalcomponent_add_property(component, property);
    return property;
}

bool hasParseErrors(icalcomponent *component)
{
    if (icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY))
        return true;
    for (icalcomponent *child : children(component, ICAL_ANY_COMPONENT)) {
        if (hasParseErrors(child))
            return true;
    }
    return false;
}

} // namespace talvor::ical
