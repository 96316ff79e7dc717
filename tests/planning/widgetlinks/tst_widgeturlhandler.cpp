/*
 * Opens widget links through the real URL handler and compares the exact sequence of calls it
 * makes on the application. Links wires the handler to a fixture store, its settings and a
 * recording target. Its open() fills in the item identifiers, waits for the handler to finish and
 * hands back the recorded calls. The expected lists therefore check order as well as content, such
 * as activation coming last. Store access is checked too, since some links must be handled without
 * asking for it.
 */
#include "core/async/BlockingWait.h"
#include "localization/Localization.h"
#include "planning/item/PlannedItem.h"
#include "planning/widgetlinks/WidgetLinkTarget.h"
#include "planning/widgetlinks/WidgetURLHandler.h"
#include "platform/defaults/UserDefaults.h"
#include "preferences/AppSettings.h"
#include "store/gateway/StoreGateway.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

// 12:00 UTC on 1 March 2025, where the gateway fixture's clock stands.
const Date now = Date::fromDateTime(QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC));

// Used both by the recording target and by the expected lists, so the two texts match exactly when
// the days agree to the millisecond.
QString dayCall(Date day)
{
    return u"day "_s + QString::number(day.secondsSinceReference(), 'f', 3);
}

// Writes down what a link asks of the application. Showing a day waits for the event loop,
// as the calendar's reload does.
class RecordingTarget : public WidgetLinkTarget {
public:
    void showCalendarWorkspace() override { calls.append(u"calendar workspace"_s); }
    // The day is taken by value because the coroutine suspends and must not depend on an argument
    // of the caller.
    QCoro::Task<> showDay(Date day) override
    {
        calls.append(dayCall(day));
        QTimer reload;
        reload.setSingleShot(true);
        // The timer has to be running before it is awaited: awaiting an inactive QTimer does not
        // suspend, and the reload would then seem to finish at once.
        reload.start(0);
        co_await reload;
        // Written only after the event loop has resumed the coroutine. A handler that did not wait
        // for showDay would get "activate" in before this entry.
        calls.append(u"reloaded"_s);
    }
    void openEditor(const PlannedItem &item) override
    {
        calls.append(u"editor"_s);
        // A copy, so that the test can examine the item after the handler has finished. open()
        // does not reset it.
        edited = item;
    }
    void showErrorToast(const QString &message) override { calls.append(u"toast "_s + message); }
    void openQuickTaskWindow() override { calls.append(u"quick task"_s); }
    void activate() override { calls.append(u"activate"_s); }

    QStringList calls;
    std::optional<PlannedItem> edited;
};

// The members are built in the order they are declared, and that order matters: the gateway needs
// the diagnostics and the tree, the settings need the defaults, and the handler refers to nearly
// all of them. Moving the handler up would give it references to objects that do not exist yet.
struct Links {
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    // Access is read by the handler itself.
    StoreGateway storeGateway{diagnostics, tree.options()};
    // The counter gives each instance its own file, defaults-1.json, defaults-2.json and so on, so
    // settings stored by one test are not read by the next.
    UserDefaults defaults{QDir(temporaryHome()).filePath(u"defaults-%1.json"_s.arg(++s_count))};
    AppSettings settings{defaults, diagnostics};
    RecordingTarget target;
    // The duration is passed as a function, so it can be read when a link is opened. That matters
    // here, since the constructor sets the 45 minutes after the handler has been built. The
    // function holds `this`, so a Links object must stay where it was created.
    WidgetURLHandler handler{storeGateway, [this] { return settings.reminderDurationMinutes(); }, target,
                             WidgetLink::urlScheme(), tree.clock()};
    // The store's identifiers of the items the links name.
    QHash<QString, QString> identifiers;

    Links()
    {
        settings.setReminderDurationMinutes(45);
        tree.put(tree.calendar(), u"dentist.ics"_s, GatewayFixture::singleEvent(u"dentist@example.com"_s));
        // 13:00 in Berlin on 4 March is the start that the data rows expect for this reminder.
        putReminder(u"due"_s, u"DUE;TZID=Europe/Berlin:20250304T130000\n"_s);
        putReminder(u"undated"_s, QString());
        // The event's identifier is read back from the store, by searching the day on which the
        // event takes place. The reminders' identifiers are put together by hand in putReminder.
        identifiers.insert(u"{event}"_s, tree.store().events(berlin(2025, 3, 5), berlin(2025, 3, 6)).value(0)->eventIdentifier());
    }

    // Stores a task and registers its identifier under the name in braces: "due" becomes "{due}",
    // standing for the list's identifier followed by "/due.ics". `fields` is inserted directly
    // before END:VTODO, so it must be empty or end with a line break.
    void putReminder(const QString &name, const QString &fields)
    {
        const StoreCalendar list = tree.calendar(EntityType::Reminder);
        tree.put(list, name + u".ics"_s,
                 GatewayFixture::calendarFile({u"BEGIN:VTODO\nUID:%1@example.com\nDTSTAMP:20250301T120000Z\n"
                                               "SUMMARY:Task\n%2END:VTODO"_s.arg(name, fields)}));
        identifiers.insert(u"{%1}"_s.arg(name), list.identifier + u'/' + name + u".ics"_s);
    }

    // `text` with each "{name}" replaced by the percent-encoded identifier it stands for.
    QString resolved(QString text) const
    {
        // Encoding turns "/" into %2F and would do the same for "&" or "=", so an identifier
        // cannot break up the query. Braces are encoded as well, so an inserted value never looks
        // like another placeholder.
        for (auto entry = identifiers.cbegin(); entry != identifiers.cend(); ++entry)
            text.replace(entry.key(), QString::fromLatin1(QUrl::toPercentEncoding(entry.value())));
        return text;
    }

    QStringList open(const QString &url)
    {
        waitForTask(handler.handleWidgetURL(QUrl(resolved(url))));
        // Hands over the calls and leaves the list empty, so a second link opened on the same
        // object reports only its own calls.
        return std::exchange(target.calls, {});
    }

    static inline int s_count = 0;
};

const QString unavailable = u"toast The item is unavailable. Refresh the list."_s;

} // namespace

class WidgetURLHandlerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, which also brings back English after the test that
    // switches to Russian.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void otherSchemesAreIgnored_data();
    void otherSchemesAreIgnored();
    void calendarLinks_data();
    void calendarLinks();
    void itemLinks_data();
    void itemLinks();
    void itemsNeedFullAccess();
    void newTaskOnlyOpensTheQuickTaskWindow();
    void otherHostsSwitchToTheCalendarAndActivate_data();
    void otherHostsSwitchToTheCalendarAndActivate();
};

void WidgetURLHandlerTest::otherSchemesAreIgnored_data()
{
    QTest::addColumn<QString>("url");

    QTest::newRow("web") << u"https://calendar?date=1740830400.0"_s;
    // Begins with the right scheme, so a check of the prefix alone would let it through.
    QTest::newRow("longer scheme") << u"talvorx://new-task"_s;
    QTest::newRow("no scheme") << u"calendar?date=1740830400.0"_s;
    QTest::newRow("empty") << QString();
    // The blank in the host makes the QUrl invalid, so no scheme is left to match.
    QTest::newRow("not a URL") << u"talvor://ca lendar"_s;
}

void WidgetURLHandlerTest::otherSchemesAreIgnored()
{
    QFETCH(QString, url);

    Links links;
    QCOMPARE(links.open(url), QStringList());
    // The scheme must be checked before the store is touched: a foreign link must not lead to a
    // request for access.
    QCOMPARE(links.storeGateway.calendarAccess(), StoreGateway::Access::NotDetermined);
}

void WidgetURLHandlerTest::calendarLinks_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<Date>("day");

    // Dates are written relative to the fixed `now`, so the distance to the limits does not depend
    // on the day the test runs.
    const auto date = [](double fromNow) { return u"date="_s + WidgetLink::decimalWithFraction(now.addingSeconds(fromNow).unixSeconds()); };
    const double day = 86400;
    QTest::newRow("tomorrow") << date(day) << now.addingSeconds(day);
    QTest::newRow("364 days back") << date(-364 * day) << now.addingSeconds(-364 * day);
    QTest::newRow("400 days ahead") << date(400 * day) << now;
    // The limit itself is already too far: 365 * 86400 seconds ahead falls back to now, while 364
    // days back is still accepted.
    QTest::newRow("exactly a year ahead") << date(365 * day) << now;
    QTest::newRow("366 days back") << date(-366 * day) << now;
    QTest::newRow("no query") << QString() << now;
    QTest::newRow("no date item") << u"day=1740830400.0"_s << now;
    QTest::newRow("date without value") << u"date"_s << now;
    QTest::newRow("not a number") << u"date=tomorrow"_s << now;
    QTest::newRow("leading blank") << u"date=%201740830400.0"_s << now;
    QTest::newRow("trailing characters") << u"date=1740830400.0s"_s << now;
    QTest::newRow("not finite") << u"date=inf"_s << now;
    // NaN compares false with any bound, so a range check that only looks for values outside the
    // limits would not stop it.
    QTest::newRow("not a number at all") << u"date=nan"_s << now;
    QTest::newRow("first date counts") << date(day) + u'&' + date(2 * day) << now.addingSeconds(day);
    QTest::newRow("whole seconds without fraction") << u"date=1740830400"_s << Date::fromUnixSeconds(1740830400);
}

void WidgetURLHandlerTest::calendarLinks()
{
    QFETCH(QString, query);
    QFETCH(Date, day);

    Links links;
    // A null query leaves out the question mark as well, which differs from a link with an empty
    // query.
    const QString url = query.isNull() ? u"talvor://calendar"_s : u"talvor://calendar?"_s + query;
    // The application comes forward only after the calendar has reloaded.
    QCOMPARE(links.open(url), (QStringList{u"calendar workspace"_s, dayCall(day), u"reloaded"_s, u"activate"_s}));
    QCOMPARE(links.storeGateway.calendarAccess(), StoreGateway::Access::FullAccess);
    QCOMPARE(links.storeGateway.reminderAccess(), StoreGateway::Access::FullAccess);
}

void WidgetURLHandlerTest::itemLinks_data()
{
    QTest::addColumn<QString>("query");
    // The item opened in the editor ("{name}" of its identifier), or the toast, or neither.
    QTest::addColumn<QString>("outcome");
    // Start and end are compared only when an item opens; the other rows fill them with empty
    // dates.
    QTest::addColumn<Date>("start");
    QTest::addColumn<Date>("end");

    const Date due = berlin(2025, 3, 4, 13);
    // The end comes from the setting: 45 * 60 = 2700 seconds after 13:00 gives 13:45.
    QTest::newRow("reminder with due date") << u"id={due}&kind=reminder"_s << u"{due}"_s << due << due.addingSeconds(45 * 60);
    QTest::newRow("reminder without due date starts now") << u"id={undated}&kind=reminder"_s << u"{undated}"_s << now
                                                          << now.addingSeconds(45 * 60);
    // An event keeps its own end. It lasts an hour, so the 45 minutes from the settings would show
    // up as a difference here.
    QTest::newRow("event") << u"id={event}&kind=event"_s << u"{event}"_s << berlin(2025, 3, 5, 9) << berlin(2025, 3, 5, 10);
    QTest::newRow("first id and kind count") << u"id={due}&id={event}&kind=reminder&kind=event"_s << u"{due}"_s << due
                                             << due.addingSeconds(45 * 60);

    QTest::newRow("id without kind") << u"id={due}"_s << unavailable << Date() << Date();
    QTest::newRow("kind without value") << u"id={due}&kind"_s << unavailable << Date() << Date();
    QTest::newRow("reminder kind naming an event") << u"id={event}&kind=reminder"_s << unavailable << Date() << Date();
    QTest::newRow("event kind naming a reminder") << u"id={due}&kind=event"_s << unavailable << Date() << Date();
    QTest::newRow("unknown kind") << u"id={due}&kind=task"_s << unavailable << Date() << Date();
    QTest::newRow("no such item") << u"id=missing&kind=event"_s << unavailable << Date() << Date();
    // An id that is present but empty still counts as naming an item, so the toast appears. An id
    // without "=" further down counts as no id and gives no toast.
    QTest::newRow("empty id") << u"id=&kind=reminder"_s << unavailable << Date() << Date();

    QTest::newRow("no id") << u"kind=reminder"_s << QString() << Date() << Date();
    QTest::newRow("id without value") << u"id&kind=reminder"_s << QString() << Date() << Date();
    QTest::newRow("no query") << QString() << QString() << Date() << Date();
}

void WidgetURLHandlerTest::itemLinks()
{
    QFETCH(QString, query);
    QFETCH(QString, outcome);
    QFETCH(Date, start);
    QFETCH(Date, end);

    Links links;
    const QString url = query.isNull() ? u"talvor://item"_s : u"talvor://item?"_s + query;
    // Item outcomes start with a brace and toasts with "toast", so the first character tells them
    // apart. An empty outcome means neither.
    const bool opens = outcome.startsWith(u'{');
    QStringList expected{u"calendar workspace"_s};
    if (!outcome.isEmpty())
        expected.append(opens ? u"editor"_s : outcome);
    expected.append(u"activate"_s);
    QCOMPARE(links.open(url), expected);

    QCOMPARE(links.target.edited.has_value(), opens);
    if (opens) {
        // The outcome is also the key under which Links keeps the identifier, so "{due}" leads to
        // the identifier of that reminder.
        QCOMPARE(links.target.edited->calendarItem()->calendarItemIdentifier(), links.identifiers.value(outcome));
        QCOMPARE(links.target.edited->start(), start);
        QCOMPARE(links.target.edited->end(), end);
    }
}

// Access is judged separately for each kind, and a refused item looks the same to the user as a
// missing one. Running in Russian also shows that the toast follows the current language.
void WidgetURLHandlerTest::itemsNeedFullAccess()
{
    Localization::shared().setLanguage(Localization::Language::Russian);
    Links links;
    (void)links.tree.access().setStatus(EntityType::Reminder, AuthorizationStatus::Denied);
    const QString toast = u"toast Запись недоступна. Обновите список."_s;
    QCOMPARE(links.open(u"talvor://item?id={due}&kind=reminder"_s),
             (QStringList{u"calendar workspace"_s, toast, u"activate"_s}));
    // The other kind is still open to links.
    QCOMPARE(links.open(u"talvor://item?id={event}&kind=event"_s),
             (QStringList{u"calendar workspace"_s, u"editor"_s, u"activate"_s}));

    (void)links.tree.access().setStatus(EntityType::Event, AuthorizationStatus::WriteOnly);
    // The same link opened the editor a moment ago, so the handler has to notice the changed
    // status. Write-only access does not allow reading the event.
    QCOMPARE(links.open(u"talvor://item?id={event}&kind=event"_s),
             (QStringList{u"calendar workspace"_s, toast, u"activate"_s}));
}

void WidgetURLHandlerTest::newTaskOnlyOpensTheQuickTaskWindow()
{
    Links links;
    // The list holds a single entry: the link neither switches to the calendar nor activates the
    // application, and the check below shows that it asks for no access either.
    QCOMPARE(links.open(WidgetLink::newTask(u"talvor"_s).toString()), QStringList{u"quick task"_s});
    QCOMPARE(links.storeGateway.calendarAccess(), StoreGateway::Access::NotDetermined);
}

void WidgetURLHandlerTest::otherHostsSwitchToTheCalendarAndActivate_data()
{
    QTest::addColumn<QString>("url");

    // The query holds an id, a kind and a date, none of which may have an effect under a host that
    // does not use them.
    QTest::newRow("unknown host") << u"talvor://settings?id=x&kind=event&date=1740830400.0"_s;
    // Without "//" the word "calendar" is the path and not the host, so no day is shown.
    QTest::newRow("no host") << u"talvor:calendar"_s;
    QTest::newRow("empty host") << u"talvor://"_s;
}

void WidgetURLHandlerTest::otherHostsSwitchToTheCalendarAndActivate()
{
    QFETCH(QString, url);

    Links links;
    QCOMPARE(links.open(url), (QStringList{u"calendar workspace"_s, u"activate"_s}));
    QCOMPARE(links.storeGateway.calendarAccess(), StoreGateway::Access::FullAccess);
}

TALVOR_TEST_MAIN(WidgetURLHandlerTest)
#include "tst_widgeturlhandler.moc"
