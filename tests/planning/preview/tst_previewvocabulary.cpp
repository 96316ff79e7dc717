/*
 * Checks the preview object kinds, the references that pair a kind with a key, and the links that
 * join two references. Kinds are written as raw texts, and both key strings and JSON use those
 * texts. Payloads go through `json` first and then to the fromJson functions, whose errors carry a
 * kind and a path to the bad value.
 */
#include "core/json/StrictJson.h"
#include "localization/Localization.h"
#include "planning/preview/PreviewLink.h"
#include "planning/preview/PreviewObjectKind.h"
#include "planning/preview/PreviewReference.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>

using namespace talvor;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(talvor::JsonDecodeError::Kind)

namespace {
// The result is unwrapped without a check, so payloads passed here must be well-formed JSON. The
// errors under test then come from the record decoders and not from the parser.
QJsonValue json(const QByteArray &text)
{
    return parseStrictJson(text).value();
}
} // namespace

class PreviewVocabularyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kindsRoundTripTheirRawValuesInOrder()
    {
        // The order matters as well as the texts: the list is compared with the order in which
        // allPreviewObjectKinds() gives the kinds.
        const QStringList expected{u"task"_s, u"event"_s, u"note"_s, u"recording"_s, u"person"_s, u"project"_s, u"reminderList"_s};
        QStringList raw;
        for (PreviewObjectKind kind : allPreviewObjectKinds()) {
            raw.append(rawValue(kind));
            QCOMPARE(previewObjectKindFromRawValue(rawValue(kind)), kind);
            // A kind has to hash like its raw text under the same seed, so hashing the enum's
            // number instead would fail.
            QCOMPARE(qHash(kind, 7), qHash(rawValue(kind), 7));
        }
        QCOMPARE(raw, expected);
    }

    void unknownRawValuesGiveNoKind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("capitalised") << u"Task"_s;
        QTest::newRow("lower-case list") << u"reminderlist"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("padded") << u" task"_s;
        QTest::newRow("calendar") << u"calendar"_s;
    }
    void unknownRawValuesGiveNoKind()
    {
        QFETCH(QString, text);
        QCOMPARE(previewObjectKindFromRawValue(text), std::nullopt);
    }

    void displayNamesFollowTheInterfaceLanguage()
    {
        Localization::shared().setLanguage(Localization::Language::English);
        // The shown name can differ from the raw value: this kind is stored as "recording" but
        // displayed as "Transcript".
        QCOMPARE(displayName(PreviewObjectKind::Recording), u"Transcript"_s);
        QCOMPARE(displayName(PreviewObjectKind::Person), u"Contact"_s);
        QCOMPARE(displayName(PreviewObjectKind::ReminderList), u"List"_s);
        Localization::shared().setLanguage(Localization::Language::Russian);
        QCOMPARE(displayName(PreviewObjectKind::Recording), u"Транскрипция"_s);
        QCOMPARE(displayName(PreviewObjectKind::Task), u"Задача"_s);
    }

    void keyStringsJoinKindAndKeyUnescaped_data()
    {
        QTest::addColumn<PreviewReference>("reference");
        QTest::addColumn<QString>("expected");
        QTest::newRow("task") << PreviewReference{PreviewObjectKind::Task, u"ABC"_s} << u"task:ABC"_s;
        // A colon in the key is left alone. No kind's raw value contains one, so the first colon
        // still ends the kind: "reminderList", then "x:y".
        QTest::newRow("colon in key") << PreviewReference{PreviewObjectKind::ReminderList, u"x:y"_s} << u"reminderList:x:y"_s;
        QTest::newRow("empty key") << PreviewReference{PreviewObjectKind::Task, QString()} << u"task:"_s;
    }
    void keyStringsJoinKindAndKeyUnescaped()
    {
        QFETCH(PreviewReference, reference);
        QFETCH(QString, expected);
        QCOMPARE(reference.keyString(), expected);
    }

    void referencesAreEqualByKindAndCanonicalKey()
    {
        const PreviewReference task{PreviewObjectKind::Task, u"K1"_s};
        const PreviewReference event{PreviewObjectKind::Event, u"K1"_s};
        QVERIFY(!(task == event));
        QVERIFY(task.keyString() != event.keyString());

        // "é" precomposed and decomposed are one text.
        const PreviewReference composed{PreviewObjectKind::Note, u"caf\u00E9"_s};
        const PreviewReference decomposed{PreviewObjectKind::Note, u"cafe\u0301"_s};
        // The two keys hold different code units, U+00E9 against e and U+0301, so comparing the
        // strings directly would call them unequal.
        QVERIFY(composed == decomposed);
        // Equal references must hash alike, or a QSet could keep both.
        QCOMPARE(qHash(composed, 3), qHash(decomposed, 3));
        QSet<PreviewReference> set{composed, decomposed, task, event};
        // Four go in; the two spellings of the note merge, while the task and event with key "K1"
        // stay apart.
        QCOMPARE(set.size(), 3);
    }

    void referencesDecodeWithBothKeysRequired_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<JsonDecodeError::Kind>("errorKind");
        // Only fills the column in rows that decode, where the error kind is never read.
        const auto none = JsonDecodeError::Kind::DataCorrupted;
        QTest::newRow("both keys") << QByteArray(R"({"kind":"event","key":"E1"})") << true << none;
        QTest::newRow("extra key ignored") << QByteArray(R"({"kind":"event","key":"E1","colour":"red"})") << true << none;
        // The value is a string, as it should be, but names no kind, which counts as corrupt data.
        // A missing key, a null and a wrong type each have an error kind of their own below.
        QTest::newRow("unknown kind") << QByteArray(R"({"kind":"calendar","key":"E1"})") << false
                                      << JsonDecodeError::Kind::DataCorrupted;
        QTest::newRow("no key") << QByteArray(R"({"kind":"event"})") << false << JsonDecodeError::Kind::KeyNotFound;
        QTest::newRow("null kind") << QByteArray(R"({"kind":null,"key":"E1"})") << false
                                   << JsonDecodeError::Kind::ValueNotFound;
        QTest::newRow("numeric key") << QByteArray(R"({"kind":"event","key":1})") << false
                                     << JsonDecodeError::Kind::TypeMismatch;
        QTest::newRow("array") << QByteArray(R"(["event","E1"])") << false << JsonDecodeError::Kind::TypeMismatch;
    }
    void referencesDecodeWithBothKeysRequired()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, decodes);
        QFETCH(JsonDecodeError::Kind, errorKind);
        const auto reference = PreviewReference::fromJson(json(payload));
        QCOMPARE(reference.hasValue(), decodes);
        // A result holds either a reference or an error, so each branch reads only the side that
        // exists.
        if (decodes)
            QCOMPARE(*reference, (PreviewReference{PreviewObjectKind::Event, u"E1"_s}));
        else
            QCOMPARE(reference.error().kind, errorKind);
    }

    void linksRoundTripThroughJson()
    {
        // The two ends have different kinds and keys, so a decoder that swapped them or read one
        // twice would fail.
        const PreviewLink link{u"L1"_s, {PreviewObjectKind::Task, u"R1"_s}, {PreviewObjectKind::Note, u"N/1"_s}};
        const auto decoded = PreviewLink::fromJson(QJsonValue(link.toJson()));
        QVERIFY(decoded);
        QCOMPARE(*decoded, link);
        QCOMPARE(link.toJson().value(u"second"_s).toObject().value(u"kind"_s).toString(), u"note"_s);
    }

    void aLinkWithABadReferenceNamesWhere()
    {
        // The first reference is valid and only the kind "x" in the second is unknown, so the path
        // must join the outer key and the inner one: "second.kind".
        const auto decoded = PreviewLink::fromJson(json(R"({"id":"L","first":{"kind":"task","key":"a"},"second":{"kind":"x","key":"b"}})"));
        QVERIFY(!decoded);
        QCOMPARE(decoded.error().kind, JsonDecodeError::Kind::DataCorrupted);
        QCOMPARE(decoded.error().codingPath, u"second.kind"_s);
    }
};

TALVOR_TEST_MAIN(PreviewVocabularyTest)
#include "tst_previewvocabulary.moc"
