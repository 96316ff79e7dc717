/*
 * Pins down how a diagnostic event is built, written as JSON, read back and judged eligible for
 * upload. The first tests cover the parts an event is made of: buckets, stored texts, the
 * machine's architecture and the cleaned header texts. The later ones start from an event made by
 * the fixtures, change a few fields, and pass it through toJson, fromJson or isUploadEligible. The
 * stored spellings are written out as literals, so a renamed value shows up here as a failure.
 */
#include "diagnostics/DiagnosticEvent.h"
#include "platform/bundle/BundleInfo.h"
#include "tests/diagnostics/DiagnosticsFixtures.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QSysInfo>

#include <limits>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

class DiagnosticEventTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each bucket includes its lower bound and excludes its upper one: 0.999 is still under_1s,
    // while 1.0 is already 1_5s.
    void durationsFallInTheirBuckets_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("bucket");
        QTest::newRow("negative") << -3.0 << u"under_1s"_s;
        // Comparisons with NaN are false, so its bucket would otherwise hang on how the conditions
        // are ordered; this row fixes it to the lowest.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << u"under_1s"_s;
        QTest::newRow("just under 1") << 0.999 << u"under_1s"_s;
        QTest::newRow("1") << 1.0 << u"1_5s"_s;
        QTest::newRow("5") << 5.0 << u"5_30s"_s;
        QTest::newRow("30") << 30.0 << u"30_120s"_s;
        QTest::newRow("120") << 120.0 << u"over_120s"_s;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << u"over_120s"_s;
    }

    void durationsFallInTheirBuckets()
    {
        QFETCH(double, seconds);
        QFETCH(QString, bucket);
        QCOMPARE(rawValue(durationBucket(seconds)), bucket);
    }

    void memoryFallsInItsCategory_data()
    {
        // Made 64 bits wide before the shift, so that products such as 32 * gib do not overflow an
        // int.
        constexpr quint64 gib = quint64(1) << 30;
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("category");
        QTest::newRow("8 GiB") << 8 * gib << u"up_to_8_gib"_s;
        // 9 * 1073741824 is 9663676416, and this is one less. A size between 8 and 9 GiB thus
        // still counts as 8.
        QTest::newRow("a byte under 9 GiB") << quint64(9663676415) << u"up_to_8_gib"_s;
        QTest::newRow("9 GiB") << 9 * gib << u"9_15_gib"_s;
        QTest::newRow("16 GiB") << 16 * gib << u"16_31_gib"_s;
        QTest::newRow("32 GiB") << 32 * gib << u"32_plus_gib"_s;
    }

    void memoryFallsInItsCategory()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, category);
        QCOMPARE(rawValue(memoryCategory(bytes)), category);
    }

    void storedTextsOfTheMachineClassesReadBack()
    {
        QCOMPARE(fromRawValue<DiagnosticArchitecture>(u"x86_64"), std::optional(DiagnosticArchitecture::X86_64));
        QCOMPARE(fromRawValue<DiagnosticArchitecture>(u"unknown"), std::optional(DiagnosticArchitecture::Unknown));
        // Stored texts are matched by case: "success" is the spelling that is written, so
        // "Success" gives nothing.
        QCOMPARE(fromRawValue<DiagnosticOutcome>(u"Success"), std::nullopt);
        QCOMPARE(fromRawValue<DiagnosticOutcome>(u""), std::nullopt);
        // Adding or removing an error code changes this count, and the number here has to follow.
        QCOMPARE(allCases<DiagnosticErrorCode>().size(), 19);
        QCOMPARE(allCases<DiagnosticAppLanguage>().last(), DiagnosticAppLanguage::Unknown);
    }

    // Every event used to claim an arm64 processor; it names the one the program runs on.
    void theArchitectureIsTheMachinesOwn()
    {
        const QString built = QSysInfo::buildCpuArchitecture();
        // An architecture other than these two is expected as Unknown rather than as the nearest
        // match.
        const DiagnosticArchitecture expected = built == u"x86_64"_s ? DiagnosticArchitecture::X86_64
                                                : built == u"arm64"_s ? DiagnosticArchitecture::Arm64
                                                                      : DiagnosticArchitecture::Unknown;
        QCOMPARE(currentArchitecture(), expected);
        QCOMPARE(DiagnosticProcessFacts::current().architecture, expected);
        if (built != u"arm64"_s)
            QVERIFY(currentArchitecture() != DiagnosticArchitecture::Arm64);
    }

    void theHeaderComesFromTheBundleAndTheSystem()
    {
        // An empty bundle still yields a usable header, with fallback texts in place of the two
        // missing entries.
        const DiagnosticProcessFacts missing = DiagnosticProcessFacts::from(BundleInfo(QJsonObject{}));
        QCOMPARE(missing.appVersion, u"0.0.0"_s);
        QCOMPARE(missing.buildNumber, u"0"_s);
        // The build number is a JSON number here, not a text, so it falls back to "0"; the version
        // beside it is kept.
        const DiagnosticProcessFacts mistyped = DiagnosticProcessFacts::from(
            BundleInfo(QJsonObject{{u"CFBundleShortVersionString"_s, u"2.1"_s}, {u"CFBundleVersion"_s, 7}}));
        QCOMPARE(mistyped.appVersion, u"2.1"_s);
        QCOMPARE(mistyped.buildNumber, u"0"_s);

        // Two numbers are kept: a third is cut off, a missing second becomes 0, and a text without
        // numbers gives 0.0.
        QCOMPARE(diagnosticOSVersionText(u"14.6.1"_s), u"14.6"_s);
        QCOMPARE(diagnosticOSVersionText(u"15.0"_s), u"15.0"_s);
        QCOMPARE(diagnosticOSVersionText(u"12"_s), u"12.0"_s);
        QCOMPARE(diagnosticOSVersionText(u"unknown"_s), u"0.0"_s);

        const QString unknown = u"unknown"_s;
        QCOMPARE(diagnosticKernelText("6.1.0-18-amd64", unknown), u"6.1.0-18-amd64"_s);
        // The length is passed because the array would otherwise end at the zero byte: 7
        // characters, the zero and 7 more make 15. The result stops at the zero, and what follows
        // is dropped.
        QCOMPARE(diagnosticKernelText(QByteArray("Mac14,2\0garbage", 15), unknown), u"Mac14,2"_s);
        // A text of 33 characters is replaced as a whole by the fallback, not shortened. The same
        // happens below for a space, a slash and an empty text.
        QCOMPARE(diagnosticKernelText(QByteArray(33, 'a'), unknown), unknown);
        QCOMPARE(diagnosticKernelText("Standard PC", unknown), unknown);
        QCOMPARE(diagnosticKernelText("a/b", unknown), unknown);
        QCOMPARE(diagnosticKernelText("", unknown), unknown);
    }

    void theChannelFollowsTheEndpoint_data()
    {
        // The path is optional because a program without a configuration has none to give; that
        // case shares its channel with an unfamiliar path.
        QTest::addColumn<std::optional<QString>>("path");
        QTest::addColumn<QString>("channel");
        QTest::newRow("v2") << std::optional(u"/functions/v1/diagnostics-v2"_s) << u"app_store"_s;
        QTest::newRow("another path") << std::optional(u"/functions/v1/other"_s) << u"public_beta"_s;
        QTest::newRow("no configuration") << std::optional<QString>() << u"public_beta"_s;
    }

    void theChannelFollowsTheEndpoint()
    {
        QFETCH(std::optional<QString>, path);
        QFETCH(QString, channel);
        const DiagnosticEvent event = DiagnosticEvent::make(DiagnosticEventName::AppLaunch, QUuid::createUuid(),
                                                            QUuid::createUuid(), path, DiagnosticAppLanguage::German,
                                                            Date(1000), testFacts());
        QCOMPARE(event.releaseChannel, channel);
        // Neither the region nor the disk category is passed to make() or held in testFacts(), so
        // these are the values make() itself fills in.
        QCOMPARE(event.deviceRegion, u"ZZ"_s);
        QCOMPARE(event.diskCategory, DiagnosticDiskCategory::Unknown);
        QCOMPARE(event.appLanguage, DiagnosticAppLanguage::German);
    }

    void aBareEventIsWrittenWithTheHeaderOnly()
    {
        // The time is 08:05:09.75 UTC on 2026-01-31. The text expected below ends in 09Z, so the
        // fraction is cut off and not rounded up to 10.
        DiagnosticEvent event = testEvent(Date::fromUnixSeconds(1769846709.75));
        // testEvent() sets these three, so they are cleared to leave the fields that are written
        // for every event.
        event.feature.reset();
        event.operation.reset();
        event.outcome.reset();
        const QJsonObject bare = event.toJson();
        // An unset optional field that was written after all, even as null, would raise this
        // count.
        QCOMPARE(bare.size(), 17);
        QCOMPARE(bare.value(u"occurredAt"_s).toString(), u"2026-01-31T08:05:09Z"_s);
        QCOMPARE(bare.value(u"id"_s).toString(), event.id.toString(QUuid::WithoutBraces).toUpper());

        event.outcome = DiagnosticOutcome::Success;
        const QJsonObject withOutcome = event.toJson();
        QCOMPARE(withOutcome.value(u"outcome"_s).toString(), u"success"_s);
        QVERIFY(!withOutcome.contains(u"durationBucket"_s));
    }

    void readingTakesNullsAsAbsentAndRefusesWhatDoesNotFit_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("reads");
        QTest::newRow("feature null") << u"feature"_s << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("unknown key") << u"colour"_s << QJsonValue(u"blue"_s) << true;
        QTest::newRow("lower-case id") << u"id"_s << QJsonValue(u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"_s) << true;
        // Undefined marks a key to be taken out of the object, unlike the Null of the first row,
        // which stays in it as a value.
        QTest::newRow("region missing") << u"deviceRegion"_s << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("schema as text") << u"schema"_s << QJsonValue(u"1"_s) << false;
        QTest::newRow("bad UUID") << u"sessionID"_s << QJsonValue(u"not-a-uuid"_s) << false;
        QTest::newRow("unknown name") << u"name"_s << QJsonValue(u"app_crash"_s) << false;
        QTest::newRow("outcome in capitals") << u"outcome"_s << QJsonValue(u"SUCCESS"_s) << false;
        QTest::newRow("installed as text") << u"modelInstalled"_s << QJsonValue(u"true"_s) << false;
        // Dates are read in one form, whole seconds ending in Z, which is the form toJson()
        // writes.
        QTest::newRow("date with a fraction") << u"occurredAt"_s << QJsonValue(u"2026-01-31T08:05:09.5Z"_s) << false;
        QTest::newRow("date with an offset") << u"occurredAt"_s << QJsonValue(u"2026-01-31T08:05:09+01:00"_s) << false;
    }

    void readingTakesNullsAsAbsentAndRefusesWhatDoesNotFit()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, reads);
        // The object starts as one that reads, so the single changed key decides the result.
        QJsonObject object = testEvent().toJson();
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        const std::optional<DiagnosticEvent> read = DiagnosticEvent::fromJson(object);
        QCOMPARE(read.has_value(), reads);
        // testEvent() had set the feature to Notes, so an empty field shows that the null was
        // taken as absent.
        if (read && key == u"feature"_s)
            QCOMPARE(read->feature, std::nullopt);
    }

    // Writing drops the fraction of a second, so an event keeps its equality through JSON only if
    // its time has none.
    void anEventReadsBackEqualOnlyOnAWholeSecond()
    {
        const DiagnosticEvent whole = testEvent(Date(800000000));
        QCOMPARE(DiagnosticEvent::fromJson(whole.toJson()), std::optional(whole));

        DiagnosticEvent everything = testEvent(Date(800000000));
        // These are optional fields testEvent() leaves unset; together with its own three they
        // show that each survives the trip.
        everything.errorCode = DiagnosticErrorCode::AiRequestFailure;
        everything.errorCategory = DiagnosticErrorCategory::Unavailable;
        everything.durationBucket = DiagnosticDurationBucket::From5To30s;
        everything.modelID = DiagnosticEngine::GemmaModel;
        everything.modelVersion = u"2.0.1"_s;
        // False rather than true, so that a stored false which came back as absent would be
        // noticed.
        everything.modelInstalled = false;
        QCOMPARE(DiagnosticEvent::fromJson(everything.toJson()), std::optional(everything));

        const DiagnosticEvent fraction = testEvent(Date(800000000.25));
        const std::optional<DiagnosticEvent> read = DiagnosticEvent::fromJson(fraction.toJson());
        // Checked first, since the lines below dereference the optional.
        QVERIFY(read);
        QVERIFY(*read != fraction);
        // The .25 is gone, and that alone makes the two events differ.
        QCOMPARE(read->occurredAt, Date(800000000));
    }

    // Name, operation and error code can each decide. OperationResult passes with Open but not
    // with ViewDwell, and Open itself does not pass under FeatureUsed.
    void onlyEventsMeantToLeaveTheMachineAreEligible_data()
    {
        QTest::addColumn<DiagnosticEventName>("name");
        QTest::addColumn<std::optional<DiagnosticOperation>>("operation");
        QTest::addColumn<std::optional<DiagnosticErrorCode>>("code");
        QTest::addColumn<bool>("eligible");
        using Name = DiagnosticEventName;
        using Operation = DiagnosticOperation;
        // Carries the column's exact type, which QtTest checks when a row is filled.
        const std::optional<DiagnosticErrorCode> none;
        QTest::newRow("result of an open") << Name::OperationResult << std::optional(Operation::Open) << none << true;
        QTest::newRow("dwell") << Name::OperationResult << std::optional(Operation::ViewDwell) << none << false;
        QTest::newRow("interaction") << Name::OperationResult << std::optional(Operation::Interaction) << none << false;
        // This row and the next differ only in the error code: too little disk space keeps the
        // event back, a wrong checksum does not.
        QTest::newRow("disk space") << Name::ModelDownloadResult << std::optional(Operation::ModelDownload)
                                    << std::optional(DiagnosticErrorCode::ModelInsufficientDiskSpace) << false;
        QTest::newRow("checksum") << Name::ModelDownloadResult << std::optional(Operation::ModelDownload)
                                  << std::optional(DiagnosticErrorCode::ModelChecksumMismatch) << true;
        QTest::newRow("feature used") << Name::FeatureUsed << std::optional(Operation::Open) << none << false;
        QTest::newRow("engaged") << Name::SessionEngaged << std::optional<Operation>() << none << false;
        QTest::newRow("progress") << Name::ModelDownloadProgress << std::optional<Operation>() << none << false;
        QTest::newRow("onboarding") << Name::OnboardingResult << std::optional<Operation>() << none << false;
        QTest::newRow("launch") << Name::AppLaunch << std::optional(Operation::Launch) << none << true;
        QTest::newRow("engine") << Name::EngineSelected << std::optional(Operation::AiRequest) << none << true;
    }

    void onlyEventsMeantToLeaveTheMachineAreEligible()
    {
        QFETCH(DiagnosticEventName, name);
        QFETCH(std::optional<DiagnosticOperation>, operation);
        QFETCH(std::optional<DiagnosticErrorCode>, code);
        QFETCH(bool, eligible);
        // The feature and the failed outcome set by testEvent() stay the same in each row, so the
        // three columns alone make the difference.
        DiagnosticEvent event = testEvent(Date(0), testToken(), name);
        event.operation = operation;
        event.errorCode = code;
        QCOMPARE(event.isUploadEligible(), eligible);
    }
};

// The test class is declared in a .cpp file, so the code moc generates for it has to be included
// after the class.
TALVOR_TEST_MAIN(DiagnosticEventTest)
#include "tst_diagnosticevent.moc"
