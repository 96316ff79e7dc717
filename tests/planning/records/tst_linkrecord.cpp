/*
 * Covers the life of a link record: validation, merging of two copies, and reading and writing
 * JSON. Rows start from validLink() and change a copy, and failureOf() turns a result into an
 * optional error, so that success and each kind of failure fit one column. The tests also fix the
 * order of checks, since callers see only the first failure: schema version before fields,
 * receiver before argument, and validity before conflict. Decoding is kept apart from validation,
 * so a decoded record still has to be validated.
 */
#include "planning/records/LinkRecord.h"
#include "core/json/StrictJson.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

// The macro takes a single type argument and registers it for use in test columns. The optional is
// registered too because the validation table stores "no failure" as an empty one.
Q_DECLARE_METATYPE(talvor::LinkRecord)
Q_DECLARE_METATYPE(std::optional<talvor::LinkRecord::Invalid>)

namespace {

// The values are positional, so their order must follow the members of LinkRecord: schema version,
// ID, source, target, relation, creation time in milliseconds, deleted flag. The four strings
// share a type, and swapping two of them would still compile.
LinkRecord validLink()
{
    return {1, u"L1"_s, u"reminder-A"_s, u"note-B"_s, u"related"_s, 1700000000000, false};
}

// Works on a fresh valid record each time, so changes made for one row cannot leak into another.
template <typename Change>
LinkRecord changed(Change change)
{
    LinkRecord record = validLink();
    change(record);
    return record;
}

// error() is read only when the result holds a failure. Success becomes an empty optional, which
// compares unequal to every error.
std::optional<LinkRecord::Invalid> failureOf(const Result<void, LinkRecord::Invalid> &result)
{
    return result ? std::nullopt : std::optional(result.error());
}

} // namespace

class LinkRecordTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validation_data()
    {
        QTest::addColumn<LinkRecord>("record");
        QTest::addColumn<std::optional<LinkRecord::Invalid>>("failure");
        // The element type is spelled out because a row value must have exactly the type of its
        // column, and a bare std::nullopt does not.
        const auto ok = std::optional<LinkRecord::Invalid>();
        const auto field = std::optional(LinkRecord::Invalid::InvalidField);

        QTest::newRow("valid") << validLink() << ok;
        // The deleted flag has no influence on validity: a deleted link must satisfy the same
        // rules as a live one and is not refused for being deleted.
        QTest::newRow("deleted is not checked") << changed([](LinkRecord &r) { r.deleted = true; }) << ok;
        QTest::newRow("schema 2 with valid tokens") << changed([](LinkRecord &r) { r.schemaVersion = 2; })
                                                    << std::optional(LinkRecord::Invalid::UnsupportedSchemaVersion);
        // Both the schema and the ID are bad here. The version is judged first, since the field
        // rules are those of schema 1, so InvalidField must not appear.
        QTest::newRow("schema 2 beats a bad field") << changed([](LinkRecord &r) {
            r.schemaVersion = 2;
            r.id.clear();
        }) << std::optional(LinkRecord::Invalid::UnsupportedSchemaVersion);
        // Tokens may have up to 128 characters. The limit is tried on the ID and exceeded on the
        // relation, as both follow the same token rule.
        QTest::newRow("token of 128") << changed([](LinkRecord &r) { r.id = QString(128, u'a'); }) << ok;
        QTest::newRow("token of 129") << changed([](LinkRecord &r) { r.relation = QString(129, u'a'); }) << field;
        QTest::newRow("empty relation") << changed([](LinkRecord &r) { r.relation.clear(); }) << field;
        // The equals sign, plus and slash occur in standard Base64 text but are not token
        // characters, so such text cannot serve as an ID unchanged.
        QTest::newRow("equals sign") << changed([](LinkRecord &r) { r.sourceReferenceID = u"abc="_s; }) << field;
        QTest::newRow("plus sign") << changed([](LinkRecord &r) { r.targetReferenceID = u"a+b"_s; }) << field;
        QTest::newRow("slash") << changed([](LinkRecord &r) { r.id = u"a/b"_s; }) << field;
        QTest::newRow("space") << changed([](LinkRecord &r) { r.relation = u"is related"_s; }) << field;
        // A link must join two different references.
        QTest::newRow("same references") << changed([](LinkRecord &r) { r.targetReferenceID = r.sourceReferenceID; })
                                         << field;
        // Zero, the epoch itself, is the smallest creation time allowed.
        QTest::newRow("time 0") << changed([](LinkRecord &r) { r.createdAtMilliseconds = 0; }) << ok;
        QTest::newRow("time -1") << changed([](LinkRecord &r) { r.createdAtMilliseconds = -1; }) << field;
    }
    void validation()
    {
        QFETCH(LinkRecord, record);
        QFETCH(std::optional<LinkRecord::Invalid>, failure);
        QCOMPARE(failureOf(record.validate()), failure);
    }

    // Merging acts as a logical OR on the deleted flag. Whichever copy receives the other, the
    // result is deleted as soon as one of them is, so copies merged in different orders end up
    // equal.
    void deletionSpreadsWhateverTheOrder()
    {
        const LinkRecord live = validLink();
        const LinkRecord removed = changed([](LinkRecord &r) { r.deleted = true; });
        for (const auto &[receiver, other] : {std::pair(live, removed), std::pair(removed, live), std::pair(removed, removed)}) {
            const auto merged = receiver.merged(other);
            QVERIFY(merged);
            QCOMPARE(*merged, removed);
        }
        QCOMPARE(*live.merged(live), live);
    }

    void mergeRefusesConflictsAndInvalidCopies_data()
    {
        QTest::addColumn<LinkRecord>("other");
        QTest::addColumn<LinkRecord::Invalid>("failure");
        QTest::newRow("other relation") << changed([](LinkRecord &r) { r.relation = u"blocks"_s; })
                                        << LinkRecord::Invalid::Conflict;
        QTest::newRow("other time") << changed([](LinkRecord &r) { r.createdAtMilliseconds = 1; })
                                    << LinkRecord::Invalid::Conflict;
        // Links are directed. The same two ends the other way round make a different link and not
        // another copy of this one.
        QTest::newRow("swapped ends") << changed([](LinkRecord &r) { std::swap(r.sourceReferenceID, r.targetReferenceID); })
                                      << LinkRecord::Invalid::Conflict;
        // The time differs from the receiver's as well, yet the answer is InvalidField: the
        // argument is validated before the two copies are compared.
        QTest::newRow("invalid other") << changed([](LinkRecord &r) { r.createdAtMilliseconds = -5; })
                                       << LinkRecord::Invalid::InvalidField;
        QTest::newRow("other schema") << changed([](LinkRecord &r) { r.schemaVersion = 3; })
                                      << LinkRecord::Invalid::UnsupportedSchemaVersion;
    }
    // The last comparison swaps the roles and passes an argument with schema 9. In the conflict
    // rows the receiver is valid by itself, so the argument's UnsupportedSchemaVersion appears. In
    // the row with time -5 the receiver's own InvalidField must win.
    void mergeRefusesConflictsAndInvalidCopies()
    {
        QFETCH(LinkRecord, other);
        QFETCH(LinkRecord::Invalid, failure);
        const auto merged = validLink().merged(other);
        QVERIFY(!merged);
        QCOMPARE(merged.error(), failure);
        // The receiver is checked first.
        QCOMPARE(other.merged(changed([](LinkRecord &r) { r.schemaVersion = 9; })).error(),
                 failure == LinkRecord::Invalid::Conflict ? LinkRecord::Invalid::UnsupportedSchemaVersion : failure);
    }

    void jsonRequiresAllSevenKeys()
    {
        const QJsonObject json = validLink().toJson();
        QCOMPARE(json.size(), 7);
        QCOMPARE(*LinkRecord::fromJson(QJsonValue(json)), validLink());
        // Removing one key at a time shows that none has a default. The error must also name the
        // missing key in its coding path, and the key is printed if decoding succeeds by mistake.
        for (const QString &key : json.keys()) {
            QJsonObject without = json;
            without.remove(key);
            const auto decoded = LinkRecord::fromJson(QJsonValue(without));
            QVERIFY2(!decoded, qPrintable(key));
            QCOMPARE(decoded.error().kind, JsonDecodeError::Kind::KeyNotFound);
            QCOMPARE(decoded.error().codingPath, key);
        }
        // The number 0 is not taken as false. A value of the wrong JSON type is an error of its
        // own, distinct from a missing key.
        QJsonObject mistyped = json;
        mistyped.insert(u"deleted"_s, 0);
        QCOMPARE(LinkRecord::fromJson(QJsonValue(mistyped)).error().kind, JsonDecodeError::Kind::TypeMismatch);
    }

    // The text has the right keys and types but breaks several rules at once: schema 5, an empty
    // ID, equal references and a negative time. Decoding must still succeed, and the later
    // validate() reports the schema first.
    void decodingDoesNotValidate()
    {
        const auto decoded = LinkRecord::fromJson(parseStrictJson(
            "{\"schemaVersion\":5,\"id\":\"\",\"sourceReferenceID\":\"x\",\"targetReferenceID\":\"x\","
            "\"relation\":\"r\",\"createdAtMilliseconds\":-3,\"deleted\":false}").value());
        QVERIFY(decoded);
        QCOMPARE(decoded->schemaVersion, 5);
        QCOMPARE(failureOf(decoded->validate()), LinkRecord::Invalid::UnsupportedSchemaVersion);
    }
};

TALVOR_TEST_MAIN(LinkRecordTest)
#include "tst_linkrecord.moc"
