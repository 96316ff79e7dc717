/*
 * Checks encodeCanonical and decodeCanonical, which turn planning records into one fixed JSON form
 * and back. RecordGenerator makes random records, LooseWriter respells their JSON without changing
 * the content, and checkCanonicalForm runs each record through both. Hand-written payloads then
 * cover exact bytes, refused input and decoder errors. Both random helpers draw from the same
 * generator with a fixed seed, so a failing run can be repeated.
 */
#include "planning/records/LinkRecord.h"
#include "planning/records/CanonicalPlanningCodec.h"
#include "tests/planning/records/PlanningRecordFixtures.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>
#include <limits>

using namespace talvor;
using namespace talvor::test;
using namespace talvor::PlanningExtensions;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(talvor::JsonDecodeError::Kind)

namespace {

// With 11 record types this makes 1650 records, each decoded in canonical form, in loose form and
// with an extra key.
constexpr int recordsPerType = 150;

// Random record content: texts with characters that need escaping, non-ASCII and astral
// characters, integers across 64 bits, doubles that test the shortest form.
class RecordGenerator {
public:
    // The seed fixes the whole sequence. Adding or moving a draw in any method changes all the
    // values that come after it.
    explicit RecordGenerator(quint32 seed) : m_random(seed) {}

    // Returned by reference so that LooseWriter continues the same sequence; a copy would repeat
    // numbers and leave this generator where it was.
    QRandomGenerator &random() { return m_random; }
    bool coin() { return m_random.bounded(2) == 0; }

    QString text()
    {
        static const QList<char32_t> specials{0x00, 0x01, 0x09, 0x0A, 0x1F, u'"', u'\\', u'/', 0x7F, 0xE9, 0x416,
                                              0x301, 0x2028, 0xFEFF, 0xFFFD, 0x4E2D, 0x1F600, 0x10FFFF, 0x212A};
        QString result;
        // The length, 0 to 12 characters, is drawn once in the initialiser. Drawing it in the
        // condition would pick a new limit on every pass.
        for (int i = 0, length = m_random.bounded(13); i < length; ++i) {
            // The first choice covers 0x20 to 0x7E, the printable ASCII characters. A character
            // above U+FFFF becomes two UTF-16 units, so the QString can be longer than `length`.
            const char32_t c = coin() ? char32_t(0x20 + m_random.bounded(0x5F)) : specials.at(m_random.bounded(specials.size()));
            result += QString::fromUcs4(&c, 1);
        }
        return result;
    }

    std::optional<QString> optionalText() { return coin() ? std::optional(text()) : std::nullopt; }

    qint64 integer()
    {
        switch (m_random.bounded(6)) {
        case 0: return std::numeric_limits<qint64>::max();
        case 1: return std::numeric_limits<qint64>::min();
        // This is 2 to the power 53 plus 1, the first whole number a double cannot hold. A codec
        // that passed integers through double would return 9007199254740992.
        case 2: return 9007199254740993;
        case 3: return qint64(m_random.generate64());
        case 4: return m_random.bounded(-1000, 1000);
        default: return 1700000000000 + m_random.bounded(1000000);
        }
    }

    double number()
    {
        // Includes negative zero, the smallest and largest positive doubles, and
        // 0.30000000000000004, which needs all 17 digits to differ from 0.3.
        static const QList<double> specials{0.0, -0.0, 0.1, 1800, 2700.5, 1e-7, 1e21, 5e-324, 1.7976931348623157e308, 0.30000000000000004};
        if (coin())
            return specials.at(m_random.bounded(specials.size()));
        // Scales a fraction below 1 by a power of ten from -10 to 29, to reach both plain and
        // exponent notation.
        return m_random.generateDouble() * std::pow(10.0, m_random.bounded(-10, 30));
    }

    QStringList texts()
    {
        QStringList list;
        for (int i = 0, count = m_random.bounded(4); i < count; ++i)
            list.append(text());
        return list;
    }

    template <typename Revision, typename Fill>
    QList<Revision> revisions(Fill fill)
    {
        QList<Revision> list;
        for (int i = 0, count = m_random.bounded(4); i < count; ++i) {
            // Id and parents are common to all revision types, and `fill` sets the rest. The
            // parents are random texts that need not name any revision in the list, so the codec
            // must accept graphs that a validator would refuse.
            Revision revision;
            revision.id = text();
            revision.parents = texts();
            fill(revision);
            list.append(revision);
        }
        return list;
    }

    PlanningObject object()
    {
        // Values in a braced list are evaluated from left to right, so the draws happen in member
        // order and a seed gives the same record each time. Function arguments would not promise
        // that.
        return {integer(), text(), text(), optionalText(), integer(), {text()}};
    }
    PlanningLocator locator()
    {
        return {integer(), text(), text(), text(), integer(), {text(), text(), text(), text(), text()}, coin()};
    }
    LinkRecord link() { return {integer(), text(), text(), text(), text(), integer(), coin()}; }
    PlanningSlot slotV1()
    {
        return {integer(), text(), text(), revisions<PlanningSlot::Revision>([this](PlanningSlot::Revision &revision) {
                    // Left out about half the time, so payloads both with and without the key are
                    // tested.
                    revision.startMilliseconds = coin() ? std::optional(integer()) : std::nullopt;
                    revision.durationMinutes = integer();
                    revision.timeZone = text();
                })};
    }
    PlanningSlotV2 slotV2()
    {
        return {integer(), text(), text(), revisions<PlanningSlotV2::Revision>([this](PlanningSlotV2::Revision &revision) {
                    revision.startMilliseconds = coin() ? std::optional(integer()) : std::nullopt;
                    revision.durationSeconds = number();
                    revision.timeZone = text();
                })};
    }
    SourceDescriptor sourceDescriptor() { return {integer(), text(), text(), text(), text(), text()}; }
    IdentityEdge identityEdge() { return {integer(), text(), text(), text(), text(), text(), text(), text(), coin()}; }
    DocumentHint documentHint() { return {integer(), text(), text(), text(), text()}; }
    ContactLocator contactLocator() { return {integer(), text(), text(), optionalText(), optionalText(), coin()}; }
    ListOrder listOrder()
    {
        return {integer(), text(), revisions<ListOrder::Revision>([this](ListOrder::Revision &revision) {
                    revision.calendarReferenceIDs = texts();
                })};
    }
    DocumentRestoreRedirect restoreRedirect() { return {integer(), text(), text(), text(), coin()}; }

private:
    QRandomGenerator m_random;
};

// The same JSON content as `value` in another form: keys in random order, white space
// between tokens, characters escaped at random, integers sometimes written as 60.0 or 6e1.
class LooseWriter {
public:
    // Holds only a reference, so the generator must outlive the writer.
    explicit LooseWriter(QRandomGenerator &random) : m_random(random) {}

    QByteArray write(const QJsonValue &value)
    {
        // Every value brings its own leading and trailing white space, so the nested calls need
        // none added around commas.
        QByteArray out = space();
        switch (value.type()) {
        case QJsonValue::Object: {
            const QJsonObject object = value.toObject();
            // keys() returns the names sorted; without the shuffle the loose form would keep a
            // fixed key order.
            QStringList keys = object.keys();
            std::shuffle(keys.begin(), keys.end(), m_random);
            out += '{';
            for (qsizetype i = 0; i < keys.size(); ++i)
                out += (i ? ","_ba : QByteArray()) + string(keys[i]) + space() + ':' + write(object.value(keys[i]));
            out += space() + '}';
            break;
        }
        case QJsonValue::Array: {
            const QJsonArray array = value.toArray();
            out += '[';
            for (qsizetype i = 0; i < array.size(); ++i)
                out += (i ? ","_ba : QByteArray()) + write(array.at(i));
            out += space() + ']';
            break;
        }
        case QJsonValue::String: out += string(value.toString()); break;
        case QJsonValue::Double: out += number(value); break;
        // Booleans and null. QJsonDocument writes only arrays and objects at the top, so the value
        // is wrapped and the brackets are cut off again: [true] becomes true.
        default: out += QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        }
        return out + space();
    }

private:
    QByteArray space()
    {
        // The empty entry is there twice, so two draws in five add no white space.
        static const QList<QByteArray> spaces{"", "", " ", "\n\t", "\r\n  "};
        return spaces.at(m_random.bounded(spaces.size()));
    }

    QByteArray string(const QString &text)
    {
        QByteArray out = "\"";
        // Goes by code point and not by UTF-16 unit, so a surrogate pair is either escaped whole
        // or written whole as UTF-8.
        for (const char32_t c : text.toUcs4()) {
            // Control characters, quotes and backslashes must be escaped for valid JSON; any other
            // character is escaped one time in three.
            if (c < 0x20 || c == u'"' || c == u'\\' || m_random.bounded(3) == 0) {
                for (QChar unit : QString::fromUcs4(&c, 1))
                    out += QByteArray("\\u") + QByteArray::number(unit.unicode(), 16).rightJustified(4, '0');
            } else if (c == u'/' && m_random.bounded(2) == 0) {
                out += "\\/";
            } else {
                out += QString::fromUcs4(&c, 1).toUtf8();
            }
        }
        return out + '"';
    }

    QByteArray number(const QJsonValue &value)
    {
        // The smallest qint64 doubles as the mark for "not a whole number". A value that really is
        // that number also counts as not integral here, and the type check below writes it in
        // full.
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        // The mark is tested before std::abs, because the smallest qint64 has no positive
        // counterpart. The limit of 2 to the power 53 keeps to integers that a double can hold
        // exactly.
        const bool integral = whole != std::numeric_limits<qint64>::min() && std::abs(whole) < (qint64(1) << 53);
        // One time in three 60 is written as 60.0 or 60e0, which a decoder must still accept as
        // the integer 60.
        if (integral && m_random.bounded(3) == 0)
            return QByteArray::number(whole) + (m_random.bounded(2) ? ".0" : "e0");
        // Integers kept as 64-bit values are written with all their digits, since going through
        // double would round 9007199254740993.
        if (value.toVariant().typeId() == QMetaType::LongLong)
            return QByteArray::number(value.toInteger());
        // 17 significant digits are enough to read back exactly the same double.
        return QByteArray::number(value.toDouble(), 'g', 17);
    }

    QRandomGenerator &m_random;
};

QJsonObject parsedObject(const QByteArray &bytes)
{
    // Input that does not parse, or is not an object, gives an empty object and no error, so
    // callers must test for that where it matters.
    return QJsonDocument::fromJson(bytes).object();
}

bool isUnsupportedRecord(const CanonicalDecodeError &error)
{
    // The cause is a variant. This tells a payload that is refused as unsupported from one that
    // failed in the JSON decoder, whose cause is a JsonDecodeError.
    return error.cause == CanonicalDecodeError::Cause(PlanningError::UnsupportedRecord);
}

} // namespace

class CanonicalPlanningCodecTest : public QObject {
    Q_OBJECT

    // Decode, encode, compare: the canonical bytes decode to the record and encode to the
    // same bytes; a loose form of the same content decodes to the record; one more key, at
    // the top or in a nested object, is refused.
    template <typename Record>
    void checkCanonicalForm(const Record &record, QRandomGenerator &random)
    {
        const QByteArray bytes = canonical(record);
        const auto decoded = decodeCanonical<Record>(bytes);
        // The payload is the failure message, since a random record could not be identified
        // otherwise.
        QVERIFY2(decoded, bytes.constData());
        QVERIFY2(*decoded == record, bytes.constData());
        QCOMPARE(canonical(*decoded), bytes);

        // Written from the canonical bytes, so the content is the same and only the spelling
        // differs.
        const QByteArray loose = LooseWriter(random).write(QJsonValue(parsedObject(bytes)));
        const auto decodedLoose = decodeCanonical<Record>(loose);
        QVERIFY2(decodedLoose, loose.constData());
        QVERIFY2(*decodedLoose == record, loose.constData());

        QJsonObject extended = parsedObject(bytes);
        extended.insert(u"extra"_s, 1);
        // The extended object is encoded canonically again, so the unknown key is the only reason
        // left to refuse it. Extra keys in nested objects have rows of their own in
        // nonCanonicalPayloadsAreRefused.
        const auto refused = decodeCanonical<Record>(canonicalPlanningJson(extended).value());
        QVERIFY(!refused && isUnsupportedRecord(refused.error()));
    }

    template <typename Record, typename Generate>
    void checkGenerated(Generate generate)
    {
        // Each record type starts again from the same seed, so adding a type does not change the
        // records made for the others.
        RecordGenerator generator(20240501);
        for (int i = 0; i < recordsPerType; ++i) {
            checkCanonicalForm(generate(generator), generator.random());
            // A failed QVERIFY or QCOMPARE returns only from the helper it stands in. Without this
            // check the loop would go on and report failure after failure.
            if (QTest::currentTestFailed())
                return;
        }
    }

private Q_SLOTS:
    void generatedRecordsKeepTheirCanonicalForm()
    {
        checkGenerated<PlanningObject>([](RecordGenerator &g) { return g.object(); });
        checkGenerated<PlanningLocator>([](RecordGenerator &g) { return g.locator(); });
        checkGenerated<LinkRecord>([](RecordGenerator &g) { return g.link(); });
        checkGenerated<PlanningSlot>([](RecordGenerator &g) { return g.slotV1(); });
        checkGenerated<PlanningSlotV2>([](RecordGenerator &g) { return g.slotV2(); });
        checkGenerated<SourceDescriptor>([](RecordGenerator &g) { return g.sourceDescriptor(); });
        checkGenerated<IdentityEdge>([](RecordGenerator &g) { return g.identityEdge(); });
        checkGenerated<DocumentHint>([](RecordGenerator &g) { return g.documentHint(); });
        checkGenerated<ContactLocator>([](RecordGenerator &g) { return g.contactLocator(); });
        checkGenerated<ListOrder>([](RecordGenerator &g) { return g.listOrder(); });
        checkGenerated<DocumentRestoreRedirect>([](RecordGenerator &g) { return g.restoreRedirect(); });
    }

    // The bytes themselves: stored payloads are compared byte for byte, so their form is fixed.
    void canonicalBytesAreFixed()
    {
        // The title and document id bring in a quote, a slash, a line break and a non-ASCII
        // letter. The expected bytes show sorted keys, a slash written as \/, and é left as raw
        // UTF-8.
        PlanningObject object = planningObject();
        object.documentID = u"D/1"_s;
        object.snapshot.title = u"Café \"1/2\"\n"_s;
        QCOMPARE(canonical(object),
                 QByteArray("{\"createdAtMilliseconds\":1700000000000,\"documentID\":\"D\\/1\",\"objectType\":\"event\","
                            "\"referenceID\":\"event-E1\",\"schemaVersion\":1,\"snapshot\":{\"title\":\"Caf\xC3\xA9 "
                            "\\\"1\\/2\\\"\\n\"}}"));
        // Without a start the key is left out and not written as null, and 2700.5 keeps its
        // shortest form.
        QCOMPARE(canonical(slotV2({revisionV2(1, {}, std::nullopt, 2700.5)})),
                 QByteArray("{\"id\":\"slot2-reminder-R1\",\"reminderReferenceID\":\"reminder-R1\",\"revisions\":[{"
                            "\"durationSeconds\":2700.5,\"id\":\"00000000-0000-4000-8000-000000000001\",\"parents\":[],"
                            "\"timeZone\":\"Europe\\/Berlin\"}],\"schemaVersion\":2}"));
    }

    void nonCanonicalPayloadsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("payload");
        // Each row starts from a payload that decodes and changes one thing, so a refusal can only
        // come from that change.
        const QByteArray object = canonical(planningObject());
        // Encoded without a start, so the row that inserts a null start does not repeat a key.
        const QByteArray slot = canonical(slotV2({revisionV2(1, {}, std::nullopt)}));
        const QByteArray contact = canonical(contactLocator());
        // Cuts off the closing brace, adds the member and closes again: {"a":1} with "b":2 becomes
        // {"a":1,"b":2}.
        const auto with = [](const QByteArray &payload, const QByteArray &member) { return payload.chopped(1) + ',' + member + '}'; };
        QTest::newRow("object documentID null") << with(object, "\"documentID\":null");
        QTest::newRow("object extra key") << with(object, "\"colour\":\"red\"");
        QTest::newRow("object nested extra key")
            << QByteArray(object).replace("{\"title\":\"Standup\"}", "{\"title\":\"Standup\",\"subtitle\":\"\"}");
        QTest::newRow("revision start null") << QByteArray(slot).replace("\"parents\":[]", "\"parents\":[],\"startMilliseconds\":null");
        QTest::newRow("revision extra key") << QByteArray(slot).replace("\"parents\":[]", "\"parents\":[],\"note\":1");
        QTest::newRow("contact phone null") << with(contact, "\"phone\":null");
        // Qt's parser drops a U+FEFF that begins a string, raw or escaped, and one before the text.
        QTest::newRow("text begins with a raw U+FEFF")
            << QByteArray(object).replace("\"Standup\"", "\"\xEF\xBB\xBFStandup\"");
        QTest::newRow("text begins with an escaped U+FEFF")
            << QByteArray(object).replace("\"Standup\"", "\"\\uFEFFStandup\"");
        QTest::newRow("U+FEFF before the payload") << QByteArray("\xEF\xBB\xBF") + object;
    }
    void nonCanonicalPayloadsAreRefused()
    {
        QFETCH(QByteArray, payload);
        const QJsonObject parsed = parsedObject(payload);
        // Shows that the payload is still a JSON object for Qt's parser, so a row whose edit broke
        // the syntax is noticed here and not taken for a refusal.
        QVERIFY(!parsed.isEmpty());
        bool refused = false;
        // The record type is chosen by a key that only one kind of payload here has: slots have
        // revisions, planning objects have objectType, and the rest are contact locators.
        if (parsed.contains(u"revisions"_s)) {
            const auto decoded = decodeCanonical<PlanningSlotV2>(payload);
            refused = !decoded && isUnsupportedRecord(decoded.error());
        } else if (parsed.contains(u"objectType"_s)) {
            const auto decoded = decodeCanonical<PlanningObject>(payload);
            refused = !decoded && isUnsupportedRecord(decoded.error());
        } else {
            const auto decoded = decodeCanonical<ContactLocator>(payload);
            refused = !decoded && isUnsupportedRecord(decoded.error());
        }
        // If a replace() in the data found nothing to change, the payload would still decode and
        // this would fail, so such a row cannot pass unnoticed.
        QVERIFY(refused);
    }

    void aByteOrderMarkInsideATextIsKept()
    {
        PlanningObject object = planningObject();
        object.snapshot.title = u"Stand\uFEFFup \\ufeff"_s;
        const QByteArray bytes = canonical(object);
        QCOMPARE(decodeCanonical<PlanningObject>(bytes).value(), object);
        // The same content spelled otherwise: escapes and white space do not matter.
        const QByteArray spelled = QByteArray(bytes).replace("\xEF\xBB\xBF", "\\uFEFF").replace("\\\\", "\\u005c").replace(":", " : ");
        // Makes sure the replacements did change the bytes. Spacing out every colon leaves the
        // content alone only because no text in this object contains a colon.
        QVERIFY(spelled != bytes);
        QCOMPARE(decodeCanonical<PlanningObject>(spelled).value(), object);
    }

    void payloadsThatDoNotDecodeFailWithTheDecodersError_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<JsonDecodeError::Kind>("kind");
        // The edited rows search for exact canonical text such as "schemaVersion":1, so they
        // depend on the encoder adding no white space.
        const QByteArray object = canonical(planningObject());
        QTest::newRow("empty") << QByteArray() << JsonDecodeError::Kind::DataCorrupted;
        QTest::newRow("array of two numbers") << QByteArray("[1,2]") << JsonDecodeError::Kind::TypeMismatch;
        // A null payload counts as a missing value, whereas an array is a value of the wrong type.
        QTest::newRow("null") << QByteArray("null") << JsonDecodeError::Kind::ValueNotFound;
        QTest::newRow("not json") << QByteArray("{schemaVersion:1}") << JsonDecodeError::Kind::DataCorrupted;
        // JSON requires a digit after the decimal point, so "1." must fail even though many number
        // parsers accept it.
        QTest::newRow("lenient number") << QByteArray(object).replace("\"schemaVersion\":1", "\"schemaVersion\":1.")
                                        << JsonDecodeError::Kind::DataCorrupted;
        QTest::newRow("missing key") << QByteArray(object).replace("\"objectType\":\"event\",", "")
                                     << JsonDecodeError::Kind::KeyNotFound;
        // 1.5 is a number, so this is not a type mismatch; the value just does not fit an integer,
        // which counts as corrupt data.
        QTest::newRow("fractional integer") << QByteArray(object).replace("\"schemaVersion\":1", "\"schemaVersion\":1.5")
                                            << JsonDecodeError::Kind::DataCorrupted;
        QTest::newRow("string for integer") << QByteArray(object).replace("\"schemaVersion\":1", "\"schemaVersion\":\"1\"")
                                            << JsonDecodeError::Kind::TypeMismatch;
    }
    void payloadsThatDoNotDecodeFailWithTheDecodersError()
    {
        QFETCH(QByteArray, payload);
        QFETCH(JsonDecodeError::Kind, kind);
        const auto decoded = decodeCanonical<PlanningObject>(payload);
        QVERIFY(!decoded);
        // get_if gives null when the cause is a PlanningError, so the next check must come before
        // the error is read. The pointer refers into `decoded`, which has to stay alive.
        const auto *error = std::get_if<JsonDecodeError>(&decoded.error().cause);
        QVERIFY(error);
        QCOMPARE(error->kind, kind);
    }

    void anIdentityEdgeDecodesWhateverItsKind()
    {
        // The codec checks the form of an edge and not the meaning of its kind, so an unknown kind
        // must survive the round trip.
        const IdentityEdge edge = changed(identityEdge(), [](IdentityEdge &e) { e.kind = u"somethingElse"_s; });
        QCOMPARE(*decodeCanonical<IdentityEdge>(canonical(edge)), edge);
    }

    void numbersJsonCannotCarryAreTheEncodersError()
    {
        for (double duration : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            // Calls encodeCanonical directly, because the fixture helper `canonical` would end the
            // program on this error.
            const auto encoded = encodeCanonical(slotV2({revisionV2(1, {}, std::nullopt, duration)}));
            QVERIFY(!encoded);
            // The path gives the list index as well as the key, so the error points at the one
            // revision that cannot be written.
            QCOMPARE(encoded.error().codingPath, u"revisions[0].durationSeconds"_s);
        }
    }
};

TALVOR_TEST_MAIN(CanonicalPlanningCodecTest)
#include "tst_canonicalplanningcodec.moc"
