#pragma once

#include "core/async/SerialQueue.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvor {

// Which days are public holidays in the chosen countries: read-only lists, one JSON array of
// "yyyy-MM-dd" day texts per country and year, in "<application data>/holidays/<code>-<year>.json".
// Nothing in the program writes them. A list read once is kept for the life of the service; a
// missing or damaged one is tried again at every call. A serial store: its reads run one at a
// time on a worker thread of their own, and callers await them.
class HolidayService {
public:
    // A longer list is passed over as missing.
    static constexpr qint64 maximumListBytes = 1024 * 1024;

    HolidayService();
    virtual ~HolidayService();
    HolidayService(const HolidayService &) = delete;
    HolidayService &operator=(const HolidayService &) = delete;

    // The one service of the program.
    static HolidayService &shared();

    // The union of the days of every non-empty code, in order, for every year.
    virtual QCoro::Task<QSet<QString>> holidays(QStringList countryCodes, QList<int> years);
    // The days of one country and year; empty when the code is no country code, or the list is
    // missing, larger than maximumListBytes, not a regular file or not an array of texts.
    virtual QCoro::Task<QSet<QString>> cachedHolidays(QString countryCode, int year);
    // The holidays folder, created when missing (a failure to create it is ignored); none
    // without an application data folder. Called on the service's worker thread.
    virtual std::optional<QString> cacheDirectory() const;

    // Two or three ASCII letters ("DE", "deu"): nothing else names a file, so no preference
    // value can reach outside the holidays folder.
    static bool isCountryCode(const QString &code);

private:
    QSet<QString> read(const QString &countryCode, int year);

    // Touched only on the worker thread.
    QHash<QString, QSet<QString>> m_memory;
    SerialQueue m_worker;
};

} // namespace talvor
