/*
 * Reads holiday lists from disk on a worker queue and keeps the decoded ones in memory. A request
 * for several countries and years becomes one queued read per pair, and the results are joined
 * into one set. Whatever goes wrong with a list ends as an empty set, so callers cannot tell a
 * failure from a year without holidays.
 */
#include "store/gateway/HolidayService.h"

#include "core/BoundedFileRead.h"
#include "core/DurableFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// One element that is not a text refuses the whole list. The form of the day texts is not checked,
// and repeated days fall together.
std::optional<QSet<QString>> decodeDays(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray())
        return std::nullopt;
    QSet<QString> days;
    for (const QJsonValue &day : document.array()) {
        if (!day.isString())
            return std::nullopt;
        days.insert(day.toString());
    }
    return days;
}

} // namespace

HolidayService::HolidayService() = default;

// Members are destroyed in reverse order, so the worker goes before the memory its reads use.
HolidayService::~HolidayService() = default;

HolidayService &HolidayService::shared()
{
    static HolidayService service;
    return service;
}

QCoro::Task<QSet<QString>> HolidayService::holidays(QStringList countryCodes, QList<int> years)
{
    QSet<QString> days;
    // The lists are taken by value and live in the coroutine's frame, so they outlast the caller's
    // own while reads are awaited. Each read is awaited before the next is queued.
    for (const QString &code : std::as_const(countryCodes)) {
        if (code.isEmpty())
            continue;
        for (const int year : std::as_const(years)) {
            QCoro::Task<QSet<QString>> reading = cachedHolidays(code, year);
            days.unite(co_await reading);
        }
    }
    co_return days;
}

QCoro::Task<QSet<QString>> HolidayService::cachedHolidays(QString countryCode, int year)
{
    // The code and year are copied into the job, which runs on another thread; `m_memory` is
    // reached only from there and needs no lock.
    QCoro::Task<QSet<QString>> reading = m_worker.run([this, countryCode, year] { return read(countryCode, year); });
    co_return co_await reading;
}

std::optional<QString> HolidayService::cacheDirectory() const
{
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dataFolder.isEmpty())
        return std::nullopt;
    const QString folder = dataFolder + u"/holidays"_s;
    // A folder that cannot be made shows as a cache miss when it is read.
    std::ignore = makeFolder(folder);
    return folder;
}

bool HolidayService::isCountryCode(const QString &code)
{
    return (code.size() == 2 || code.size() == 3) && std::all_of(code.begin(), code.end(), [](QChar c) {
               return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
           });
}

QSet<QString> HolidayService::read(const QString &countryCode, int year)
{
    // Must come before the key is built, because the code becomes part of a file name.
    if (!isCountryCode(countryCode))
        return {};
    // "DE" and 2025 give "DE-2025", read from "DE-2025.json". The case is kept, so "de" is
    // remembered apart.
    const QString key = countryCode + u'-' + QString::number(year);
    if (const auto remembered = m_memory.constFind(key); remembered != m_memory.constEnd())
        return *remembered;
    const std::optional<QString> folder = cacheDirectory();
    if (!folder)
        return {};
    const auto bytes = readFileOfAtMost(*folder + u'/' + key + u".json"_s, maximumListBytes, LinkPolicy::Follow);
    if (!bytes)
        return {};
    const std::optional<QSet<QString>> days = decodeDays(*bytes);
    if (!days)
        return {};
    // Only a decoded list gets here. An empty array is a valid list and is remembered like any
    // other.
    m_memory.insert(key, *days);
    return *days;
}

} // namespace talvor
