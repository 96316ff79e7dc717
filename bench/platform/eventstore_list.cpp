// A whole-process run of the calendar store, for side-by-side figures with other programs:
//   talvor_eventstore_list generate <root> <events>   writes a tree of <events> events, 200 of them series
//   talvor_eventstore_list list <root> <from> <to>    opens the store on <root> and lists [from, to),
//                                                     read ahead first as the program's start does; as
//                                                     a reader that exits, it checks the files first
//   talvor_eventstore_list unchecked <root> <from> <to>  the same without that check (stale after
//                                                     a file was rewritten in place)
//   talvor_eventstore_list check <root> <from> <to>   the same, then checks the files the listing did
//                                                     not read, as the program does after its first paint
//   talvor_eventstore_list touch <root> <index>       rewrites one event of a generated tree
// Dates are yyyy-MM-dd in Europe/Berlin. The listing prints one line per occurrence. The calendar
// access granted to the listing is kept in <root>-access.json.
#include "platform/eventstore/EventStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimeZone>

#include <cstdio>

using namespace talvor;

namespace {

const QTimeZone &berlin()
{
    static const QTimeZone zone("Europe/Berlin");
    return zone;
}

QByteArray eventFile(int index, int events, QRandomGenerator &random, const QByteArray &summary)
{
    const int seriesEvery = std::max(1, events / 200);
    QByteArray body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VEVENT\r\nUID:bench-" + QByteArray::number(index)
        + "@example.com\r\nDTSTAMP:20230101T000000Z\r\n";
    // Five years of single events at random hours; every so often a daily or weekly series.
    const QDateTime start(QDate(2023, 1, 1).addDays(random.bounded(5 * 365)), QTime(7 + random.bounded(12), 0), berlin());
    body += "DTSTART;TZID=Europe/Berlin:" + start.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1() + "\r\n";
    body += "DTEND;TZID=Europe/Berlin:" + start.addSecs(3600).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1() + "\r\n";
    if (index % seriesEvery == 0)
        body += (index / seriesEvery) % 2 ? "RRULE:FREQ=DAILY\r\n" : "RRULE:FREQ=WEEKLY;BYDAY=MO,TH\r\n";
    body += "SUMMARY:" + summary + "\r\nLOCATION:Room " + QByteArray::number(index % 40) + "\r\n";
    body += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    return body;
}

// The one collection of a generated tree.
QString collectionOf(const QString &root)
{
    return root + QStringLiteral("/local/events");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int generate(const QString &root, int events)
{
    const QString collection = collectionOf(root);
    if (!QDir().mkpath(collection))
        return 1;
    writeFile(collection + QStringLiteral("/displayname"), "Bench\n");
    QRandomGenerator random(42);
    for (int i = 0; i < events; ++i) {
        if (!writeFile(collection + QStringLiteral("/bench-%1.ics").arg(i), eventFile(i, events, random, "Event " + QByteArray::number(i))))
            return 1;
    }
    return 0;
}

int touch(const QString &root, int index)
{
    const QString path = collectionOf(root) + QStringLiteral("/bench-%1.ics").arg(index);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QByteArray bytes = file.readAll();
    file.close();
    bytes.replace("SUMMARY:", "SUMMARY:Changed ");
    const QString temporary = path + QStringLiteral(".tmp");
    return writeFile(temporary, bytes) && std::rename(QFile::encodeName(temporary), QFile::encodeName(path)) == 0 ? 0 : 1;
}

int list(const QString &root, const QString &from, const QString &to, bool check, bool checkBeforeAnswering)
{
    // Kept beside the tree and written once, as the program finds its own at a start.
    auto access = std::make_shared<StoreAccess>(root + QStringLiteral("-access.json"), nullptr);
    if (!access->hasFullAccess(EntityType::Event))
        std::ignore = access->setStatus(EntityType::Event, AuthorizationStatus::FullAccess);
    EventStore::Options options;
    options.root = root;
    options.access = access;
    options.checkBeforeAnswering = checkBeforeAnswering;
    EventStore store(options);
    const auto day = [](const QString &text) {
        return Date::fromDateTime(QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0), berlin()));
    };
    QTextStream out(stdout);
    // Occurrences share their starts (the hours of a day, a series' times): each is written
    // out once.
    QHash<qint64, QString> starts;
    // As the program starts: the range is read ahead, and its first read takes that.
    store.readAhead(day(from), day(to));
    for (const EventPtr &event : store.events(day(from), day(to))) {
        const qint64 seconds = qint64(event->startDate()->unixSeconds());
        auto start = starts.constFind(seconds);
        if (start == starts.constEnd())
            start = starts.insert(seconds, QDateTime::fromSecsSinceEpoch(seconds, berlin()).toString(Qt::ISODate));
        out << *start << ' ' << event->title() << '\n';
    }
    out.flush();
    if (check)
        store.checkFiles();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Talvor"));
    const QStringList arguments = application.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("generate"))
        return generate(arguments.at(2), arguments.at(3).toInt());
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("touch"))
        return touch(arguments.at(2), arguments.at(3).toInt());
    const QString mode = arguments.value(1);
    if (arguments.size() == 5 && (mode == QLatin1String("list") || mode == QLatin1String("check") || mode == QLatin1String("unchecked")))
        return list(arguments.at(2), arguments.at(3), arguments.at(4), mode == QLatin1String("check"), mode == QLatin1String("list"));
    std::fprintf(stderr, "usage: %s generate <root> <events> | list|unchecked|check <root> <from> <to> | touch <root> <index>\n", argv[0]);
    return 2;
}
