/*
 * Turns the bytes of the people graph into records and back. decode() parses strictly, settles the
 * version, then hands the elements of three lists to one GraphReader, which fills in defaults and
 * raises a shared flag when it has to make up an id or a date. A bad value ends in a failure that
 * says where it sits, not in a partly filled graph. encode() goes the other way and gives up on
 * the first project with a number that is not finite. codec() ties the two to a clock, which
 * supplies the date for missing ones.
 */
#include "people/graph/GraphFile.h"

#include "core/UuidText.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/JsonWriting.h"
#include "core/json/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;
using DecodeFailure = RecoverableJSONFile::DecodeFailure;

// True only for a key that is there with a value other than null. QJsonObject::value() answers
// Undefined for a missing key, so {} and {"links":null} both give false and the caller leaves its
// list empty.
bool holds(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

// Reads one object of the file; remembers every default it had to invent.
class GraphReader {
public:
    // Keeps a reference to the flag, not a copy, so the bool has to outlive the reader. The reader
    // only ever raises the flag; the caller has to start it at false.
    GraphReader(Date now, bool &madeDefaults) : m_now(now), m_madeDefaults(madeDefaults) {}

    // Only a missing id raises the flag. A missing name becomes an empty string, a missing
    // familiarity becomes Stranger, and the optional fields stay unset; these defaults come out
    // the same at the next read, so they call for no write-back.
    Result<PersonNode, JsonDecodeError> person(const QJsonValue &value, const QString &path)
    {
        JsonObjectReader reader(value, path);
        PersonNode person;
        person.id = id(reader);
        person.contactID = reader.optionalString("contactID"_L1);
        person.name = reader.optionalString("name"_L1).value_or(QString());
        person.role = reader.optionalString("role"_L1);
        person.email = reader.optionalString("email"_L1);
        person.familiarity = enumeration(reader, "familiarity"_L1, familiarityFromRaw, Familiarity::Stranger);
        person.customFamiliarityID = reader.optionalString("customFamiliarityID"_L1);
        person.sourceOrgID = reader.optionalString("sourceOrgID"_L1);
        return reader.result(person);
    }

    Result<FamiliarityTag, JsonDecodeError> tag(const QJsonValue &value, const QString &path)
    {
        JsonObjectReader reader(value, path);
        FamiliarityTag tag;
        tag.id = id(reader);
        tag.name = reader.optionalString("name"_L1).value_or(QString());
        tag.emoji = reader.optionalString("emoji"_L1).value_or(GraphFile::labelEmoji);
        return reader.result(tag);
    }

    // Links, clusters and barriers go element by element to the private methods below, together
    // with the element's own path, so an error deep inside still names its place. Statuses and
    // positions are objects with free keys, which is why they are walked here by hand and may
    // return a failure early.
    Result<PeopleProject, JsonDecodeError> project(const QJsonValue &value, const QString &path)
    {
        JsonObjectReader reader(value, path);
        // toObject() gives an empty object for a value of another type, so the holds() checks are
        // then false and the complaint is left to the reader.
        const QJsonObject object = value.toObject();
        PeopleProject project;
        project.id = id(reader);
        project.name = reader.optionalString("name"_L1).value_or(QString());
        project.colorHex = reader.optionalString("colorHex"_L1).value_or(PeopleProject::defaultColorHex);
        if (holds(object, "members"_L1))
            project.members = reader.strings("members"_L1);
        if (holds(object, "links"_L1))
            project.links = reader.values<PersonLink>(
                "links"_L1, [this](const QJsonValue &link, const QString &at) { return this->link(link, at); });
        if (holds(object, "clusters"_L1))
            project.clusters = reader.values<Cluster>(
                "clusters"_L1, [this](const QJsonValue &group, const QString &at) { return cluster(group, at); });
        if (holds(object, "statuses"_L1)) {
            const QJsonObject statuses = reader.object("statuses"_L1);
            for (auto it = statuses.begin(); it != statuses.end(); ++it) {
                // A missing map is fine, a bad entry in it is not: null, a number or an unknown
                // word all end as nullopt and refuse the project. For the key p1 in a project at
                // path P the error is placed at P.statuses.p1.
                const std::optional<AgreeStatus> status =
                    it.value().isString() ? agreeStatusFromRaw(it.value().toString()) : std::nullopt;
                if (!status)
                    return Failure{JsonDecodeError{JsonDecodeError::Kind::DataCorrupted,
                                                   path + u".statuses."_s + it.key(), u"Not a stance."_s}};
                project.statuses.insert(it.key(), *status);
            }
        }
        if (holds(object, "positions"_L1)) {
            const QJsonObject positions = reader.object("positions"_L1);
            for (auto it = positions.begin(); it != positions.end(); ++it) {
                // A point has a reader of its own, so its error has to be looked at here, before
                // the point goes into the map. Both numbers are required, unlike the coordinates
                // of a cluster, where a missing one counts as 0.
                JsonObjectReader point(it.value(), path + u".positions."_s + it.key());
                const double x = finite(point, "x"_L1, point.number("x"_L1));
                const double y = finite(point, "y"_L1, point.number("y"_L1));
                if (point.error())
                    return Failure{*point.error()};
                project.positions.insert(it.key(), QPointF(x, y));
            }
        }
        if (holds(object, "barriers"_L1))
            project.barriers = reader.values<Barrier>(
                "barriers"_L1, [this](const QJsonValue &barrier, const QString &at) { return this->barrier(barrier, at); });
        project.layoutTree = reader.optionalBoolean("layoutTree"_L1).value_or(true);
        project.createdAt = date(reader, "createdAt"_L1);
        project.updatedAt = date(reader, "updatedAt"_L1);
        return reader.result(project);
    }

private:
    // Missing ends become empty strings and are no error. Whether a and b name members of the
    // project is not asked here; repairGraph() drops the links for which they do not.
    Result<PersonLink, JsonDecodeError> link(const QJsonValue &value, const QString &path)
    {
        JsonObjectReader reader(value, path);
        PersonLink link;
        link.id = id(reader);
        link.a = reader.optionalString("a"_L1).value_or(QString());
        link.b = reader.optionalString("b"_L1).value_or(QString());
        link.kind = enumeration(reader, "kind"_L1, linkKindFromRaw, LinkKind::Custom);
        link.label = reader.optionalString("label"_L1);
        return reader.result(link);
    }

    Result<Cluster, JsonDecodeError> cluster(const QJsonValue &value, const QString &path)
    {
        JsonObjectReader reader(value, path);
        const QJsonObject object = value.toObject();
        Cluster cluster;
        cluster.id = id(reader);
        cluster.name = reader.optionalString("name"_L1).value_or(QString());
        cluster.colorHex = reader.optionalString("colorHex"_L1).value_or(GraphFile::defaultClusterColorHex);
        // A missing coordinate counts as 0, so a cluster with only w 50 and h 20 gets the frame
        // (0, 0, 50, 20). The lambda writes errors into the cluster's reader, so result() has to
        // come after the frame is built.
        const auto coordinate = [&reader](QLatin1StringView key) {
            return finite(reader, key, reader.optionalNumber(key).value_or(0));
        };
        cluster.frame = QRectF(coordinate("x"_L1), coordinate("y"_L1), coordinate("w"_L1), coordinate("h"_L1));
        if (holds(object, "memberIDs"_L1))
            cluster.memberIDs = reader.strings("memberIDs"_L1);
        return reader.result(cluster);
    }

    Result<Barrier, JsonDecodeError> barrier(const QJsonValue &value, const QString &path)
    {
        JsonObjectReader reader(value, path);
        Barrier barrier;
        barrier.id = id(reader);
        barrier.text = reader.optionalString("text"_L1).value_or(QString());
        barrier.sourceNoteID = reader.optionalString("sourceNoteID"_L1);
        barrier.sourceNoteTitle = reader.optionalString("sourceNoteTitle"_L1);
        barrier.date = date(reader, "date"_L1);
        barrier.resolved = reader.optionalBoolean("resolved"_L1).value_or(false);
        return reader.result(barrier);
    }

    // An id that is present is taken as it stands, even an empty string or one used twice;
    // repairGraph() deals with those. Only a missing or null id is replaced, and it raises the
    // flag because the next read would make up another one.
    QString id(JsonObjectReader &reader)
    {
        if (std::optional<QString> id = reader.optionalString("id"_L1))
            return *id;
        m_madeDefaults = true;
        return newUuidText();
    }

    // Missing dates within one decode() call get the same m_now, so a project without dates has
    // equal createdAt and updatedAt. Like a made-up id, the filled-in date raises the flag.
    Date date(JsonObjectReader &reader, QLatin1StringView key)
    {
        if (const std::optional<double> seconds = reader.optionalNumber(key))
            return Date(finite(reader, key, *seconds));
        m_madeDefaults = true;
        return m_now;
    }

    // Records the error in the reader and still returns the value, so the caller must check the
    // reader before the value is used. It is static because it needs nothing but that reader,
    // which lets the lambda in cluster() call it without capturing this.
    static double finite(JsonObjectReader &reader, QLatin1StringView key, double value)
    {
        if (!std::isfinite(value))
            reader.reject(key, u"The number is not finite."_s);
        return value;
    }

    // Missing and unknown are treated differently. Without the key the fallback is the answer; an
    // unknown word rejects the key, and the fallback then only fills the return value of a read
    // that has failed. Taking the fallback quietly would overwrite the unknown word at the next
    // save.
    template <typename E, typename FromRaw>
    static E enumeration(JsonObjectReader &reader, QLatin1StringView key, FromRaw fromRaw, E fallback)
    {
        const std::optional<QString> raw = reader.optionalString(key);
        if (!raw)
            return fallback;
        const std::optional<E> value = fromRaw(*raw);
        if (!value)
            reader.reject(key, u"Unknown value \""_s + *raw + u'"');
        return value.value_or(fallback);
    }

    Date m_now;
    // Refers to Content::madeDefaults of the decode() in progress, so an id made up for a link or
    // barrier counts just like one made up for a person.
    bool &m_madeDefaults;
};

// Cannot fail, since a person holds no floating-point number; hence a plain object where
// encodeProject() returns a Result. Optional fields may be left out because person() reads a
// missing key as unset.
QJsonObject encodePerson(const PersonNode &person)
{
    QJsonObject object{{"id"_L1, person.id}, {"name"_L1, person.name}, {"familiarity"_L1, rawValue(person.familiarity)}};
    insertOptional(object, u"contactID"_s, person.contactID);
    insertOptional(object, u"role"_s, person.role);
    insertOptional(object, u"email"_s, person.email);
    insertOptional(object, u"customFamiliarityID"_s, person.customFamiliarityID);
    insertOptional(object, u"sourceOrgID"_s, person.sourceOrgID);
    return object;
}

// Qt's JSON writer puts null for NaN and infinity without reporting an error, so such numbers have
// to be caught before the document is built.
bool allFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

// Fails with one text that names the project but not the field, and drops what was built so far.
// Let through as null, a frame coordinate would read back as 0 and a date as the time of reading,
// so the loss would go unnoticed.
Result<QJsonObject, QString> encodeProject(const PeopleProject &project)
{
    const QString notFinite = u"A number of project "_s + project.id + u" is not finite."_s;
    QJsonArray links;
    for (const PersonLink &link : project.links) {
        QJsonObject object{{"id"_L1, link.id}, {"a"_L1, link.a}, {"b"_L1, link.b}, {"kind"_L1, rawValue(link.kind)}};
        insertOptional(object, u"label"_s, link.label);
        links.append(object);
    }
    QJsonArray clusters;
    for (const Cluster &cluster : project.clusters) {
        const QRectF &frame = cluster.frame;
        if (!allFinite({frame.x(), frame.y(), frame.width(), frame.height()}))
            return Failure{notFinite};
        // Width and height lose their sign here: a width of -40 is written as w 40. The values x
        // and y are written as the frame gives them.
        clusters.append(QJsonObject{{"id"_L1, cluster.id},
                                    {"name"_L1, cluster.name},
                                    {"colorHex"_L1, cluster.colorHex},
                                    {"x"_L1, frame.x()},
                                    {"y"_L1, frame.y()},
                                    {"w"_L1, std::abs(frame.width())},
                                    {"h"_L1, std::abs(frame.height())},
                                    {"memberIDs"_L1, QJsonArray::fromStringList(cluster.memberIDs)}});
    }
    QJsonObject statuses;
    for (auto it = project.statuses.cbegin(); it != project.statuses.cend(); ++it)
        statuses.insert(it.key(), rawValue(it.value()));
    QJsonObject positions;
    for (auto it = project.positions.cbegin(); it != project.positions.cend(); ++it) {
        if (!allFinite({it->x(), it->y()}))
            return Failure{notFinite};
        // Both coordinates are always written, since project() refuses a point that lacks one.
        positions.insert(it.key(), QJsonObject{{"x"_L1, it->x()}, {"y"_L1, it->y()}});
    }
    QJsonArray barriers;
    for (const Barrier &barrier : project.barriers) {
        if (!allFinite({barrier.date.secondsSinceReference()}))
            return Failure{notFinite};
        QJsonObject object{{"id"_L1, barrier.id},
                           {"text"_L1, barrier.text},
                           {"date"_L1, barrier.date.secondsSinceReference()},
                           {"resolved"_L1, barrier.resolved}};
        insertOptional(object, u"sourceNoteID"_s, barrier.sourceNoteID);
        insertOptional(object, u"sourceNoteTitle"_s, barrier.sourceNoteTitle);
        barriers.append(object);
    }
    if (!allFinite({project.createdAt.secondsSinceReference(), project.updatedAt.secondsSinceReference()}))
        return Failure{notFinite};
    // Ids and dates are written without condition, so the next decode() has none to make up for
    // this project. Empty lists and maps are written too.
    return QJsonObject{{"id"_L1, project.id},
                       {"name"_L1, project.name},
                       {"colorHex"_L1, project.colorHex},
                       {"members"_L1, QJsonArray::fromStringList(project.members)},
                       {"links"_L1, links},
                       {"clusters"_L1, clusters},
                       {"statuses"_L1, statuses},
                       {"positions"_L1, positions},
                       {"barriers"_L1, barriers},
                       {"layoutTree"_L1, project.layoutTree},
                       {"createdAt"_L1, project.createdAt.secondsSinceReference()},
                       {"updatedAt"_L1, project.updatedAt.secondsSinceReference()}};
}

} // namespace

// There are two kinds of failure: damaged, for bytes that do not parse or hold a bad value, and
// IncompatibleFormat, for a version other than the current one. A caller can thus tell a broken
// file from one in another format.
Result<GraphFile::Content, DecodeFailure> GraphFile::decode(const QByteArray &bytes, Date now)
{
    const Result<QJsonValue, JsonDecodeError> parsed = parseStrictJson(bytes);
    if (!parsed)
        return Failure{DecodeFailure::damaged(parsed.error().description())};
    JsonObjectReader reader(parsed.value());
    const auto damaged = [](const JsonDecodeError &error) -> Failure<DecodeFailure> {
        return Failure{DecodeFailure::damaged(error.description() + u" ("_s + error.codingPath + u')')};
    };

    // A file without a version counts as current. The error check has to come before the
    // comparison, because value_or() would give a version that could not be read the look of the
    // current one.
    const qint64 version = reader.optionalInteger("version"_L1).value_or(GraphData::currentVersion);
    if (reader.error())
        return damaged(*reader.error());
    // The version is settled before any list is read. A file of version 2 is therefore reported as
    // incompatible even if its lists hold values that this reader would call damaged.
    if (version != GraphData::currentVersion)
        return Failure{DecodeFailure(RecoverableJSONFile::IncompatibleFormat{
            u"unsupported contact-graph format version "_s + QString::number(version)})};

    Content content;
    // Has to be declared after content, whose flag it refers to; the flag then leaves with the
    // returned Content.
    GraphReader graphReader(now, content.madeDefaults);
    const QJsonObject object = parsed.value().toObject();
    if (holds(object, "people"_L1))
        content.graph.people = reader.values<PersonNode>(
            "people"_L1, [&graphReader](const QJsonValue &value, const QString &path) { return graphReader.person(value, path); });
    if (holds(object, "projects"_L1))
        content.graph.projects = reader.values<PeopleProject>(
            "projects"_L1,
            [&graphReader](const QJsonValue &value, const QString &path) { return graphReader.project(value, path); });
    if (holds(object, "familiarityTags"_L1))
        content.graph.familiarityTags = reader.values<FamiliarityTag>(
            "familiarityTags"_L1,
            [&graphReader](const QJsonValue &value, const QString &path) { return graphReader.tag(value, path); });
    // The three lists were read through the same reader, so one check serves them together. It
    // must stand before the return, as content may be only partly filled by then.
    if (reader.error())
        return damaged(*reader.error());
    return content;
}

// Writes the graph as it stands, without the checks of repairGraph(). One project that cannot be
// encoded fails the whole call, so bytes with a project left out are never returned.
Result<QByteArray, QString> GraphFile::encode(const GraphData &graph)
{
    QJsonArray people;
    for (const PersonNode &person : graph.people)
        people.append(encodePerson(person));
    QJsonArray projects;
    for (const PeopleProject &project : graph.projects) {
        Result<QJsonObject, QString> encoded = encodeProject(project);
        if (!encoded)
            return Failure{encoded.error()};
        projects.append(encoded.value());
    }
    QJsonArray tags;
    for (const FamiliarityTag &tag : graph.familiarityTags)
        tags.append(QJsonObject{{"id"_L1, tag.id}, {"name"_L1, tag.name}, {"emoji"_L1, tag.emoji}});
    const QJsonObject object{{"version"_L1, GraphData::currentVersion},
                             {"people"_L1, people},
                             {"projects"_L1, projects},
                             {"familiarityTags"_L1, tags}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

RecoverableJSONFile::Codec<GraphFile::Content> GraphFile::codec(const Clock &clock)
{
    // The decoder holds a reference to the clock, so the clock has to outlive the codec, and it
    // asks for the time at each decode rather than once. The encoder ignores madeDefaults: once
    // written, made-up ids and dates are ordinary values.
    return {[&clock](const QByteArray &bytes) { return decode(bytes, clock.now()); },
            [](const Content &content) { return encode(content.graph); }};
}

} // namespace talvor
