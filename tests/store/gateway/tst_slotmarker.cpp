/*
 * Checks how a slot identifier, with or without a participant list, is read from the end of a
 * note, and how the identifier is put there. Rows from parse_data go through parseSlotMarker, rows
 * from append_data through appendSlotMarker, and a last test chains the two and expects notes and
 * identifier back unchanged. Two written forms are read: a slot-id line, and a block made of a
 * header line, an optional address line and a uid line. Text that fits neither form must come back
 * whole, with no identifier.
 */
#include "core/SlotMarker.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;

namespace {

// Held in capitals, so the lower-case row differs from it and shows that the identifier is
// returned as written, not normalised.
const QString uuid = QStringLiteral("1F2E3D4C-5B6A-4798-8A7B-6C5D4E3F2A1B");
const QString header = QStringLiteral("\u23AF Slot \u00B7 участники \u23AF");

} // namespace

// Q_OBJECT in a source file needs the generated moc file included at the end of that same file.
class SlotMarkerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with its rows by name: parse_data() fills the table and parse() runs
    // once per row.
    void parse_data();
    void parse();
    void append_data();
    void append();
    void appendedMarkerComesBack();
};

void SlotMarkerTest::parse_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QStringList>("participants");
    // An empty identifier means that no marker is expected; parse() then ignores the two columns
    // before it, so those rows leave them empty.
    QTest::addColumn<QString>("identifier");

    const QString lower = uuid.toLower();
    QTest::newRow("marker after a blank line") << QStringLiteral("Agenda\n\nslot-id:") + uuid << QStringLiteral("Agenda") << QStringList() << uuid;
    QTest::newRow("lower-case identifier after a space")
        << QStringLiteral("Agenda\n\nslot-id: ") + lower << QStringLiteral("Agenda") << QStringList() << lower;
    QTest::newRow("marker alone") << QStringLiteral("slot-id:") + uuid << QString() << QStringList() << uuid;
    // The slot-id prefix is case-sensitive, unlike the uid line of the block, which is read both
    // as "UID:" and as "uid:" below.
    QTest::newRow("prefix in capitals") << QStringLiteral("Agenda\n\nSLOT-ID:") + uuid << QString() << QStringList() << QString();
    QTest::newRow("identifier lacks a digit")
        << QStringLiteral("Agenda\n\nslot-id:") + uuid.chopped(1) << QString() << QStringList() << QString();
    // Of the four line feeds, the two nearest the marker belong to it and the other two stay in
    // the notes.
    QTest::newRow("only two line feeds go")
        << QStringLiteral("Agenda\n\n\n\nslot-id:") + uuid << QStringLiteral("Agenda\n\n") << QStringList() << uuid;
    QTest::newRow("trailing line breaks and spaces")
        << QStringLiteral("Agenda\n\n  slot-id:") + uuid + QStringLiteral(" \t\n\n") << QStringLiteral("Agenda") << QStringList() << uuid;
    // Reading does not restore the notes exactly here: line breaks before the first word go too,
    // although the marker stands at the end.
    QTest::newRow("leading line breaks are lost")
        << QStringLiteral("\n\nAgenda\n\nslot-id:") + uuid << QStringLiteral("Agenda") << QStringList() << uuid;
    QTest::newRow("carriage returns and line feeds")
        << QStringLiteral("Agenda\r\n\r\nslot-id:") + uuid + QStringLiteral("\r\n") << QStringLiteral("Agenda") << QStringList() << uuid;
    QTest::newRow("marker not on the last line")
        << QStringLiteral("slot-id:") + uuid + QStringLiteral("\nAgenda") << QString() << QStringList() << QString();
    QTest::newRow("no marker") << QStringLiteral("Agenda") << QString() << QStringList() << QString();

    const QString block = QStringLiteral("Agenda\n") + header + QStringLiteral("\nann@example.com, bob@example.org\nUID: ") + uuid;
    QTest::newRow("participants block")
        << block << QStringLiteral("Agenda") << QStringList{QStringLiteral("ann@example.com"), QStringLiteral("bob@example.org")} << uuid;
    QTest::newRow("participants block with CRLF")
        << QString(block).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) << QStringLiteral("Agenda")
        << QStringList{QStringLiteral("ann@example.com"), QStringLiteral("bob@example.org")} << uuid;
    QTest::newRow("block without guests")
        << QStringLiteral("Agenda\n\n") + header + QStringLiteral("\nuid:") + uuid << QStringLiteral("Agenda") << QStringList() << uuid;
    QTest::newRow("address with a space for the at")
        << QString(block).replace(QStringLiteral("ann@example.com"), QStringLiteral("ann example.com")) << QString() << QStringList() << QString();
    QTest::newRow("trailing comma")
        << QString(block).replace(QStringLiteral("bob@example.org"), QStringLiteral("bob@example.org,")) << QString() << QStringList() << QString();
    QTest::newRow("two at signs")
        << QString(block).replace(QStringLiteral("ann@example.com"), QStringLiteral("ann@@example.com")) << QString() << QStringList() << QString();
    QTest::newRow("header inside a line")
        << QStringLiteral("Agenda ") + header + QStringLiteral("\nuid:") + uuid << QString() << QStringList() << QString();
    // The slot-id form is still tried after the block fails. The broken block then counts as plain
    // notes, so its address stays in the text and the participants are empty.
    QTest::newRow("invalid block, slot-id form after it")
        << QStringLiteral("Agenda\n") + header + QStringLiteral("\nann@example.com\nnot a uid\n\nslot-id:") + uuid
        << QStringLiteral("Agenda\n") + header + QStringLiteral("\nann@example.com\nnot a uid") << QStringList() << uuid;
}

void SlotMarkerTest::parse()
{
    QFETCH(QString, notes);
    QFETCH(QString, remaining);
    QFETCH(QStringList, participants);
    QFETCH(QString, identifier);

    const SlotMarker marker = parseSlotMarker(notes);
    if (identifier.isEmpty()) {
        // Without a marker the notes must be the input itself, including line breaks that a
        // successful read would strip.
        QCOMPARE(marker, (SlotMarker{notes, {}, std::nullopt}));
        return;
    }
    QCOMPARE(marker.notes, remaining);
    QCOMPARE(marker.participants, participants);
    QCOMPARE(marker.slotIdentifier, identifier);
}

void SlotMarkerTest::append_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<std::optional<QString>>("identifier");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one word") << QStringLiteral("Agenda") << std::optional(uuid) << QStringLiteral("Agenda\n\nslot-id:") + uuid;
    QTest::newRow("empty notes") << QString() << std::optional(uuid) << QStringLiteral("slot-id:") + uuid;
    // A present but empty identifier acts like a missing one, so no bare "slot-id:" is written.
    QTest::newRow("empty identifier") << QStringLiteral("Agenda") << std::optional(QString()) << QStringLiteral("Agenda");
    QTest::newRow("no identifier") << QStringLiteral("Agenda") << std::optional<QString>() << QStringLiteral("Agenda");
    // The separator is two line feeds whatever the notes end with, so one existing line feed makes
    // three in a row.
    QTest::newRow("notes are not trimmed") << QStringLiteral("Agenda\n") << std::optional(uuid)
                                           << QStringLiteral("Agenda\n\n\nslot-id:") + uuid;
}

void SlotMarkerTest::append()
{
    QFETCH(QString, notes);
    QFETCH(std::optional<QString>, identifier);
    QFETCH(QString, expected);
    QCOMPARE(appendSlotMarker(notes, identifier), expected);
}

void SlotMarkerTest::appendedMarkerComesBack()
{
    // None of these notes starts with a line break, which reading would drop. The blank line
    // inside the last one must survive, as it looks like the separator before a marker.
    for (const QString &notes : {QString(), QStringLiteral("Agenda"), QStringLiteral("Line one\n\nLine two")}) {
        const SlotMarker marker = parseSlotMarker(appendSlotMarker(notes, uuid));
        QCOMPARE(marker.notes, notes);
        QCOMPARE(marker.slotIdentifier, uuid);
    }
}

TALVOR_TEST_MAIN(SlotMarkerTest)
#include "tst_slotmarker.moc"
