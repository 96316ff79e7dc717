/*
 * Pins down how drag payloads turn into JSON, which bytes are accepted back, and from which drags
 * they are read. The table test sends bytes through decode and, on success, through encode again,
 * so one Outcome value can describe a normalised payload or an error. The last test goes through
 * QMimeData and adds the checks made around decoding: where the drag came from, its content type
 * and its size.
 */
#include "links/drag/DragPayloads.h"
#include "tests/support/TestMain.h"

#include <QMimeData>

using namespace talvor;
using namespace Qt::StringLiterals;
using Kind = DragPayloadError::Kind;

namespace {

// What a decode gave: the payload's JSON again, or the error.
struct Outcome {
    // Filled on success and left empty on an error, so a row can't match by its payload when the
    // decode failed.
    QByteArray payload;
    std::optional<Kind> error;
    QString detail;

    // Compares payload, kind and detail together; decoding() blanks the detail first where its
    // wording doesn't count.
    bool operator==(const Outcome &) const = default;
};

// QCOMPARE finds this overload through the argument's namespace and prints its text when a
// comparison fails. The returned array belongs to the caller, as with QTest::toString.
char *toString(const Outcome &outcome)
{
    if (!outcome.error)
        return QTest::toString(outcome.payload);
    return QTest::toString(u"error %1: %2"_s.arg(int(*outcome.error)).arg(outcome.detail));
}

// Encoding the decoded value again shows what was really kept: unknown members vanish and keys
// come out in encoder order, whatever the input looked like.
template <typename Payload>
Outcome decoded(const QByteArray &bytes)
{
    const auto result = DragPayload::decode<Payload>(bytes);
    if (!result)
        return {{}, result.error().kind, result.error().detail};
    return {DragPayload::encode(result.value()), std::nullopt, {}};
}

Outcome decodedAs(const QString &type, const QByteArray &bytes)
{
    if (type == u"reminder"_s)
        return decoded<ReminderDragPayload>(bytes);
    if (type == u"notes"_s)
        return decoded<NotesDrag>(bytes);
    // Any name other than reminder and notes ends here, so a misspelt type in a row would be
    // decoded as a ContextDrag.
    return decoded<ContextDrag>(bytes);
}

// The payload must be written as the encoder writes it, compact and with sorted keys, because it
// is compared byte for byte.
Outcome accepted(const QByteArray &payload)
{
    return {payload, std::nullopt, {}};
}

// Without a detail, just the kind of error is checked. Rows use that form where the JSON parser
// words the message.
Outcome malformed(const QString &detail = {})
{
    return {{}, Kind::Malformed, detail};
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class DragPayloadsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodesCompactJsonUnderOwnContentTypes()
    {
        // write stores the payload under this name and read looks it up there, so changing one
        // breaks drags between builds that disagree on it.
        QCOMPARE(ReminderDragPayload::contentType, u"com.ostrelvandrik.Talvor.reminder"_s);
        QCOMPARE(NotesDrag::contentType, u"com.ostrelvandrik.Talvor.notesdrag"_s);
        QCOMPARE(ContextDrag::contentType, u"com.ostrelvandrik.Talvor.contextdrag"_s);

        // An empty identifier is encoded as an empty text, not left out. Refusing it is left to
        // the code that handles the drop.
        QCOMPARE(DragPayload::encode(ReminderDragPayload{u""_s}), QByteArray(R"({"externalID":""})"));
        QCOMPARE(DragPayload::encode(NotesDrag{NotesDrag::Folder{u"f"_s}}), QByteArray(R"({"folder":{"id":"f"}})"));
        // The note is built as id, folder, title but encoded as folder, id, title: keys are
        // sorted, not written in declaration order.
        QCOMPARE(DragPayload::encode(ContextDrag{ContextDrag::Note{u"n"_s, u"f"_s, u""_s}}),
                 QByteArray(R"({"note":{"folder":"f","id":"n","title":""}})"));
        QCOMPARE(DragPayload::encode(ContextDrag{ContextDrag::Contact{u"c"_s, u"Ann"_s}}),
                 QByteArray(R"({"contact":{"id":"c","name":"Ann"}})"));
    }

    void decoding_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Outcome>("expected");

        const QString oneKey = u"Invalid number of keys found, expected one."_s;
        // Members that the payload doesn't know are ignored, so "other" disappears from the
        // result.
        QTest::newRow("reminder") << u"reminder"_s << QByteArray(R"({"externalID":"X-1","other":5})")
                                  << accepted(R"({"externalID":"X-1"})");
        QTest::newRow("reminder without identifier") << u"reminder"_s << QByteArray("{}")
                                                     << malformed(u"payload.externalID: key not found"_s);
        QTest::newRow("reminder identifier as number") << u"reminder"_s << QByteArray(R"({"externalID":7})")
                                                       << malformed(u"payload.externalID: expected a string"_s);
        // A null counts as a value of the wrong type, not as a missing key, so the message differs
        // from the one for an empty object.
        QTest::newRow("reminder identifier null") << u"reminder"_s << QByteArray(R"({"externalID":null})")
                                                  << malformed(u"payload.externalID: expected a string"_s);
        // Both "note" and "folder" can name a case of this type. The inner "folder" is a plain
        // field of the note and must not be counted as a second case.
        QTest::newRow("folder key names the case only at the top") << u"notes"_s
                                                                   << QByteArray(R"({"note":{"id":"n","folder":"f"}})")
                                                                   << accepted(R"({"note":{"folder":"f","id":"n"}})");
        QTest::newRow("notes folder") << u"notes"_s << QByteArray(R"({"folder":{"id":"f","x":1}})")
                                      << accepted(R"({"folder":{"id":"f"}})");
        QTest::newRow("two cases") << u"notes"_s << QByteArray(R"({"note":{"id":"n","folder":"f"},"folder":{"id":"f"}})")
                                   << malformed(oneKey);
        // The two raw strings are adjacent literals and join into one object holding both cases.
        QTest::newRow("note and contact") << u"context"_s
                                          << QByteArray(R"({"note":{"id":"n","folder":"f","title":""},)"
                                                        R"("contact":{"id":"c","name":"n"}})")
                                          << malformed(oneKey);
        // No case at all gives the same message as two cases: the count of known keys has to be
        // exactly one.
        QTest::newRow("no case") << u"context"_s << QByteArray("{}") << malformed(oneKey);
        // The unknown "x" doesn't count towards the one key expected, so the note is still
        // accepted.
        QTest::newRow("case and another member") << u"context"_s
                                                 << QByteArray(R"({"note":{"id":"n","folder":"f","title":"T"},"x":1})")
                                                 << accepted(R"({"note":{"folder":"f","id":"n","title":"T"}})");
        QTest::newRow("case not an object") << u"context"_s << QByteArray(R"({"contact":"c"})")
                                            << malformed(u"contact: expected an object"_s);
        QTest::newRow("case null") << u"context"_s << QByteArray(R"({"contact":null})")
                                   << malformed(u"contact: expected an object"_s);
        // The detail gives the path to the failing field, here the name inside the contact.
        QTest::newRow("missing field") << u"context"_s << QByteArray(R"({"contact":{"id":"c"}})")
                                       << malformed(u"contact.name: key not found"_s);
        QTest::newRow("field of another type") << u"context"_s << QByteArray(R"({"note":{"id":1,"folder":"f","title":""}})")
                                               << malformed(u"note.id: expected a string"_s);
        // Decoding checks that the fields are strings and passes their content through unchanged,
        // including path-like text and an escaped null character. Code that uses an identifier
        // must not take it for a checked value.
        QTest::newRow("identifiers are only texts")
            << u"context"_s << QByteArray(R"({"note":{"id":"../../etc/passwd","folder":"/","title":"a\u0000b"}})")
            << accepted(R"({"note":{"folder":"/","id":"../../etc/passwd","title":"a\u0000b"}})");
        QTest::newRow("array at the top") << u"reminder"_s << QByteArray(R"([{"externalID":"X"}])")
                                          << malformed(u"expected an object"_s);
        QTest::newRow("string at the top") << u"reminder"_s << QByteArray(R"("X")") << malformed(u"expected an object"_s);
        QTest::newRow("empty") << u"reminder"_s << QByteArray() << malformed();
        QTest::newRow("not JSON") << u"context"_s << QByteArray("note=n") << malformed();
        QTest::newRow("trailing garbage") << u"reminder"_s << QByteArray(R"({"externalID":"X"} {})") << malformed();
        // An ordinary literal, so the \t becomes a real tab byte inside the JSON string, where
        // JSON demands an escape.
        QTest::newRow("raw control character") << u"reminder"_s << QByteArray("{\"externalID\":\"a\tb\"}") << malformed();
        QTest::newRow("lone surrogate") << u"reminder"_s << QByteArray(R"({"externalID":"\ud800"})") << malformed();
        QTest::newRow("invalid UTF-8") << u"reminder"_s << QByteArray("{\"externalID\":\"\xff\"}") << malformed();
        // The size is 8 bytes for the opening, 200000 brackets and 1 closing brace, 200009 in all.
        // The error must be about size, so the limit has to apply before nesting can trouble the
        // parser.
        QTest::newRow("deep nesting") << u"context"_s
                                      << QByteArray(R"({"note":)") + QByteArray(100000, '[') + QByteArray(100000, ']')
                                             + "}"
                                      << Outcome{{}, Kind::TooLarge, u"200009 bytes"_s};
        // With 8 + 4000 + 1 = 4009 bytes this stays under 4096, so the size check lets it through
        // and the decoder has to reject it itself.
        QTest::newRow("deep nesting within the limit")
            << u"context"_s << QByteArray(R"({"note":)") + QByteArray(2000, '[') + QByteArray(2000, ']') + "}"
            << malformed();
        // The wrapping takes 17 bytes, 15 before the text and 2 after it, so the total is exactly
        // 4096. It is already in encoder form and therefore comes back unchanged.
        const QByteArray atLimit = "{\"externalID\":\"" + QByteArray(4096 - 17, 'x') + "\"}";
        QTest::newRow("4096 bytes") << u"reminder"_s << atLimit << accepted(atLimit);
        // One more x gives 4080 + 17 = 4097 bytes, the first size that is refused.
        QTest::newRow("4097 bytes") << u"reminder"_s << "{\"externalID\":\"" + QByteArray(4096 - 16, 'x') + "\"}"
                                    << Outcome{{}, Kind::TooLarge, u"4097 bytes"_s};
    }

    void decoding()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(Outcome, expected);

        // Not const, because the detail is cleared below for rows that expect an error without
        // giving its text. The kind is still compared.
        Outcome outcome = decodedAs(type, bytes);
        // The parser's own wording is not part of the contract.
        if (expected.error && expected.detail.isEmpty())
            outcome.detail.clear();
        QCOMPARE(outcome, expected);
    }

    void dropsAreAcceptedOnlyFromThisProgram()
    {
        QMimeData data;
        const ContextDrag contact{ContextDrag::Contact{u"c"_s, u"Ann"_s}};
        DragPayload::write(data, contact);
        // A bare QObject is enough as the source. Qt reports a null source for a drag that comes
        // from another application.
        QObject source;

        QCOMPARE(DragPayload::read<ContextDrag>(data, &source).value(), contact);

        // The data is the same as in the accepted read, so the null source alone causes the
        // refusal.
        const auto foreign = DragPayload::read<ContextDrag>(data, nullptr);
        QVERIFY(!foreign);
        QCOMPARE(foreign.error().kind, Kind::ForeignDrag);
        QVERIFY(!foreign.error().description().isEmpty());

        // The data holds a ContextDrag, and asking for another payload type looks under that
        // type's own name, which isn't there.
        const auto otherType = DragPayload::read<NotesDrag>(data, &source);
        QVERIFY(!otherType);
        QCOMPARE(otherType.error().kind, Kind::MissingContentType);

        // Other representations of the drag are never looked at.
        QMimeData text;
        // The text is a valid payload, but it is stored as plain text and not under the payload's
        // content type.
        text.setText(QString::fromUtf8(DragPayload::encode(contact)));
        QCOMPARE(DragPayload::read<ContextDrag>(text, &source).error().kind, Kind::MissingContentType);

        QMimeData large;
        // Leading spaces are allowed in JSON, so the content would parse; 65536 of them push it
        // over the size limit.
        large.setData(ContextDrag::contentType, QByteArray(64 * 1024, ' ') + DragPayload::encode(contact));
        QCOMPARE(DragPayload::read<ContextDrag>(large, &source).error().kind, Kind::TooLarge);
    }
};

TALVOR_TEST_MAIN(DragPayloadsTest)
#include "tst_dragpayloads.moc"
