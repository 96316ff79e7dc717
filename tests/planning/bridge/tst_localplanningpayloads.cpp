/*
 * Checks that schedule rows and links come back unchanged from payload bytes, also when an earlier
 * payload could be reused by mistake. The helpers turn a short text into rows, one per letter, and
 * encode them, so a test case is just a pair of strings. Decoding is tried alone and with a
 * neighbouring payload as second argument, and both ways must agree, on good bytes and on bytes
 * edited by hand. Encoding is tried on data that differs in one field from data encoded just
 * before.
 */
#include "planning/bridge/LocalPlanningPayloads.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <functional>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

using Row = ScheduleStore::SyncRecord;

// Rows whose texts differ from one another; "C" holds the characters a text escapes.
QList<Row> rows(const QString &ids)
{
    // The letter's code goes into the start and the duration, so different letters never give
    // equal rows, while a repeated letter does. For 'A', code 65, the start is 1700000000 + 900 *
    // 65 = 1700058500 and the duration 665; 65 is odd, so the last field is false.
    QList<Row> made;
    for (const QChar id : ids) {
        // Braces, brackets, a comma and quotes inside the identifier would mislead a search for
        // row borders that does not respect JSON strings.
        const QString externalID = id == u'C' ? u"C \"{,}\" \\ ]["_s : QString(id);
        made.append(Row {externalID, Date::fromUnixSeconds(1700000000 + 900 * id.unicode()), 600.0 + id.unicode(),
                         id.unicode() % 2 == 0});
    }
    return made;
}

QByteArray payload(const QList<Row> &rows)
{
    return LocalPlanningPayloads::schedules(rows).value();
}

} // namespace

class LocalPlanningPayloadsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A payload decoded beside the one before it gives its own rows, wherever they differ.
    void rowsDecodedBesideAnotherPayloadAreTheirOwn_data()
    {
        QTest::addColumn<QString>("near");
        QTest::addColumn<QString>("after");
        QTest::newRow("the same") << u"ABCDE"_s << u"ABCDE"_s;
        QTest::newRow("first changed") << u"ABCDE"_s << u"aBCDE"_s;
        QTest::newRow("middle changed") << u"ABCDE"_s << u"ABcDE"_s;
        QTest::newRow("last changed") << u"ABCDE"_s << u"ABCDe"_s;
        QTest::newRow("two apart changed") << u"ABCDE"_s << u"AbCdE"_s;
        QTest::newRow("added first") << u"ABCDE"_s << u"0ABCDE"_s;
        QTest::newRow("added in the middle") << u"ABCDE"_s << u"ABC2DE"_s;
        QTest::newRow("added last") << u"ABCDE"_s << u"ABCDEF"_s;
        QTest::newRow("first removed") << u"ABCDE"_s << u"BCDE"_s;
        QTest::newRow("middle removed") << u"ABCDE"_s << u"ABDE"_s;
        QTest::newRow("last removed") << u"ABCDE"_s << u"ABCD"_s;
        // The three B rows are equal, so nothing tells which one went; the result must simply hold
        // two of them.
        QTest::newRow("a repeated row taken away") << u"ABBBC"_s << u"ABBC"_s;
        QTest::newRow("all replaced") << u"ABCDE"_s << u"VWXYZ"_s;
        QTest::newRow("one row") << u"C"_s << u"D"_s;
        // An empty text makes no rows, so the neighbour is the payload of an empty list.
        QTest::newRow("from none") << QString() << u"AB"_s;
        QTest::newRow("to none") << u"AB"_s << QString();
    }

    void rowsDecodedBesideAnotherPayloadAreTheirOwn()
    {
        QFETCH(QString, near);
        QFETCH(QString, after);
        const QByteArray nearPayload = payload(rows(near));
        // The neighbour is decoded alone first, so a failure on the next line comes from decoding
        // beside it.
        QCOMPARE(LocalPlanningPayloads::decodeSchedules(nearPayload).value(), rows(near));
        QCOMPARE(LocalPlanningPayloads::decodeSchedules(payload(rows(after)), nearPayload).value(), rows(after));
    }

    // Encoded again after a change of any field, rows and links give their own payload, not
    // the one kept of what they were before.
    void payloadsFollowEveryChange()
    {
        using RowChange = std::function<void(Row &)>;
        const QList<std::pair<const char *, RowChange>> rowChanges {
            {"an identifier", [](Row &row) { row.externalID += u'2'; }},
            {"a start", [](Row &row) { row.plannedStart = Date::fromUnixSeconds(1800000000); }},
            {"no start", [](Row &row) { row.plannedStart.reset(); }},
            {"a duration", [](Row &row) { row.duration += 60; }},
            {"off the calendar", [](Row &row) { row.isOnCalendar = !row.isOnCalendar; }},
        };
        const QList<Row> before = rows(u"ABCDE"_s);
        for (const auto &[name, change] : rowChanges) {
            // The unchanged rows are encoded again in each round, right before the changed ones,
            // so that a payload kept from them would show up as a wrong answer below.
            QCOMPARE(LocalPlanningPayloads::decodeSchedules(payload(before)).value(), before);
            QList<Row> after = before;
            // Index 2 is row C, with neighbours on both sides. Its code 67 is odd, so the calendar
            // change turns false into true; the duration change takes 667 to 727.
            change(after[2]);
            QVERIFY2(LocalPlanningPayloads::decodeSchedules(payload(after)).value() == after, name);
        }

        using LinksChange = std::function<void(LinksData &)>;
        const QList<std::pair<const char *, LinksChange>> linksChanges {
            {"a target", [](LinksData &links) { links.links[0].targetID = u"note-2"_s; }},
            {"its metadata", [](LinksData &links) { links.links[0].metadata.insert(u"title"_s, u"Renamed"_s); }},
            {"a transcript", [](LinksData &links) { links.transcriptNoteIDs.append(u"note-3"_s); }},
        };
        // The changes above write to links[0], so one link must exist. Its metadata and the
        // transcript list start empty, so each insertion is a real difference.
        const LinksData linksBefore {LinksData::currentVersion,
                                     {{u"L1"_s, LinkObjectType::Reminder, u"R1"_s, LinkObjectType::Note, u"note-1"_s,
                                       Date::fromUnixSeconds(1700000000), {}}},
                                     {}};
        for (const auto &[name, change] : linksChanges) {
            QCOMPARE(LocalPlanningPayloads::decodeLinks(LocalPlanningPayloads::links(linksBefore).value()).value(), linksBefore);
            LinksData after = linksBefore;
            change(after);
            QVERIFY2(LocalPlanningPayloads::decodeLinks(LocalPlanningPayloads::links(after).value()).value() == after, name);
        }
    }

    // A payload edited by hand beside one that decodes gives what it gives alone: mostly the
    // same failure.
    void editedPayloadsBesideAnotherDecodeAsAlone_data()
    {
        QTest::addColumn<QByteArray>("broken");
        const QByteArray near = payload(rows(u"ABCDE"_s));
        // The payload of C alone is one row in brackets. Without them it is the text that stands
        // between the commas in near, which is how replace() finds it.
        const QByteArray middle = payload(rows(u"C"_s)).mid(1).chopped(1);
        const auto replaced = [&near, &middle](const QByteArray &by) { return QByteArray(near).replace(middle, by); };
        QTest::newRow("a row without its keys") << replaced(R"({"externalID":"C"})");
        QTest::newRow("a row taken out, its comma left") << replaced(QByteArray());
        QTest::newRow("a row and a comma more") << replaced(middle + ',');
        QTest::newRow("space for a row") << replaced(" ");
        QTest::newRow("two rows without a comma") << replaced(middle + middle);
        // Gives the shape [A,B,C,D,E]{F}], a whole payload with more behind it; the next case
        // gives [{F}[A,B,C,D,E], an array opened twice.
        QTest::newRow("a row after the end") << near + payload(rows(u"F"_s)).mid(1);
        QTest::newRow("a row before the start") << payload(rows(u"F"_s)).chopped(1) + near;
        QTest::newRow("cut short") << near.chopped(1);
        QTest::newRow("a key twice") << replaced(middle.chopped(1) + R"(,"duration":1})");
        // JSON allows spaces around the values of an array, so this text is still valid, unlike
        // the ones with stray commas.
        QTest::newRow("spaces between rows") << replaced(" " + middle + " ");
    }

    void editedPayloadsBesideAnotherDecodeAsAlone()
    {
        QFETCH(QByteArray, broken);
        const QByteArray near = payload(rows(u"ABCDE"_s));
        // If near did not decode, the cases would no longer test decoding beside a good payload.
        QVERIFY(LocalPlanningPayloads::decodeSchedules(near));
        const auto beside = LocalPlanningPayloads::decodeSchedules(broken, near);
        const auto alone = LocalPlanningPayloads::decodeSchedules(broken);
        // Compared first, because value() and error() below may only be asked of a result of the
        // right kind.
        QCOMPARE(beside.hasValue(), alone.hasValue());
        if (alone)
            QCOMPARE(beside.value(), alone.value());
        else
            QCOMPARE(beside.error(), alone.error());
    }
};

// A Q_OBJECT class declared in a .cpp needs its moc output included after it, as the next line
// does.
TALVOR_TEST_MAIN(LocalPlanningPayloadsTest)
#include "tst_localplanningpayloads.moc"
