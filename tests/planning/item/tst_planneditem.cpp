/*
 * Checks what PlannedItem reports for an event or a reminder: id, times, all-day flag, title and
 * colour. The helpers build store objects in memory through ItemState::load, and each test wraps
 * them with PlannedItem::event or PlannedItem::reminder. An event brings its own times, while a
 * reminder is placed at a start and duration given by the caller. The interface language is shared
 * state, so it is set again before every test.
 */
#include "localization/Localization.h"
#include "planning/item/ItemColors.h"
#include "planning/item/PlannedItem.h"
#include "platform/eventstore/CalendarQColor.h"
#include "platform/eventstore/internal/ItemState.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace talvor;

namespace {

const Date start(760'000'000);

// The default argument is an invalid QColor, which gives the calendar without a colour that
// colors() needs.
StoreCalendar calendarWith(const QString &identifier, const QColor &color = QColor())
{
    StoreCalendar calendar;
    calendar.identifier = identifier;
    calendar.color = calendarColor(color);
    return calendar;
}

// An object as a store hands it out: stored in `calendar` under a file of the given name.
template <typename Item>
std::shared_ptr<Item> stored(const QString &uid, const std::optional<StoreCalendar> &calendar,
                             const QString &calendarIdentifier = u"C1"_s)
{
    auto item = std::make_shared<Item>();
    ItemAddress address;
    // The address names a calendar even when `calendar` is nullopt, so an item without calendar
    // details still has the identifier "C1/item.ics".
    address.calendarIdentifier = calendarIdentifier;
    address.fileName = u"item.ics"_s;
    address.uid = uid;
    address.occurrenceDate = start;
    ItemFields fields;
    fields.title = u"Title"_s;
    fields.start = start;
    // 5400 seconds are 90 minutes, the length startAndEnd() expects an event to keep.
    fields.end = start.addingSeconds(5400);
    ItemState::load(*item, fields, address, calendar);
    return item;
}

} // namespace

class PlannedItemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so a Russian row in titles()
    // cannot affect the next one.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void eventIdentity();
    void reminderIdentity();
    void startAndEnd_data();
    void startAndEnd();
    void eventsAloneAreAllDay();
    void titles_data();
    void titles();
    void colors();
    void copiesShareTheStoreObject();
};

void PlannedItemTest::eventIdentity()
{
    // The expected link is a prefix and the Base64 form of compact JSON. The comparison is exact,
    // so another key order or a space inside the JSON would change the id.
    const QString linkText = u"tvevent1:"_s
        + QString::fromLatin1(QByteArray(R"({"calendarID":"C1","externalID":"E1","occurrence":"single"})").toBase64());

    // The link identity needs both a calendar and a uid; the two cases below take away one at a
    // time.
    const PlannedItem linked = PlannedItem::event(stored<Event>(u"E1"_s, calendarWith(u"C1"_s)));
    QCOMPARE(linked.id(), u"event-"_s + linkText);

    // Without a link identity the event identifier names the item.
    QCOMPARE(PlannedItem::event(stored<Event>(u"E1"_s, std::nullopt)).id(), u"event-C1/item.ics"_s);
    QCOMPARE(PlannedItem::event(stored<Event>(QString(), calendarWith(u"C1"_s))).id(), u"event-C1/item.ics"_s);
}

void PlannedItemTest::reminderIdentity()
{
    const ReminderPtr withUid = stored<Reminder>(u"R1"_s, calendarWith(u"L1"_s), u"L1"_s);
    QCOMPARE(PlannedItem::reminder(withUid, start, 600).id(), u"reminder-R1"_s);

    const ReminderPtr withoutUid = stored<Reminder>(QString(), calendarWith(u"L1"_s), u"L1"_s);
    const PlannedItem first = PlannedItem::reminder(withoutUid, start, 600);
    // Same reminder, placed an hour later and for twice as long: the id comes from the object and
    // not from its placement.
    const PlannedItem second = PlannedItem::reminder(withoutUid, start.addingSeconds(3600), 1200);
    QCOMPARE(first.id(), u"reminder-L1/item.ics"_s);
    QCOMPARE(second.id(), first.id());
}

void PlannedItemTest::startAndEnd_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("length");

    QTest::newRow("half an hour") << 1800.0 << 1800.0;
    // Zero and negative durations both become one hour, so a reminder's end always lies after its
    // start in these rows.
    QTest::newRow("no duration") << 0.0 << 3600.0;
    QTest::newRow("negative duration") << -900.0 << 3600.0;
}

void PlannedItemTest::startAndEnd()
{
    QFETCH(double, duration);
    QFETCH(double, length);

    // One day after the start stored in the object, so a reminder that reported its stored start
    // would fail here.
    const Date placed = start.addingSeconds(86400);
    const PlannedItem reminder = PlannedItem::reminder(stored<Reminder>(u"R1"_s, std::nullopt), placed, duration);
    QCOMPARE(reminder.start(), placed);
    QCOMPARE(reminder.end(), placed.addingSeconds(length));

    // An event keeps its own times whatever a reminder would do.
    const PlannedItem event = PlannedItem::event(stored<Event>(u"E1"_s, std::nullopt));
    QCOMPARE(event.start(), start);
    QCOMPARE(event.end(), start.addingSeconds(5400));
}

void PlannedItemTest::eventsAloneAreAllDay()
{
    const EventPtr event = stored<Event>(u"E1"_s, std::nullopt);
    event->setAllDay(true);
    QVERIFY(PlannedItem::event(event).isAllDay());
    // Even with a duration of 0 a reminder does not count as all-day.
    QVERIFY(!PlannedItem::reminder(stored<Reminder>(u"R1"_s, std::nullopt), start, 0).isAllDay());
}

void PlannedItemTest::titles_data()
{
    QTest::addColumn<Localization::Language>("language");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    // A null QString means the title is absent and gives the localized placeholder; an empty but
    // non-null title is kept as it is.
    QTest::newRow("absent, English") << Localization::Language::English << QString() << u"Untitled"_s;
    QTest::newRow("absent, Russian") << Localization::Language::Russian << QString() << u"Без названия"_s;
    QTest::newRow("empty stays empty") << Localization::Language::English << u""_s << u""_s;
    QTest::newRow("own title") << Localization::Language::Russian << u"Dentist"_s << u"Dentist"_s;
}

void PlannedItemTest::titles()
{
    QFETCH(Localization::Language, language);
    QFETCH(QString, stored);
    QFETCH(QString, shown);

    Localization::shared().setLanguage(language);
    // The local variable `stored` hides the helper of that name, so the helper has to be called
    // with a leading `::`.
    const EventPtr event = ::stored<Event>(u"E1"_s, std::nullopt);
    event->setTitle(stored);
    const ReminderPtr reminder = ::stored<Reminder>(u"R1"_s, std::nullopt);
    reminder->setTitle(stored);

    QCOMPARE(PlannedItem::event(event).title(), shown);
    QCOMPARE(PlannedItem::reminder(reminder, start, 0).title(), shown);
}

void PlannedItemTest::colors()
{
    // The largest component is 0x9E, 158 of 255 or about 0.62. That is below the 0.72 floor of
    // withMinimumBrightness, so getting teal back exactly shows that color() does not lift a
    // calendar's colour.
    const QColor teal = QColor::fromRgb(0x1A, 0x9E, 0x8F);
    QCOMPARE(PlannedItem::event(stored<Event>(u"E1"_s, calendarWith(u"C1"_s, teal))).color(), teal);
    QCOMPARE(PlannedItem::reminder(stored<Reminder>(u"R1"_s, calendarWith(u"L1"_s, teal)), start, 0).color(), teal);

    // A calendar without a colour, or no calendar at all.
    QCOMPARE(PlannedItem::event(stored<Event>(u"E1"_s, calendarWith(u"C1"_s))).color(), accentColor());
    QCOMPARE(PlannedItem::event(stored<Event>(u"E1"_s, std::nullopt)).color(), accentColor());
    QCOMPARE(PlannedItem::reminder(stored<Reminder>(u"R1"_s, calendarWith(u"L1"_s)), start, 0).color(), orangeColor());
    QCOMPARE(PlannedItem::reminder(stored<Reminder>(u"R1"_s, std::nullopt), start, 0).color(), orangeColor());
}

void PlannedItemTest::copiesShareTheStoreObject()
{
    const ReminderPtr reminder = stored<Reminder>(u"R1"_s, std::nullopt);
    // A weak pointer can count the owners without being one itself.
    std::weak_ptr<Reminder> watched = reminder;
    {
        const PlannedItem item = PlannedItem::reminder(reminder, start, 600);
        const PlannedItem copy = item;
        // Pointers are compared here, so an equal but separate Reminder would not pass.
        QCOMPARE(copy.asReminder()->reminder, reminder);
        QCOMPARE(copy.calendarItem(), CalendarItemPtr(reminder));
        QVERIFY(!copy.asEvent());
        // An edit of the store object shows through every copy.
        reminder->setTitle(u"Renamed"_s);
        QCOMPARE(copy.title(), u"Renamed"_s);
    }
    // Both items are gone, so the local `reminder` must be the last owner; a leaked reference
    // would give 2 or more. use_count() returns long, and QCOMPARE wants equal types, hence 1L.
    QCOMPARE(watched.use_count(), 1L);
}

TALVOR_TEST_MAIN(PlannedItemTest)
#include "tst_planneditem.moc"
