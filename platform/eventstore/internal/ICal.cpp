#include "platform/eventstore/internal/ICal.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <QByteArrayView>
#include <QHash>
#include <QSet>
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

// libical drops parameters whose names it does not know and that are not X- names (RFC 5545
// lets IANA register more: "X-CUSTOM;Y=1:v"). They go through the parser under this prefix and
// come back under their own names when the tree is written.
constexpr char keptPrefix[] = "X-TALVOR-KEPT-";

// libical keeps only the first value of a parameter that may hold several
// (DELEGATED-TO="mailto:a","mailto:b"). The others go through the parser as parameters of this
// prefix and the name, and are joined to the first again when the tree is written.
constexpr char moreValuesPrefix[] = "X-TALVOR-MORE-";

bool takesValueList(QByteArrayView name)
{
    for (const char *listed : {"DELEGATED-TO", "DELEGATED-FROM", "MEMBER"}) {
        if (name.compare(listed, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The position of the first comma of `text` outside quotes after `from`, or -1.
qsizetype unquotedComma(QByteArrayView text, qsizetype from, qsizetype to)
{
    bool quoted = false;
    for (qsizetype i = from; i < to; ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ',' && !quoted)
            return i;
    }
    return -1;
}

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

// The parser drops a property with an empty value ("DESCRIPTION:", "X-OTHER;A=1:"), which
// iCalendar allows. Such a line goes through the parser as this property, holding the line in
// base64, and comes back as it was when the tree is written.
constexpr char keptLineName[] = "X-TALVOR-EMPTY-LINE";

// Appends one content line, unfolded, to `out` (when given) in the form the parser keeps
// whole: a line with an empty value as a kept line, a line with parameters of unknown names
// with those names prefixed, a list of values of a parameter after its first value as
// parameters of their own. Answers whether the line needed any of that.
bool keepWhole(QByteArrayView line, QByteArray *out)
{
    // What changes: from `at`, `length` octets become `text`.
    struct Edit {
        qsizetype at;
        qsizetype length;
        QByteArray text;
    };
    std::vector<Edit> edits;
    qsizetype i = 0;
    // The property name.
    while (i < line.size() && line[i] != ';' && line[i] != ':')
        ++i;
    const QByteArrayView propertyName = line.first(i);
    while (i < line.size() && line[i] == ';') {
        const qsizetype nameStart = ++i;
        while (i < line.size() && line[i] != '=' && line[i] != ';' && line[i] != ':')
            ++i;
        const QByteArrayView name = line.sliced(nameStart, i - nameStart);
        if (!name.isEmpty() && !isKnownParameter(name))
            edits.push_back({nameStart, 0, keptPrefix});
        // The values: quoted text may hold ';', ':' and ','.
        const qsizetype valuesStart = i + 1;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ';' && line[i] != ':'))) {
            if (line[i] == '"')
                quoted = !quoted;
            ++i;
        }
        if (takesValueList(name)) {
            QByteArray more;
            for (qsizetype comma = unquotedComma(line, valuesStart, i); comma >= 0;) {
                const qsizetype next = unquotedComma(line, comma + 1, i);
                const qsizetype end = next < 0 ? i : next;
                more += ';' + QByteArray(moreValuesPrefix) + name.toByteArray() + '='
                        + line.sliced(comma + 1, end - comma - 1).toByteArray();
                comma = next;
            }
            if (const qsizetype first = unquotedComma(line, valuesStart, i); first >= 0)
                edits.push_back({first, i - first, more});
        }
    }
    QByteArrayView content = line;
    while (content.endsWith('\n') || content.endsWith('\r'))
        content.chop(1);
    const bool emptyValue = !propertyName.isEmpty() && i + 1 == content.size() && line[i] == ':'
                            && propertyName.compare("BEGIN", Qt::CaseInsensitive) != 0
                            && propertyName.compare("END", Qt::CaseInsensitive) != 0;
    if (emptyValue) {
        if (out)
            *out += QByteArray(keptLineName) + ':' + content.toByteArray().toBase64()
                    + line.sliced(content.size()).toByteArray();
        return true;
    }
    if (!out)
        return !edits.empty();
    qsizetype copied = 0;
    for (const Edit &edit : edits) {
        out->append(line.sliced(copied, edit.at - copied));
        out->append(edit.text);
        copied = edit.at + edit.length;
    }
    out->append(line.sliced(copied));
    return !edits.empty();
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

QByteArray keptWhole(const QByteArray &text)
{
    // Most files name only parameters the parser knows and give every property a value: they
    // go to it as they are.
    bool needed = false;
    forEachUnfoldedLine(text, [&needed](QByteArrayView line) { needed = needed || keepWhole(line, nullptr); });
    if (!needed)
        return text;
    QByteArray result;
    result.reserve(text.size() + 64);
    forEachUnfoldedLine(text, [&result](QByteArrayView line) { keepWhole(line, &result); });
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

// The property name of a content line, upper case.
QByteArray propertyNameOf(QByteArrayView line)
{
    qsizetype end = 0;
    while (end < line.size() && line[end] != ';' && line[end] != ':' && line[end] != '\r' && line[end] != '\n')
        ++end;
    return line.first(end).toByteArray().toUpper();
}

// A written content line with the values that went through the parser as parameters of their
// own (see moreValuesPrefix) joined to the first value of their parameter again.
QByteArray joinedValueLists(const QByteArray &line)
{
    // The line's name, its parameters ("NAME=values") and the rest from the colon on.
    qsizetype i = 0;
    while (i < line.size() && line[i] != ';' && line[i] != ':')
        ++i;
    const QByteArray name = line.first(i);
    QList<QByteArray> parameters;
    while (i < line.size() && line[i] == ';') {
        const qsizetype start = ++i;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ';' && line[i] != ':'))) {
            if (line[i] == '"')
                quoted = !quoted;
            ++i;
        }
        parameters.append(line.sliced(start, i - start));
    }
    const QByteArray prefix(moreValuesPrefix);
    QList<QByteArray> joined;
    for (const QByteArray &parameter : std::as_const(parameters)) {
        const qsizetype equals = parameter.indexOf('=');
        if (!parameter.startsWith(prefix) || equals < 0) {
            joined.append(parameter);
            continue;
        }
        const QByteArray listName = parameter.sliced(prefix.size(), equals - prefix.size()) + '=';
        const auto first = std::find_if(joined.begin(), joined.end(), [&](const QByteArray &kept) {
            return kept.first(std::min(kept.size(), listName.size())).compare(listName, Qt::CaseInsensitive) == 0;
        });
        if (first == joined.end())
            joined.append(listName + parameter.mid(equals + 1));
        else
            *first += ',' + parameter.mid(equals + 1);
    }
    QByteArray result = name;
    for (const QByteArray &parameter : std::as_const(joined))
        result += ';' + parameter;
    return result + line.mid(i);
}

// The text of a written tree with every line keepWhole() changed as it was in the file. A kept
// line of a property that may appear once in its component (any but an X- property) goes when
// the store gave the component that property since.
QByteArray restoredText(const QByteArray &text)
{
    if (!text.contains(keptPrefix) && !text.contains(keptLineName) && !text.contains(moreValuesPrefix))
        return text;
    struct Line {
        QByteArray bytes;
        // Of a kept line that goes when its component holds this property.
        QByteArray unlessPresent;
    };
    struct Component {
        QList<Line> lines;
        QSet<QByteArray> names;
    };
    const QByteArray keptLineStart = QByteArray(keptLineName) + ':';
    QList<Component> open;
    QByteArray result;
    const auto add = [&](Line line) {
        if (open.isEmpty())
            result += line.bytes;
        else
            open.last().lines.append(std::move(line));
    };
    forEachUnfoldedLine(text, [&](QByteArrayView line) {
        const QByteArray name = propertyNameOf(line);
        if (name == "BEGIN")
            open.append(Component{});
        if (line.startsWith(keptLineStart)) {
            QByteArrayView value = line.sliced(keptLineStart.size());
            while (value.endsWith('\n') || value.endsWith('\r'))
                value.chop(1);
            const QByteArray kept = QByteArray::fromBase64(value.toByteArray());
            const QByteArray keptName = propertyNameOf(kept);
            add({folded(kept + "\r\n"), keptName.startsWith("X-") ? QByteArray() : keptName});
            return;
        }
        QByteArray own = line.toByteArray();
        if (own.contains(keptPrefix))
            own.replace(QByteArray(";") + keptPrefix, ";");
        if (own.contains(moreValuesPrefix))
            own = joinedValueLists(own);
        if (!open.isEmpty())
            open.last().names.insert(name);
        add({folded(own), {}});
        if (name != "END" || open.isEmpty())
            return;
        const Component done = open.takeLast();
        QByteArray bytes;
        for (const Line &written : done.lines) {
            if (written.unlessPresent.isEmpty() || !done.names.contains(written.unlessPresent))
                bytes += written.bytes;
        }
        add({bytes, {}});
    });
    return result;
}

// libical reads the parameter escapes of RFC 6868 (^^, ^n, ^') and writes ^n and ^' back, but
// some of its versions write a '^' as itself, which reads back as an escape when a 'n', a quote
// or another '^' follows it. Where it does, the tree holds each '^' of a parameter value
// doubled, so that it is written as "^^"; parameterText() and parameterValue() hide that.
bool writesCaretsEscaped()
{
    static const bool escaped = [] {
        icalparameter *probe = icalparameter_new_cn("^");
        char *text = icalparameter_as_ical_string_r(probe);
        const bool doubled = std::strstr(text, "^^") != nullptr;
        icalmemory_free_buffer(text);
        icalparameter_free(probe);
        return doubled;
    }();
    return escaped;
}

// The tree's form of a '^' in a parameter value: see writesCaretsEscaped().
void doubleParameterCarets(icalcomponent *component)
{
    for (icalproperty *property = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
        for (icalparameter *parameter = icalproperty_get_first_parameter(property, ICAL_ANY_PARAMETER); parameter;
             parameter = icalproperty_get_next_parameter(property, ICAL_ANY_PARAMETER)) {
            const char *value = icalparameter_get_xvalue(parameter);
            // Time zones are looked up by their TZID as it stands.
            if (value && std::strchr(value, '^') && icalparameter_isa(parameter) != ICAL_TZID_PARAMETER)
                icalparameter_set_xvalue(parameter, QByteArray(value).replace("^", "^^").constData());
        }
    }
    for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        doubleParameterCarets(child);
}

// A parameter's value as the tree holds it, as text.
QString treeParameterText(const char *value)
{
    QString text = QString::fromUtf8(value);
    if (!writesCaretsEscaped())
        text.replace(QStringLiteral("^^"), QStringLiteral("^"));
    return text;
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
    Component root(icalparser_parse_string(keptWhole(bytes).constData()));
    if (root && bytes.contains('^') && !writesCaretsEscaped())
        doubleParameterCarets(root.get());
    return root;
}

QByteArray serialize(icalcomponent *component)
{
    char *buffer = icalcomponent_as_ical_string_r(component);
    QByteArray result(buffer);
    icalmemory_free_buffer(buffer);
    return restoredText(result);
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

// The name of a parameter and its value: the text it stands for, escapes undone.
std::pair<QByteArray, QString> parameterParts(icalparameter *parameter)
{
    char *buffer = icalparameter_as_ical_string_r(parameter);
    const QByteArray whole(buffer);
    icalmemory_free_buffer(buffer);
    const qsizetype equals = whole.indexOf('=');
    if (equals < 0)
        return {whole, QString()};
    // A text value, as the parser decoded it; an enumerated one (PARTSTAT=ACCEPTED) as written.
    if (const char *value = icalparameter_get_xvalue(parameter))
        return {whole.left(equals), treeParameterText(value)};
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

QByteArray parameterValue(const QString &text)
{
    QByteArray value = utf8(text);
    if (!writesCaretsEscaped())
        value.replace("^", "^^");
    return value;
}

QStringList parameterTexts(icalproperty *property, icalparameter_kind kind)
{
    QStringList texts;
    for (icalparameter *parameter = icalproperty_get_first_parameter(property, kind); parameter;
         parameter = icalproperty_get_next_parameter(property, kind))
        texts.append(parameterParts(parameter).second);
    const QByteArray more = moreValuesPrefix + QByteArray(icalparameter_kind_to_string(kind));
    for (icalparameter *parameter = icalproperty_get_first_parameter(property, ICAL_X_PARAMETER); parameter;
         parameter = icalproperty_get_next_parameter(property, ICAL_X_PARAMETER)) {
        if (sameName(icalparameter_get_xname(parameter), more.constData()))
            texts.append(parameterParts(parameter).second);
    }
    return texts;
}

void setParameterTexts(icalproperty *property, icalparameter_kind kind, const QStringList &texts)
{
    const QByteArray more = moreValuesPrefix + QByteArray(icalparameter_kind_to_string(kind));
    icalproperty_remove_parameter_by_kind(property, kind);
    std::vector<icalparameter *> others;
    for (icalparameter *parameter = icalproperty_get_first_parameter(property, ICAL_X_PARAMETER); parameter;
         parameter = icalproperty_get_next_parameter(property, ICAL_X_PARAMETER)) {
        if (sameName(icalparameter_get_xname(parameter), more.constData()))
            others.push_back(parameter);
    }
    for (icalparameter *parameter : others)
        icalproperty_remove_parameter_by_ref(property, parameter);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QByteArray value = parameterValue(texts[i]);
        icalparameter *parameter = i == 0 ? icalparameter_new_from_value_string(kind, value.constData())
                                          : icalparameter_new_x(value.constData());
        if (i > 0)
            icalparameter_set_xname(parameter, more.constData());
        icalproperty_add_parameter(property, parameter);
    }
}

void setNamedParameter(icalproperty *property, const char *name, const QString &value)
{
    removeNamedParameter(property, name);
    icalparameter *parameter = icalparameter_new_x(parameterValue(value).constData());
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
