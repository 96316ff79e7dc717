/*
 * Remembers, by id and content digest, the commands that are done but whose file is still there.
 * The marks are loaded once, in the constructor; after that, lookups use the hash in memory, and
 * each actual change writes the whole set again. If loading meets a file it cannot accept, writing
 * is switched off for the object's lifetime, so this class does not overwrite that file and later
 * marks live in memory only.
 */
#include "store/widgetcontract/WidgetPendingDeletions.h"

#include "core/BoundedFileRead.h"
#include "core/CanonicalJson.h"
#include "core/DurableFile.h"
#include "core/Sha256.h"
#include "core/UuidText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

constexpr int formatVersion = 1;
constexpr QLatin1StringView versionKey = "version"_L1;
constexpr QLatin1StringView commandsKey = "commands"_L1;

} // namespace

WidgetPendingDeletions::WidgetPendingDeletions(QString filePath) : m_filePath(std::move(filePath))
{
    load();
}

QString WidgetPendingDeletions::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/widget-pending-deletions.json"_s;
}

QString WidgetPendingDeletions::digest(const WidgetCompletion &command)
{
    // The hash covers the whole encoded command, failed flag included, so the same command
    // rewritten as failed has another digest and no longer matches its mark.
    return sha256Hex(command.encode());
}

bool WidgetPendingDeletions::contains(const WidgetCompletion &command) const
{
    const auto found = m_digests.constFind(command.id);
    return found != m_digests.constEnd() && *found == digest(command);
}

void WidgetPendingDeletions::add(const WidgetCompletion &command)
{
    m_digests.insert(command.id, digest(command));
    save();
}

void WidgetPendingDeletions::remove(const QUuid &id)
{
    // Removing an unknown id changes nothing and so causes no write.
    if (m_digests.remove(id))
        save();
}

void WidgetPendingDeletions::retainOnly(const std::function<bool(const QUuid &)> &stays)
{
    if (m_digests.removeIf([&](const auto &entry) { return !stays(entry.key()); }) > 0)
        save();
}

void WidgetPendingDeletions::load()
{
    const auto bytes = readFileOfAtMost(m_filePath, maximumFileBytes, LinkPolicy::Follow);
    if (!bytes) {
        // Having no file yet is the normal first start: the set is empty, writing stays allowed
        // and the first change creates the file.
        if (bytes.error().code != ENOENT) {
            m_problem = bytes.error().description;
            m_mayWrite = false;
        }
        return;
    }
    const auto refuse = [this](const QString &why) {
        m_problem = u"%1 is left as it is: %2"_s.arg(m_filePath, why);
        m_mayWrite = false;
        // Entries read before a damaged one are dropped too, so a refused file contributes no
        // marks at all.
        m_digests.clear();
    };
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    const QJsonObject root = document.object();
    if (!document.isObject() || !root.value(versionKey).isDouble() || !root.value(commandsKey).isObject())
        return refuse(u"not a list of pending deletions"_s);
    if (root.value(versionKey) != QJsonValue(formatVersion))
        return refuse(u"version %1 is not supported"_s.arg(root.value(versionKey).toDouble()));
    const QJsonObject commands = root.value(commandsKey).toObject();
    for (auto entry = commands.begin(); entry != commands.end(); ++entry) {
        const std::optional<QUuid> id = parseUuidText(entry.key());
        const QString text = entry.value().toString();
        if (!id || !isSha256Hex(text))
            return refuse(u"the entry \"%1\" is damaged"_s.arg(entry.key()));
        m_digests.insert(*id, text);
    }
}

void WidgetPendingDeletions::save()
{
    if (!m_mayWrite)
        return;
    QJsonObject commands;
    for (auto entry = m_digests.cbegin(); entry != m_digests.cend(); ++entry)
        commands.insert(uuidText(entry.key()), entry.value());
    const QJsonObject root{{versionKey, formatVersion}, {commandsKey, commands}};
    // A failed write leaves the hash as it is. Since each save writes the full set, the next one
    // that succeeds makes up for it and clears the problem.
    if (const auto written = writeFileDurably(m_filePath, canonicalJson(root)); !written)
        m_problem = written.error().description;
    else
        m_problem.reset();
}

} // namespace talvor
