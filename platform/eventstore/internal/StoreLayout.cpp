#include "platform/eventstore/internal/StoreLayout.h"

#include "core/BoundedFileRead.h"
#include "core/LocalizedText.h"
#include "core/DurableFile.h"
#include "platform/eventstore/internal/ParseCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace talvor {
namespace {

const QString sourceFile = QStringLiteral("source.json");
const QString calendarFile = QStringLiteral("calendar.json");
const QString nameFile = QStringLiteral("displayname");
const QString colorFile = QStringLiteral("color");
const QString orderFile = QStringLiteral("order");
const QString defaultsFile = QStringLiteral("store.json");

struct SourceTypeName {
    SourceType type;
    const char *name;
};
constexpr SourceTypeName sourceTypeNames[] = {
    {SourceType::Local, "local"},           {SourceType::Exchange, "exchange"}, {SourceType::CalDAV, "caldav"},
    {SourceType::Other, "other"},           {SourceType::Subscribed, "subscribed"}, {SourceType::Birthdays, "birthdays"},
};

QString typeName(SourceType type)
{
    for (const SourceTypeName &entry : sourceTypeNames) {
        if (entry.type == type)
            return QString::fromLatin1(entry.name);
    }
    return QStringLiteral("other");
}

SourceType typeOf(const QString &name)
{
    for (const SourceTypeName &entry : sourceTypeNames) {
        if (name == QLatin1String(entry.name))
            return entry.type;
    }
    return SourceType::Other;
}

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// An identifier that stays the same for the same folder, for folders we may not write to.
QString derivedIdentifier(const QString &relativePath)
{
    const QByteArray digest = QCryptographicHash::hash(relativePath.toUtf8(), QCryptographicHash::Sha256);
    return QUuid::fromRfc4122(digest.left(16)).toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject readJson(const QString &path)
{
    auto bytes = readWholeFile(path);
    if (!bytes)
        return {};
    return QJsonDocument::fromJson(*bytes).object();
}

Result<void, StoreError> writeJson(const QString &path, const QJsonObject &object)
{
    if (auto written = writeFileDurably(path, QJsonDocument(object).toJson()); !written)
        return Failure{StoreError{StoreError::Code::FileNotWritable, path, written.error().description}};
    return {};
}

Result<void, StoreError> writeText(const QString &path, const QString &text)
{
    if (auto written = writeFileDurably(path, text.toUtf8() + '\n'); !written)
        return Failure{StoreError{StoreError::Code::FileNotWritable, path, written.error().description}};
    return {};
}

QString readText(const QString &path)
{
    auto bytes = readWholeFile(path);
    return bytes ? QString::fromUtf8(*bytes).trimmed() : QString();
}

QColor readColor(const QString &path)
{
    const QString text = readText(path);
    // vdir colours are "#RRGGBB" or "#RRGGBBAA"; Qt reads eight digits as "#AARRGGBB".
    if (text.size() == 9 && text.startsWith(QLatin1Char('#')))
        return QColor(text.left(7));
    return QColor(text);
}

QStringList subfolders(const QString &path)
{
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString &name) { return name.startsWith(QLatin1Char('.')); }),
                names.end());
    return names;
}

bool isWritable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// Whether a collection without metadata holds tasks rather than events, judged by its first files.
bool holdsTasks(const QString &path)
{
    const QStringList files = QDir(path).entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
    bool tasks = false;
    for (qsizetype i = 0; i < files.size() && i < 20; ++i) {
        auto bytes = readFileOfAtMost(path + QLatin1Char('/') + files.at(i), ParseCache::maximumFileSize, LinkPolicy::Follow);
        if (!bytes)
            continue;
        if (bytes->contains("BEGIN:VEVENT"))
            return false;
        tasks = tasks || bytes->contains("BEGIN:VTODO");
    }
    return tasks;
}

QJsonObject calendarJson(const StoreCalendar &calendar, bool readOnly)
{
    QJsonArray types;
    if (calendar.allows(EntityType::Event))
        types.append(QStringLiteral("event"));
    if (calendar.allows(EntityType::Reminder))
        types.append(QStringLiteral("reminder"));
    return QJsonObject{{QStringLiteral("identifier"), calendar.identifier},
                       {QStringLiteral("entityTypes"), types},
                       {QStringLiteral("readOnly"), readOnly}};
}

} // namespace

QString StoreLayout::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/calendars");
}

QString StoreLayout::colorText(const QColor &color)
{
    return color.isValid() ? color.name(QColor::HexRgb).toUpper() : QString();
}

Result<void, StoreError> StoreLayout::ensureCreated() const
{
    if (!subfolders(m_root).isEmpty())
        return {};
    if (auto made = makePrivateFolder(m_root); !made)
        return Failure{StoreError{StoreError::Code::FileNotWritable, m_root, made.error().description}};
    SourceFolder local{StoreSource{newIdentifier(), localized(QStringLiteral("На этом компьютере"), QStringLiteral("On This Computer")),
                                   SourceType::Local, {}},
                       m_root + QStringLiteral("/local")};
    if (auto made = makePrivateFolder(local.path); !made)
        return Failure{StoreError{StoreError::Code::FileNotWritable, local.path, made.error().description}};
    if (auto written = writeJson(local.path + QLatin1Char('/') + sourceFile,
                                 QJsonObject{{QStringLiteral("identifier"), local.source.identifier},
                                             {QStringLiteral("title"), local.source.title},
                                             {QStringLiteral("type"), typeName(SourceType::Local)},
                                             {QStringLiteral("addresses"), QJsonArray()}});
        !written)
        return written;

    StoreCalendar calendar = StoreCalendar::create(EntityType::Event, local.source);
    calendar.title = localized(QStringLiteral("Календарь"), QStringLiteral("Calendar"));
    calendar.color = QColor(QStringLiteral("#3478F6"));
    StoreCalendar list = StoreCalendar::create(EntityType::Reminder, local.source);
    list.title = localized(QStringLiteral("Напоминания"), QStringLiteral("Reminders"));
    list.color = QColor(QStringLiteral("#FF9500"));
    list.order = 1;
    auto events = createCollection(calendar, local);
    if (!events)
        return Failure{events.error()};
    auto reminders = createCollection(list, local);
    if (!reminders)
        return Failure{reminders.error()};
    return writeDefaults(StoreDefaults{events->calendar.identifier, reminders->calendar.identifier});
}

SourceFolder StoreLayout::readSource(const QString &path) const
{
    const QString file = path + QLatin1Char('/') + sourceFile;
    QJsonObject json = readJson(file);
    SourceFolder folder;
    folder.path = path;
    folder.source.identifier = json.value(QStringLiteral("identifier")).toString();
    folder.source.title = json.value(QStringLiteral("title")).toString(QDir(path).dirName());
    folder.source.type = typeOf(json.value(QStringLiteral("type")).toString());
    for (const QJsonValue &address : json.value(QStringLiteral("addresses")).toArray())
        folder.source.ownAddresses.append(address.toString());
    if (folder.source.identifier.isEmpty()) {
        folder.source.identifier = newIdentifier();
        json.insert(QStringLiteral("identifier"), folder.source.identifier);
        json.insert(QStringLiteral("title"), folder.source.title);
        json.insert(QStringLiteral("type"), typeName(folder.source.type));
        if (!writeJson(file, json))
            folder.source.identifier = derivedIdentifier(QDir(m_root).relativeFilePath(path));
    }
    return folder;
}

CollectionFolder StoreLayout::readCollection(const QString &path, const StoreSource &source) const
{
    const QString file = path + QLatin1Char('/') + calendarFile;
    const QJsonObject json = readJson(file);
    CollectionFolder folder;
    folder.path = path;
    StoreCalendar &calendar = folder.calendar;
    calendar.source = source;
    calendar.identifier = json.value(QStringLiteral("identifier")).toString();
    for (const QJsonValue &type : json.value(QStringLiteral("entityTypes")).toArray()) {
        if (type.toString() == QLatin1String("event"))
            calendar.allowedEntityTypes |= EntityTypeBit::Event;
        else if (type.toString() == QLatin1String("reminder"))
            calendar.allowedEntityTypes |= EntityTypeBit::Reminder;
    }
    const bool readOnly = json.value(QStringLiteral("readOnly")).toBool(false);
    if (calendar.identifier.isEmpty()) {
        calendar.identifier = newIdentifier();
        calendar.allowedEntityTypes = holdsTasks(path) ? EntityTypeBit::Reminder : EntityTypeBit::Event;
        if (!writeJson(file, calendarJson(calendar, readOnly)))
            calendar.identifier = derivedIdentifier(QDir(m_root).relativeFilePath(path));
    }
    if (!calendar.allowedEntityTypes)
        calendar.allowedEntityTypes = EntityTypeBit::Event;
    calendar.title = readText(path + QLatin1Char('/') + nameFile);
    if (calendar.title.isEmpty())
        calendar.title = QDir(path).dirName();
    calendar.color = readColor(path + QLatin1Char('/') + colorFile);
    bool ordered = false;
    calendar.order = readText(path + QLatin1Char('/') + orderFile).toInt(&ordered);
    if (!ordered)
        calendar.order = std::numeric_limits<int>::max();
    calendar.allowsContentModifications = !readOnly && !calendar.isSubscribed() && isWritable(path);
    return folder;
}

void StoreLayout::scan(std::vector<SourceFolder> &sources, std::vector<CollectionFolder> &collections) const
{
    sources.clear();
    collections.clear();
    for (const QString &account : subfolders(m_root)) {
        const SourceFolder source = readSource(m_root + QLatin1Char('/') + account);
        sources.push_back(source);
        for (const QString &collection : subfolders(source.path))
            collections.push_back(readCollection(source.path + QLatin1Char('/') + collection, source.source));
    }
    std::stable_sort(collections.begin(), collections.end(), [](const CollectionFolder &a, const CollectionFolder &b) {
        if (a.calendar.order != b.calendar.order)
            return a.calendar.order < b.calendar.order;
        const int byTitle = a.calendar.title.compare(b.calendar.title, Qt::CaseInsensitive);
        if (byTitle != 0)
            return byTitle < 0;
        return a.calendar.identifier < b.calendar.identifier;
    });
}

StoreDefaults StoreLayout::defaults() const
{
    const QJsonObject json = readJson(m_root + QLatin1Char('/') + defaultsFile);
    return StoreDefaults{json.value(QStringLiteral("defaultEventCalendar")).toString(),
                         json.value(QStringLiteral("defaultReminderList")).toString()};
}

Result<void, StoreError> StoreLayout::writeDefaults(const StoreDefaults &defaults) const
{
    return writeJson(m_root + QLatin1Char('/') + defaultsFile,
                     QJsonObject{{QStringLiteral("defaultEventCalendar"), defaults.eventCalendar},
                                 {QStringLiteral("defaultReminderList"), defaults.reminderList}});
}

Result<CollectionFolder, StoreError> StoreLayout::createCollection(StoreCalendar calendar, const SourceFolder &source) const
{
    calendar.identifier = newIdentifier();
    calendar.source = source.source;
    CollectionFolder folder{calendar, source.path + QLatin1Char('/') + calendar.identifier.toLower()};
    if (auto made = makePrivateFolder(folder.path); !made)
        return Failure{StoreError{StoreError::Code::FileNotWritable, folder.path, made.error().description}};
    if (auto written = writeJson(folder.path + QLatin1Char('/') + calendarFile, calendarJson(calendar, false)); !written)
        return Failure{written.error()};
    if (auto written = writeMetadata(folder, calendar); !written)
        return Failure{written.error()};
    folder.calendar.allowsContentModifications = !calendar.isSubscribed();
    return folder;
}

Result<void, StoreError> StoreLayout::writeMetadata(const CollectionFolder &folder, const StoreCalendar &calendar) const
{
    if (auto written = writeText(folder.path + QLatin1Char('/') + nameFile, calendar.title); !written)
        return written;
    if (calendar.color.isValid()) {
        if (auto written = writeText(folder.path + QLatin1Char('/') + colorFile, colorText(calendar.color)); !written)
            return written;
    }
    if (calendar.order != std::numeric_limits<int>::max()) {
        if (auto written = writeText(folder.path + QLatin1Char('/') + orderFile, QString::number(calendar.order)); !written)
            return written;
    }
    return {};
}

Result<void, StoreError> StoreLayout::removeCollection(const CollectionFolder &folder) const
{
    const QString removed = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/removed-calendars");
    if (auto made = makePrivateFolder(removed); !made)
        return Failure{StoreError{StoreError::Code::FileNotWritable, removed, made.error().description}};
    const QString target = QStringLiteral("%1/%2-%3").arg(removed, folder.calendar.identifier,
                                                          QString::number(QDateTime::currentMSecsSinceEpoch()));
    if (::rename(QFile::encodeName(folder.path).constData(), QFile::encodeName(target).constData()) != 0)
        return Failure{StoreError{StoreError::Code::FileNotWritable, folder.path, QString::fromLocal8Bit(std::strerror(errno))}};
    return {};
}

} // namespace talvor
