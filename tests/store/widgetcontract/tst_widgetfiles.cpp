/*
 * Fixes the JSON format of the widget files, byte for byte when writing and key by key when
 * reading. Two sample rows and their expected JSON are shared: the writing tests embed them in a
 * snapshot and a command, compare the bytes and decode them again. The reading tests feed altered
 * JSON to the same decoders and check only whether a value comes back. A last table covers the due
 * signature, the text form of a reminder's due date that rows carry.
 */
#include "store/widgetcontract/WidgetCompletion.h"
#include "store/widgetcontract/WidgetSnapshot.h"
#include "store/widgetcontract/WidgetTask.h"
#include "tests/support/TestMain.h"

#include <QUuid>

using namespace Qt::StringLiterals;
using talvor::Date;
using talvor::WidgetCompletion;
using talvor::WidgetSnapshot;
using talvor::WidgetTask;

namespace {

// The shape of the calendar store's date components, as far as the due signature reads them.
struct Components {
    std::optional<int> year, month, day, hour, minute, second;
    std::optional<QString> timeZoneIdentifier;
};

// Sets all the optional fields. The title has quotes and non-ASCII letters, and the time has a
// fraction, so escaping, UTF-8 and number output are covered.
WidgetTask sampleReminderRow()
{
    WidgetTask task;
    task.id = u"reminder-x-apple-reminder://A1"_s;
    task.title = u"Позвонить \"Анне\""_s;
    task.time = Date(763'637'400.5);
    task.isReminder = true;
    task.colorHex = u"#1BADF8"_s;
    task.itemIdentifier = u"x-apple-reminder://A1"_s;
    task.externalIdentifier = u"EXT-1"_s;
    task.dueSignature = u"2025:3:14:9:30:_|Europe/Moscow"_s;
    return task;
}

// Leaves the optional fields unset, to show that they are left out of the JSON instead of being
// written as null.
WidgetTask sampleEventRow()
{
    WidgetTask task;
    task.id = u"event-42"_s;
    task.title = u"Standup"_s;
    task.isAllDay = true;
    return task;
}

// Keys are in alphabetical order without white space, and slashes are not escaped. The title is an
// ordinary literal because its UTF-8 bytes are given as hex escapes, which a raw string would not
// interpret.
const QByteArray reminderJson =
    R"({"colorHex":"#1BADF8","done":false,"dueSignature":"2025:3:14:9:30:_|Europe/Moscow",)"
    R"("externalIdentifier":"EXT-1","id":"reminder-x-apple-reminder://A1","isAllDay":false,)"
    R"("isReminder":true,"itemIdentifier":"x-apple-reminder://A1","time":763637400.5,)"
    "\"title\":\"\xD0\x9F\xD0\xBE\xD0\xB7\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C \\\""
    "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB5\\\"\"}";
const QByteArray eventJson = R"({"done":false,"id":"event-42","isAllDay":true,"isReminder":false,"title":"Standup"})";

} // namespace

class TestWidgetFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void snapshotIsWrittenByteForByte()
    {
        const WidgetSnapshot snapshot{Date(763'600'000), {sampleReminderRow(), sampleEventRow()}, u"ru_RU"_s, true};
        const QByteArray expected = R"({"generatedAt":763600000,"hasAccess":true,"language":"ru_RU","tasks":[)"
            + reminderJson + ',' + eventJson + "]}";
        QCOMPARE(snapshot.encode(), expected);
        QCOMPARE(WidgetSnapshot::decode(expected), std::optional<WidgetSnapshot>(snapshot));

        // Covers a date before the zero point, a fraction and an empty list, which is written as
        // [] and not left out. Whole dates, as above, have no decimal point.
        const WidgetSnapshot empty{Date(-1.25), {}, u"en_US"_s, false};
        QCOMPARE(empty.encode(), QByteArray(R"({"generatedAt":-1.25,"hasAccess":false,"language":"en_US","tasks":[]})"));
    }

    void commandIsWrittenByteForByte()
    {
        // The id is given in lower case with braces but is written in capitals without them, in
        // the JSON and in the file name alike.
        const WidgetCompletion completion{QUuid(u"{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"_s), sampleReminderRow(),
                                          Date(763'637'000), false};
        const QByteArray expected = R"({"failed":false,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","requestedAt":763637000,"task":)"
            + reminderJson + "}";
        QCOMPARE(completion.encode(), expected);
        QCOMPARE(completion.fileName(), u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F.json"_s);
        QCOMPARE(WidgetCompletion::decode(expected), std::optional<WidgetCompletion>(completion));
    }

    void readingFollowsTheKeys_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");

        QTest::newRow("minimal row") << eventJson << true;
        QTest::newRow("keys in another order, white space")
            << QByteArray(R"( { "title" : "Standup", "isReminder": false, "isAllDay": true, "id": "event-42", "done": false } )")
            << true;
        QTest::newRow("unknown key") << QByteArray(R"({"done":false,"id":"e","isAllDay":true,"isReminder":false,"title":"t","x":1})")
                                     << true;
        // Null counts as absent for an optional key, but makes a required one unreadable, as the
        // row with "done":null shows.
        QTest::newRow("null optional") << QByteArray(R"({"done":false,"id":"e","isAllDay":true,"isReminder":false,"title":"t","time":null})")
                                       << true;
        QTest::newRow("integral time") << QByteArray(R"({"done":false,"id":"e","isAllDay":true,"isReminder":false,"title":"t","time":5})")
                                       << true;
        QTest::newRow("missing required") << QByteArray(R"({"done":false,"id":"e","isAllDay":true,"title":"t"})") << false;
        QTest::newRow("null required") << QByteArray(R"({"done":null,"id":"e","isAllDay":true,"isReminder":false,"title":"t"})")
                                       << false;
        // Types are not converted: 0 is not false, and the text "5" is not the date 5.
        QTest::newRow("number for a flag") << QByteArray(R"({"done":0,"id":"e","isAllDay":true,"isReminder":false,"title":"t"})")
                                           << false;
        QTest::newRow("text for a date") << QByteArray(R"({"done":false,"id":"e","isAllDay":true,"isReminder":false,"title":"t","time":"5"})")
                                         << false;
        // A wrong type in an optional key is an error, not a missing value.
        QTest::newRow("number for an optional text")
            << QByteArray(R"({"done":false,"id":"e","isAllDay":true,"isReminder":false,"title":"t","colorHex":255})") << false;
    }

    void readingFollowsTheKeys()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        // The row under test is the only one in an otherwise valid snapshot, so the result depends
        // on it alone: one unreadable row makes the whole snapshot unreadable.
        const QByteArray snapshot = R"({"generatedAt":1,"hasAccess":true,"language":"en_US","tasks":[)" + json + "]}";
        QCOMPARE(WidgetSnapshot::decode(snapshot).has_value(), readable);
    }

    void readingAWholeFile_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");

        const QByteArray task = eventJson;
        QTest::newRow("snapshot without tasks key") << QByteArray(R"({"generatedAt":1,"hasAccess":true,"language":"en_US"})")
                                                    << false;
        QTest::newRow("snapshot with a row that is no object")
            << QByteArray(R"({"generatedAt":1,"hasAccess":true,"language":"en_US","tasks":[1]})") << false;
        QTest::newRow("snapshot an array") << QByteArray("[]") << false;
        QTest::newRow("truncated") << QByteArray(R"({"generatedAt":1,"hasAccess":true,)") << false;
        // Reading is more lenient than writing about the case of the id, but the form with braces
        // is refused.
        QTest::newRow("command with lower-case id")
            << QByteArray(R"({"failed":true,"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","requestedAt":1,"task":)" + task + "}")
            << true;
        QTest::newRow("command with braced id")
            << QByteArray(R"({"failed":true,"id":"{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}","requestedAt":1,"task":)" + task + "}")
            << false;
        QTest::newRow("command without failed")
            << QByteArray(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","requestedAt":1,"task":)" + task + "}") << false;
        // The empty object lacks the required keys of a row, and that fails the command around it.
        QTest::newRow("command with unreadable task")
            << QByteArray(R"({"failed":false,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","requestedAt":1,"task":{}})") << false;
    }

    void readingAWholeFile()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        // The closing quote is part of the search, so "tasks" in a snapshot does not match and
        // only commands take the first branch. The truncated row has neither key and is read as a
        // snapshot.
        if (json.contains("\"task\""))
            QCOMPARE(WidgetCompletion::decode(json).has_value(), readable);
        else
            QCOMPARE(WidgetSnapshot::decode(json).has_value(), readable);
    }

    void dueSignature_data()
    {
        QTest::addColumn<std::optional<Components>>("components");
        QTest::addColumn<QString>("signature");

        QTest::newRow("no components") << std::optional<Components>() << u"none"_s;
        // Year to second are joined by colons without zero padding, then a bar and the zone. The
        // unset second gives the underscore in 9:30:_.
        QTest::newRow("zoned minute") << std::optional<Components>(Components{2025, 3, 14, 9, 30, {}, u"Europe/Moscow"_s})
                                      << u"2025:3:14:9:30:_|Europe/Moscow"_s;
        QTest::newRow("date only") << std::optional<Components>(Components{2025, 12, 1, {}, {}, {}, {}})
                                   << u"2025:12:1:_:_:_|_"_s;
        // Hour and minute 0 are real values and appear as 0, so midnight stays distinct from a
        // date without a time, which gives _:_:_ there.
        QTest::newRow("floating with seconds, midnight")
            << std::optional<Components>(Components{2025, 1, 2, 0, 0, 5, {}}) << u"2025:1:2:0:0:5|_"_s;
        // Components that exist but are all unset differ from no components at all, which give
        // "none".
        QTest::newRow("empty components") << std::optional<Components>(Components{}) << u"_:_:_:_:_:_|_"_s;
    }

    void dueSignature()
    {
        QFETCH(std::optional<Components>, components);
        QFETCH(QString, signature);
        QCOMPARE(WidgetTask::makeDueSignature(components), signature);
    }
};


TALVOR_TEST_MAIN(TestWidgetFiles)
#include "tst_widgetfiles.moc"
