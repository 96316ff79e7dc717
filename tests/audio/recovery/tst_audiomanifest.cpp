/*
 * Pins down the text form of a session manifest and the rules a manifest must meet to be read. One
 * test encodes a manifest, checks the raw bytes and decodes it again. The table test starts from
 * one valid JSON object and changes a single thing in each row, so that a refusal can come from
 * that rule alone. Further tests cover the size limit, the lenient reading of track totals and the
 * wording of errors.
 */
#include "audio/recovery/AudioManifestCodec.h"
#include "core/UuidText.h"
#include "core/WholeSecondDate.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Lets the error type be a column of a test table; the macro has to stand outside any namespace
// and before the first use as a column.
Q_DECLARE_METATYPE(talvor::AudioStoreError)

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// The letters in this id matter: they make its upper-case and lower-case forms differ, which the
// folder name and note id rows rely on.
const QUuid sessionID = QUuid::fromString(u"6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8"_s);
const QString folderName = uuidText(sessionID);

// The index is padded to six digits, so index 2 of the system track is named system-000002.f32.
// The start is a position on the session's timeline, not within the track's files.
QJsonObject chunk(const QString &track, qint64 index, qint64 start, qint64 count)
{
    return {{u"index"_s, index},
            {u"fileName"_s, u"%1-%2.f32"_s.arg(track).arg(index, 6, 10, QLatin1Char('0'))},
            {u"timelineStartSample"_s, start},
            {u"sampleCount"_s, count}};
}

// The total is passed in and not added up from the chunks, so that a row can make the two
// disagree.
QJsonObject track(const QString &kind, qint64 total, const QJsonArray &chunks, qint64 start = 0)
{
    return {{u"kind"_s, kind}, {u"timelineStartSample"_s, start}, {u"totalSamples"_s, total}, {u"chunks"_s, chunks}};
}

// A valid meeting manifest with one microphone chunk of 100 samples.
QJsonObject meeting()
{
    // The limit of 115200000 samples is 7200 seconds at 16000 samples a second. Two tracks are
    // expected but one is present, which is still valid.
    return {{u"schema"_s, 1},
            {u"id"_s, folderName},
            {u"kind"_s, u"meeting"_s},
            {u"title"_s, u"Planning / review"_s},
            {u"createdAt"_s, u"2025-03-01T09:30:00Z"_s},
            {u"updatedAt"_s, u"2025-03-01T09:35:00Z"_s},
            {u"state"_s, u"recording"_s},
            {u"sampleRate"_s, 16000},
            {u"maximumSamples"_s, 115200000},
            {u"expectedTrackCount"_s, 2},
            {u"tracks"_s, QJsonObject{{u"microphone"_s, track(u"microphone"_s, 100, {chunk(u"microphone"_s, 0, 0, 100)})}}}};
}

// An undefined value removes the key, which is how a row makes a field missing. The object is
// taken by value, so the shared valid manifest stays unchanged for the next row.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

QByteArray bytesOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class AudioManifestTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aWrittenManifestIsCompactSortedAndReadsBack()
    {
        AudioRecoveryManifest manifest;
        manifest.id = sessionID;
        manifest.kind = AudioSessionKind::Dictation;
        manifest.title = u"a/b"_s;
        manifest.createdAt = *parseWholeSecondDate(u"2025-03-01T09:30:00Z"_s);
        // Gives the date a fraction, which the whole-second text form cannot carry.
        manifest.updatedAt = manifest.createdAt.addingSeconds(0.75);
        manifest.maximumSamples = 28800000;
        manifest.tracks.insert(AudioTrackKind::Microphone,
                               AudioTrackManifest{AudioTrackKind::Microphone, 0, 7,
                                                  {AudioChunkManifest{0, u"microphone-000000.f32"_s, 0, 7}}});
        // The text is outside ASCII, so the round trip also covers its encoding. A transcript is
        // allowed here because the session is a dictation.
        manifest.dictationTranscript = DictationTranscriptManifest{u"Купить молоко"_s,
                                                                   DictationTranscriptState::PendingConsumer,
                                                                   manifest.createdAt};
        const QByteArray bytes = encodeAudioManifest(manifest);
        // The prefix fixes three things at once: no spaces, keys in sorted order at the top level,
        // and sorted again inside the transcript, where state comes before text.
        QVERIFY(bytes.startsWith(R"({"createdAt":"2025-03-01T09:30:00Z","dictationTranscript":{"state":"pendingConsumer")"));
        // A slash in a string is written with a backslash before it, so a plain slash in the
        // output would be a change of format.
        QVERIFY(bytes.contains(R"("title":"a\/b")"));
        // An optional part without a value is left out altogether, not written as null.
        QVERIFY(!bytes.contains("transcriptPublication"));

        const auto read = decodeAudioManifest(bytes, folderName);
        QVERIFY(read);
        // The fraction of a second is dropped on the way.
        manifest.updatedAt = manifest.createdAt;
        QCOMPARE(*read, manifest);
    }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("expected"); // -1 valid, else the error case

        // Held as int so that one column can carry either an error case or -1 for a valid
        // manifest.
        const int damaged = int(AudioStoreError::Case::ManifestDamaged);
        const QJsonObject valid = meeting();
        const auto tracksWith = [&](const QJsonObject &tracks) { return bytesOf(with(valid, u"tracks"_s, tracks)); };
        QTest::newRow("valid") << bytesOf(valid) << folderName << -1;
        QTest::newRow("empty file") << QByteArray() << folderName << damaged;
        // Another schema number gets an error of its own, so a format this code does not know is
        // told apart from a broken file.
        QTest::newRow("schema 2") << bytesOf(with(valid, u"schema"_s, 2)) << folderName
                                  << int(AudioStoreError::Case::UnsupportedFormat);
        // The id inside is right; the folder must match its upper-case form letter by letter.
        QTest::newRow("folder in lower case") << bytesOf(valid) << folderName.toLower() << damaged;
        QTest::newRow("missing title") << bytesOf(with(valid, u"title"_s, QJsonValue::Undefined)) << folderName
                                       << damaged;
        QTest::newRow("unknown state") << bytesOf(with(valid, u"state"_s, u"paused"_s)) << folderName << damaged;
        QTest::newRow("date with a fraction") << bytesOf(with(valid, u"createdAt"_s, u"2025-03-01T09:30:00.5Z"_s))
                                              << folderName << damaged;
        QTest::newRow("sample rate 48000") << bytesOf(with(valid, u"sampleRate"_s, 48000)) << folderName << damaged;
        QTest::newRow("maximum 0") << bytesOf(with(valid, u"maximumSamples"_s, 0)) << folderName << damaged;
        // The count must be 1 or 2, so the rows try the nearest value on each side.
        QTest::newRow("expected tracks 0") << bytesOf(with(valid, u"expectedTrackCount"_s, 0)) << folderName << damaged;
        QTest::newRow("expected tracks 3") << bytesOf(with(valid, u"expectedTrackCount"_s, 3)) << folderName << damaged;
        // The kind is stored twice, as the key and inside the track, and the two must agree.
        QTest::newRow("key and kind differ")
            << tracksWith({{u"system"_s, track(u"microphone"_s, 0, {})}}) << folderName << damaged;
        // A track that has begun but has no sealed chunk yet is valid, provided its total is 0.
        QTest::newRow("no chunks, total 0") << tracksWith({{u"system"_s, track(u"system"_s, 0, {})}}) << folderName << -1;
        QTest::newRow("no chunks, total 5") << tracksWith({{u"system"_s, track(u"system"_s, 5, {})}}) << folderName
                                            << damaged;
        // Indexes need to rise but may skip; the timeline may not. From the track's start at 10
        // the chunks run 10 + 1 = 11, 11 + 2 = 13 and 13 + 3 = 16, which makes the total of 6.
        QTest::newRow("indexes 0, 2, 5 contiguous")
            << tracksWith({{u"system"_s, track(u"system"_s, 6,
                                               {chunk(u"system"_s, 0, 10, 1), chunk(u"system"_s, 2, 11, 2),
                                                chunk(u"system"_s, 5, 13, 3)},
                                               10)}})
            << folderName << -1;
        // Sample 1 belongs to no chunk. The total of 3 is the true sum, so the gap is the only
        // fault.
        QTest::newRow("gap") << tracksWith({{u"system"_s, track(u"system"_s, 3,
                                                                 {chunk(u"system"_s, 0, 0, 1), chunk(u"system"_s, 1, 2, 2)})}})
                             << folderName << damaged;
        // The first chunk covers samples 0 and 1, and the second starts at 1 again. The sum is
        // right here too.
        QTest::newRow("overlap") << tracksWith({{u"system"_s, track(u"system"_s, 3, {chunk(u"system"_s, 0, 0, 2),
                                                                                       chunk(u"system"_s, 1, 1, 1)})}})
                                 << folderName << damaged;
        // The timeline and the total fit, but both entries would name the same file.
        QTest::newRow("repeated index") << tracksWith({{u"system"_s, track(u"system"_s, 2, {chunk(u"system"_s, 0, 0, 1),
                                                                                              chunk(u"system"_s, 0, 1, 1)})}})
                                        << folderName << damaged;
        // The name must be the one that follows from track and index, so an unpadded number is
        // refused.
        QJsonObject wrongName = chunk(u"system"_s, 0, 0, 1);
        wrongName.insert(u"fileName"_s, u"system-0.f32"_s);
        QTest::newRow("file name") << tracksWith({{u"system"_s, track(u"system"_s, 1, {wrongName})}}) << folderName
                                   << damaged;
        // The record itself is well formed; it is refused because the session is a meeting.
        QTest::newRow("dictation text in a meeting")
            << bytesOf(with(valid, u"dictationTranscript"_s,
                            QJsonObject{{u"text"_s, u"x"_s}, {u"state"_s, u"committed"_s},
                                        {u"updatedAt"_s, u"2025-03-01T09:30:00Z"_s}}))
            << folderName << damaged;
        // The note id is derived from the session id in lower case, although the folder uses upper
        // case.
        const QString noteID = u"meeting-transcript-"_s + folderName.toLower();
        // Adds the date that the publication rows share, so that each row lists just the fields it
        // is about.
        const auto publication = [&](const QJsonObject &record) {
            QJsonObject full = record;
            full.insert(u"updatedAt"_s, u"2025-03-01T09:30:00Z"_s);
            return bytesOf(with(valid, u"transcriptPublication"_s, full));
        };
        // A reservation has no folder yet; one that names a folder contradicts its state.
        QTest::newRow("reserved") << publication({{u"noteID"_s, noteID}, {u"state"_s, u"reserved"_s}}) << folderName << -1;
        QTest::newRow("reserved with folder")
            << publication({{u"noteID"_s, noteID}, {u"state"_s, u"reserved"_s}, {u"folderID"_s, u"f"_s}}) << folderName
            << damaged;
        // Once published, the record names a folder and a revision of at least 1, so revision 0 in
        // the following row is refused.
        QTest::newRow("published")
            << publication({{u"noteID"_s, noteID}, {u"state"_s, u"published"_s}, {u"folderID"_s, u"f"_s},
                            {u"noteRevision"_s, 3}})
            << folderName << -1;
        QTest::newRow("published at revision 0")
            << publication({{u"noteID"_s, noteID}, {u"state"_s, u"published"_s}, {u"folderID"_s, u"f"_s},
                            {u"noteRevision"_s, 0}})
            << folderName << damaged;
        QTest::newRow("another note")
            << publication({{u"noteID"_s, u"meeting-transcript-x"_s}, {u"state"_s, u"reserved"_s}}) << folderName
            << damaged;
    }

    void readingRules()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, folder);
        QFETCH(int, expected);
        const auto read = decodeAudioManifest(bytes, folder);
        // A valid row ends here, because there is no error to look at.
        if (expected < 0) {
            QVERIFY(read);
            return;
        }
        QVERIFY(!read);
        QCOMPARE(int(read.error().kind), expected);
    }

    void theSizeLimitIsOneMebibyte()
    {
        // Each x in the title adds one byte to the JSON, so the size without title text tells how
        // many are needed to hit a size exactly.
        const qsizetype baseSize = bytesOf(with(meeting(), u"title"_s, QString())).size();
        const auto ofSize = [&](qsizetype size) {
            return bytesOf(with(meeting(), u"title"_s, QString(size - baseSize, u'x')));
        };
        // Checks the helper first; otherwise a wrong size could make the two limit checks pass or
        // fail for no reason.
        QCOMPARE(ofSize(1048576).size(), 1048576);
        QVERIFY(decodeAudioManifest(ofSize(1048576), folderName));
        QVERIFY(!decodeAudioManifest(ofSize(1048577), folderName));
    }

    void aTotalCountingAnOpenChunkIsRecountedOnlyWhenAsked()
    {
        // The total says 250 while the one sealed chunk holds 100, as if 150 samples were still in
        // an open chunk. The strict reading refuses this; the recount takes the sum of the listed
        // chunks.
        QJsonObject manifest = with(meeting(), u"tracks"_s,
                                    QJsonObject{{u"microphone"_s, track(u"microphone"_s, 250,
                                                                        {chunk(u"microphone"_s, 0, 0, 100)})}});
        QVERIFY(!decodeAudioManifest(bytesOf(manifest), folderName));
        const auto recounted = decodeAudioManifest(bytesOf(manifest), folderName, ManifestTotals::Recounted);
        QVERIFY(recounted);
        QCOMPARE(recounted->tracks.value(AudioTrackKind::Microphone).totalSamples, 100);
    }

    void descriptions_data()
    {
        QTest::addColumn<AudioStoreError>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("schema") << AudioStoreError::unsupportedFormat(2) << u"Audio recovery format 2 is not supported."_s;
        // Sizes are shown in decimal megabytes: 268435456 / 1000000 gives 268.4. Zero is written
        // in bytes.
        QTest::newRow("space") << AudioStoreError::notEnoughDiskSpace(268435456, 0)
                               << u"Not enough disk space. Required: 268.4 MB; available: 0 bytes."_s;
        QTest::newRow("no audio") << AudioStoreError::of(AudioStoreError::Case::NoAudio)
                                  << u"The recording does not contain audio."_s;
    }

    void descriptions()
    {
        QFETCH(AudioStoreError, error);
        QFETCH(QString, text);
        QCOMPARE(error.description(), text);
    }
};

TALVOR_TEST_MAIN(AudioManifestTest)
#include "tst_audiomanifest.moc"
