/*
 * Drives the recovery store through whole recordings and through folders left by an interrupted
 * run, and checks the files and the manifest as well as the results. Live tests begin a session
 * and a track, append, finish and often reopen the store to prove that the state comes from disk.
 * Repair tests write a manifest and chunk files by hand and then list the sessions, because
 * listing is what triggers the repair. Open chunks end in .part and sealed ones in .f32, and the
 * manifest lists the sealed ones.
 */
#include "audio/recovery/AudioManifestCodec.h"
#include "core/UuidText.h"
#include "tests/audio/recovery/AudioStoreFixture.h"
#include "tests/support/TestMain.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>
#include <sys/stat.h>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

using Case = AudioStoreError::Case;

// Keeps the permission bits only, without the file type, so the result compares directly with
// values such as 0600.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 0777;
}

// Sorted by name, so the list can be compared with a fixed one whatever order the file system
// returns.
QStringList filesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A file that cannot be opened gives an empty object, so the comparisons that follow fail on
// missing values instead of ending the run.
QJsonObject manifestOnDisk(const QString &folder)
{
    QFile file(QDir(folder).filePath(u"manifest.json"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

AudioRecoveryConfiguration smallChunks()
{
    // The two numbers differ on purpose of the tests below: 8 unsynced samples trigger a sync
    // before a chunk of 10 is full, so each threshold can be reached with a few samples.
    AudioRecoveryConfiguration configuration;
    configuration.samplesPerChunk = 10;
    configuration.syncIntervalSamples = 8;
    return configuration;
}

} // namespace

class AudioRecoveryStoreTest : public QObject {
    Q_OBJECT

    // A session folder as a program killed during a meeting leaves it: state recording, the
    // tracks begun but none finished.
    static AudioSessionHandle interruptedMeeting(AudioStoreFixture &f, Date createdAt)
    {
        AudioRecoveryManifest manifest;
        manifest.id = QUuid::createUuid();
        manifest.kind = AudioSessionKind::Meeting;
        manifest.title = u"Crashed"_s;
        manifest.createdAt = createdAt;
        manifest.updatedAt = createdAt;
        manifest.maximumSamples = 115200000;
        manifest.expectedTrackCount = 2;
        // Both tracks start with a total of 0 and no chunks, so the manifest knows nothing of the
        // chunk files a test adds; the repair has to find them in the folder.
        manifest.tracks.insert(AudioTrackKind::Microphone, AudioTrackManifest{AudioTrackKind::Microphone, 0, 0, {}});
        manifest.tracks.insert(AudioTrackKind::System, AudioTrackManifest{AudioTrackKind::System, 0, 0, {}});
        const QString folder = QDir(f.root()).filePath(uuidText(manifest.id));
        // Creates the root as well when no session has been begun through the store yet.
        QDir().mkpath(folder);
        writeBytes(QDir(folder).filePath(u"manifest.json"_s), encodeAudioManifest(manifest));
        return AudioSessionHandle{manifest.id};
    }

private Q_SLOTS:
    void aRecordingIsCutIntoSealedChunksAndReadsBack()
    {
        AudioStoreFixture f(smallChunks());
        const AudioSessionHandle session = f.begin(AudioSessionKind::Meeting, 7200, 2);
        QCOMPARE(modeOf(f.root()), mode_t(0700));
        QCOMPARE(modeOf(f.sessionFolder(session)), mode_t(0700));
        f.beginTrack(session);
        // 25 samples in two calls: the first crosses a chunk boundary within the call.
        QVERIFY(f.append(session, ramp(0, 13)));
        // Of 13 samples, 10 fill and seal chunk 0 and the other 3 wait in the open chunk 1.
        QCOMPARE(filesOf(f.sessionFolder(session)),
                 (QStringList{u"manifest.json"_s, u"microphone-000000.f32"_s, u"microphone-000001.part"_s}));
        // Now 3 + 12 = 15 samples go through chunk 1: it is sealed at 10, and 5 remain in an open
        // chunk 2 until the session is finished.
        QVERIFY(f.append(session, ramp(13, 12)));
        // A recording session is never offered while it records.
        QVERIFY(f.listed().isEmpty());

        // Finishing the session also seals the track still open, so no separate finishTrack is
        // needed here.
        const auto finished = waitForTask(f.store->finishSession(session));
        QVERIFY(finished);
        QCOMPARE(finished->duration, 25.0 / 16000.0);
        QVERIFY(finished->hasMicrophoneAudio);
        // Two tracks were expected, but the system track was never begun; the flags tell what was
        // recorded, not what was planned.
        QVERIFY(!finished->hasSystemAudio);
        QCOMPARE(filesOf(f.sessionFolder(session)),
                 (QStringList{u"manifest.json"_s, u"microphone-000000.f32"_s, u"microphone-000001.f32"_s,
                              u"microphone-000002.f32"_s}));
        for (const QString &file : filesOf(f.sessionFolder(session)))
            QCOMPARE(modeOf(QDir(f.sessionFolder(session)).filePath(file)), mode_t(0600));
        QCOMPARE(manifestOnDisk(f.sessionFolder(session))[u"state"_s].toString(), u"ready"_s);

        // Read back after a restart: from disk, with every sample where it was.
        f.reopen(smallChunks());
        QCOMPARE(f.listed(), QList<AudioRecoverySession>{*finished});
        // The end is exclusive: 5 to 30 asks for 25 samples. Samples 5 to 24 exist, which makes
        // 20, and the remaining 5 positions are filled with zeros.
        const auto samples = waitForTask(f.store->readMixedSamples(session, 5, 30));
        QVERIFY(samples);
        QCOMPARE(samples->size(), 25);
        QCOMPARE(samples->mid(0, 20), ramp(5, 20));
        QCOMPARE(samples->mid(20), QList<float>(5, 0.0f));
        QCOMPARE(waitForTask(f.store->sessionSampleCount(session)).value(), 25);
    }

    // A limit of 12.5 samples is rounded down to 12. The first 8 fit, the next call stores 4 of
    // its 8 and still reports the limit, and a later call stores nothing.
    void theTrackLimitStoresWhatFitsThenRefuses()
    {
        AudioStoreFixture f(smallChunks());
        // 12 samples at most.
        const AudioSessionHandle session = f.begin(AudioSessionKind::Dictation, 12.5 / 16000.0);
        f.beginTrack(session);
        QVERIFY(f.append(session, ramp(0, 8)));
        QVERIFY(isStoreFailure(f.append(session, ramp(8, 8)), Case::MaximumDurationReached));
        QVERIFY(isStoreFailure(f.append(session, ramp(16, 1)), Case::MaximumDurationReached));
        // Reaching the limit does not close the track; it can still be finished, and the 12
        // samples read back.
        QVERIFY(waitForTask(f.store->finishTrack(AudioTrackKind::Microphone, session)));
        QCOMPARE(waitForTask(f.store->readMixedSamples(session, 0, 12)).value(), ramp(0, 12));
        // An empty buffer is no call at all, even for a session nobody knows.
        QVERIFY(f.append(AudioSessionHandle{QUuid::createUuid()}, {}));
        QVERIFY(isStoreFailure(f.append(AudioSessionHandle{QUuid::createUuid()}, {1.0f}), Case::TrackNotInitialized));
    }

    void freeSpaceIsCheckedAtTheStartAndEverySyncInterval()
    {
        AudioStoreFixture f(smallChunks());
        // One byte less than needed. The requirement of 652070912 is 536870912 plus the audio at
        // four bytes a sample: 1800 * 16000 * 4 = 115200000 for one track.
        f.freeBytes->store(652070911);
        auto refused = waitForTask(f.store->beginSession(AudioSessionKind::Dictation, u""_s, 1, 1800));
        QVERIFY(!refused);
        QCOMPARE(std::get<AudioStoreError>(refused.error()), AudioStoreError::notEnoughDiskSpace(652070912, 652070911));
        f.freeBytes->store(0);
        refused = waitForTask(f.store->beginSession(AudioSessionKind::Meeting, u""_s, 2, 7200));
        // The same sum for two tracks of 7200 seconds: 536870912 + 2 * 460800000 = 1458470912.
        QCOMPARE(std::get<AudioStoreError>(refused.error()), AudioStoreError::notEnoughDiskSpace(1458470912, 0));
        // The check comes before anything is created, so a refused start leaves no folder behind.
        QVERIFY(QDir(f.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

        f.freeBytes->store(qint64(1) << 40);
        const AudioSessionHandle session = f.begin(AudioSessionKind::Dictation, 1800);
        f.beginTrack(session);
        // Lowered after the session has begun, so that the check made while recording is the one
        // that fails.
        f.freeBytes->store(1000);
        // The check runs only once 8 unsynced samples have gathered.
        QVERIFY(f.append(session, ramp(0, 5)));
        // The second call brings the unsynced samples to 10, past the interval of 8. While
        // recording the requirement is a fixed 268435456 bytes, whatever the planned length.
        const auto low = f.append(session, ramp(5, 5));
        QVERIFY(!low);
        QCOMPARE(std::get<AudioStoreError>(low.error()), AudioStoreError::notEnoughDiskSpace(268435456, 1000));
        // What was written stays counted and is sealed by the finish.
        QVERIFY(waitForTask(f.store->finishTrack(AudioTrackKind::Microphone, session)));
        // All 10 count although the second append returned an error: that error means the
        // recording should stop, not that its samples were lost.
        QCOMPARE(waitForTask(f.store->sessionSampleCount(session)).value(), 10);
    }

    void aSessionWithoutAudioIsDeleted()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = f.begin();
        f.beginTrack(session);
        // Finishing a track never begun, or twice, is no error.
        QVERIFY(waitForTask(f.store->finishTrack(AudioTrackKind::System, session)));
        const auto first = waitForTask(f.store->finishSession(session));
        // An empty session is reported as an error and its folder is removed in the same step.
        QVERIFY(!first && isStoreError(first.error(), Case::NoAudio));
        QVERIFY(!QFileInfo::exists(f.sessionFolder(session)));
        const auto second = waitForTask(f.store->finishSession(session));
        // After the deletion the session is unknown, so a second finish gives a different error,
        // while discarding it again counts as success.
        QVERIFY(!second && isStoreError(second.error(), Case::SessionNotFound));
        QVERIFY(waitForTask(f.store->discardSession(session)));
    }

    void aManifestWrittenWhileATrackIsOpenStaysReadable()
    {
        AudioStoreFixture f(smallChunks());
        const AudioSessionHandle session = f.begin(AudioSessionKind::Meeting, 7200, 2);
        // System audio arrives before the microphone track begins, which writes the manifest.
        f.beginTrack(session, AudioTrackKind::System);
        QVERIFY(f.append(session, ramp(0, 14), AudioTrackKind::System));
        f.beginTrack(session, AudioTrackKind::Microphone);
        const QJsonObject system = manifestOnDisk(f.sessionFolder(session))[u"tracks"_s][u"system"_s].toObject();
        // Of the 14 system samples 10 are sealed and 4 are in the open chunk. Counting all 14
        // would contradict the listed chunks, and a strict reading would refuse the manifest.
        QCOMPARE(system[u"totalSamples"_s].toInteger(), 10);

        // The program ends here: the next run repairs the session with all 14 samples.
        f.reopen(smallChunks());
        const QList<AudioRecoverySession> listed = f.listed();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().duration, 14.0 / 16000.0);
        QCOMPARE(waitForTask(f.store->readMixedSamples(session, 0, 14)).value(), ramp(0, 14));
    }

    void aManifestWhoseOnlyFaultIsTheOpenTotalIsRepaired()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = interruptedMeeting(f, Date(1000));
        const QString folder = f.sessionFolder(session);
        // An older writer counted the unsealed samples in the total.
        QJsonObject manifest = manifestOnDisk(folder);
        // JSON objects are values: each level is copied out, changed and put back from the inside
        // outwards, or the change would not reach the manifest.
        QJsonObject tracks = manifest[u"tracks"_s].toObject();
        QJsonObject microphone = tracks[u"microphone"_s].toObject();
        // The total says 3 while no chunk is listed. The 3 samples are in the .part file written
        // below, so the recount has something to find.
        microphone[u"totalSamples"_s] = 3;
        tracks[u"microphone"_s] = microphone;
        manifest[u"tracks"_s] = tracks;
        writeBytes(QDir(folder).filePath(u"manifest.json"_s), QJsonDocument(manifest).toJson(QJsonDocument::Compact));
        writeBytes(QDir(folder).filePath(u"microphone-000000.part"_s), floatBytes(ramp(0, 3)));
        QCOMPARE(f.listed().size(), 1);
        QCOMPARE(waitForTask(f.store->readMixedSamples(session, 0, 3)).value(), ramp(0, 3));
    }

    void aCrashedMeetingIsRepairedOnce()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = interruptedMeeting(f, Date(1000));
        const QString folder = f.sessionFolder(session);
        // Chunk 0 is complete but missing from the manifest. Chunk 1 holds two samples and two
        // stray bytes, 10 bytes in all, as if the writing had stopped within a sample.
        writeBytes(QDir(folder).filePath(u"microphone-000000.f32"_s), floatBytes(ramp(0, 100)));
        writeBytes(QDir(folder).filePath(u"microphone-000001.part"_s), floatBytes(ramp(100, 2)) + "xy");
        writeBytes(QDir(folder).filePath(u"system-000000.part"_s), floatBytes(QList<float>(4, 0.25f)));

        const QList<AudioRecoverySession> listed = f.listed();
        QCOMPARE(listed.size(), 1);
        QVERIFY(listed.first().hasMicrophoneAudio && listed.first().hasSystemAudio);
        QCOMPARE(filesOf(folder), (QStringList{u"manifest.json"_s, u"microphone-000000.f32"_s,
                                               u"microphone-000001.f32"_s, u"system-000000.f32"_s}));
        // The incomplete sample is cut off before the chunk is sealed: 10 bytes become 8, which is
        // two samples.
        QCOMPARE(QFileInfo(QDir(folder).filePath(u"microphone-000001.f32"_s)).size(), 8);
        const QJsonObject manifest = manifestOnDisk(folder);
        QCOMPARE(manifest[u"state"_s].toString(), u"ready"_s);
        QCOMPARE(manifest[u"tracks"_s][u"microphone"_s][u"totalSamples"_s].toInteger(), 102);
        // Starts are rebuilt from the lengths in order: chunk 0 has 100 samples, so chunk 1 starts
        // at 100 and the total is 102.
        QCOMPARE(manifest[u"tracks"_s][u"microphone"_s][u"chunks"_s][1][u"timelineStartSample"_s].toInteger(), 100);
        // The system track lasts for 4 samples, so just the first four positions are a sum; after
        // them the microphone is heard alone.
        QList<float> expected = ramp(0, 102);
        for (int index = 0; index < 4; ++index)
            expected[index] += 0.25f;
        QCOMPARE(waitForTask(f.store->readMixedSamples(session, 0, 102)).value(), expected);

        // A later run finds nothing to change.
        const QDateTime written = QFileInfo(QDir(folder).filePath(u"manifest.json"_s)).lastModified();
        // With the clock an hour on, a repeated repair would also write a new date; the unchanged
        // file time shows that the manifest was not written again.
        f.clock.advance(3600);
        f.reopen();
        QCOMPARE(f.listed(), listed);
        QCOMPARE(QFileInfo(QDir(folder).filePath(u"manifest.json"_s)).lastModified(), written);
    }

    // The counts list the chunks of the microphone first and then those of the system track, as
    // they stand in the manifest after the repair.
    void repairOfChunkFiles_data()
    {
        QTest::addColumn<QStringList>("files"); // name:samples, or name:bytes! for a torn size
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QList<qint64>>("listedCounts");
        QTest::addColumn<bool>("kept");

        // Three bytes are less than one sample, so the file is removed. The session stays because
        // the other track has audio.
        QTest::newRow("a .part of 3 bytes") << QStringList{u"microphone-000000.part:3!"_s, u"system-000000.f32:5"_s}
                                            << QStringList{u"system-000000.f32"_s} << QList<qint64>{5} << true;
        // Neither file holds a whole sample, so nothing can be recovered and the whole folder
        // goes.
        QTest::newRow("nothing but torn bytes") << QStringList{u"microphone-000000.part:3!"_s, u"system-000000.part:2!"_s}
                                                << QStringList{} << QList<qint64>{} << false;
        // Index 0 exists both sealed and open, and 1 is taken, so the open chunk moves to the next
        // free index, 2. It therefore comes last on the timeline: 2, 4, 3.
        QTest::newRow("same index sealed and unsealed, next name taken")
            << QStringList{u"microphone-000000.f32:2"_s, u"microphone-000000.part:3"_s, u"microphone-000001.f32:4"_s}
            << QStringList{u"microphone-000000.f32"_s, u"microphone-000001.f32"_s, u"microphone-000002.f32"_s}
            << QList<qint64>{2, 4, 3} << true;
        // Index 2 is missing, yet chunk 3 keeps its name; its samples simply follow those of chunk
        // 1.
        QTest::newRow("gaps in the indexes are kept")
            << QStringList{u"microphone-000000.f32:1"_s, u"microphone-000001.f32:2"_s, u"microphone-000003.f32:3"_s}
            << QStringList{u"microphone-000000.f32"_s, u"microphone-000001.f32"_s, u"microphone-000003.f32"_s}
            << QList<qint64>{1, 2, 3} << true;
        // A plain number parser would accept +00001 as 1. Such a file and the .wav stay in the
        // folder but are not counted as audio.
        QTest::newRow("signs and foreign names are left alone")
            << QStringList{u"microphone-+00001.f32:2"_s, u"microphone-000002.wav:2"_s, u"microphone-000000.f32:1"_s}
            << QStringList{u"microphone-+00001.f32"_s, u"microphone-000000.f32"_s, u"microphone-000002.wav"_s}
            << QList<qint64>{1} << true;
        // With a limit of 10, the first chunk takes 7 and the second is counted with the 3 samples
        // that still fit.
        QTest::newRow("more than the maximum") << QStringList{u"microphone-000000.f32:7"_s, u"microphone-000001.f32:7"_s}
                                               << QStringList{u"microphone-000000.f32"_s, u"microphone-000001.f32"_s}
                                               << QList<qint64>{7, 3} << true;
    }

    void repairOfChunkFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, after);
        QFETCH(QList<qint64>, listedCounts);
        QFETCH(bool, kept);
        AudioStoreFixture f;
        const AudioSessionHandle session = interruptedMeeting(f, Date(1000));
        const QString folder = f.sessionFolder(session);
        // The "more than the maximum" case needs a small limit.
        QJsonObject manifest = manifestOnDisk(folder);
        // Set for each row; the other rows stay below it, the largest having 2 + 4 + 3 = 9
        // samples.
        manifest[u"maximumSamples"_s] = 10;
        writeBytes(QDir(folder).filePath(u"manifest.json"_s), QJsonDocument(manifest).toJson(QJsonDocument::Compact));
        for (const QString &file : files) {
            const QString name = file.section(u':', 0, 0);
            QString size = file.section(u':', 1);
            // Read before the next line removes the mark from the text. So part:3! becomes 3
            // bytes, while part:3 becomes 3 samples, or 12 bytes.
            const bool torn = size.endsWith(u'!');
            const qsizetype count = size.remove(u'!').toLongLong();
            writeBytes(QDir(folder).filePath(name), torn ? QByteArray(count, 'x') : floatBytes(ramp(0, count)));
        }
        const QList<AudioRecoverySession> listed = f.listed();
        QCOMPARE(listed.size(), kept ? 1 : 0);
        // No samples at all means no session: it is missing from the list and its folder is
        // deleted.
        if (!kept) {
            QVERIFY(!QFileInfo::exists(folder));
            return;
        }
        QStringList expected = after;
        // The table leaves out the manifest, which each kept folder has; sorting again puts it
        // where the file list shows it.
        expected.append(u"manifest.json"_s);
        expected.sort();
        QCOMPARE(filesOf(folder), expected);
        QList<qint64> counts;
        const QJsonObject tracks = manifestOnDisk(folder)[u"tracks"_s].toObject();
        // The fixed order of the two names makes the counts comparable with the table.
        for (const QString &track : {u"microphone"_s, u"system"_s}) {
            for (const QJsonValue &chunk : tracks[track][u"chunks"_s].toArray())
                counts.append(chunk[u"sampleCount"_s].toInteger());
        }
        QCOMPARE(counts, listedCounts);
    }

    void unreadableFoldersAreSkippedAndKept()
    {
        AudioStoreFixture f;
        // The newer session is created first, so that the order of the list must come from the
        // dates and not from the order of creation.
        const AudioSessionHandle good = interruptedMeeting(f, Date(2000));
        writeBytes(QDir(f.sessionFolder(good)).filePath(u"microphone-000000.f32"_s), floatBytes(ramp(0, 4)));
        const AudioSessionHandle older = interruptedMeeting(f, Date(1000));
        writeBytes(QDir(f.sessionFolder(older)).filePath(u"system-000000.f32"_s), floatBytes(ramp(0, 4)));
        // A lower-case folder name, a folder without manifest, a newer format.
        const AudioSessionHandle lower = interruptedMeeting(f, Date(500));
        // The manifest is still valid, but the folder name no longer matches its id in upper case.
        const QString lowerFolder = QDir(f.root()).filePath(uuidText(lower.id).toLower());
        QVERIFY(QDir().rename(f.sessionFolder(lower), lowerFolder));
        const QString bare = QDir(f.root()).filePath(newUuidText());
        QDir().mkpath(bare);
        const AudioSessionHandle newer = interruptedMeeting(f, Date(400));
        QJsonObject manifest = manifestOnDisk(f.sessionFolder(newer));
        // The rest of the manifest stays readable, so the schema number alone decides that the
        // folder is skipped.
        manifest[u"schema"_s] = 2;
        writeBytes(QDir(f.sessionFolder(newer)).filePath(u"manifest.json"_s),
                   QJsonDocument(manifest).toJson(QJsonDocument::Compact));

        const QList<AudioRecoverySession> listed = f.listed();
        QCOMPARE(listed.size(), 2);
        // Oldest first: 1000 comes before 2000.
        QCOMPARE(listed[0].id, older.id);
        QCOMPARE(listed[1].id, good.id);
        QVERIFY(QFileInfo::exists(lowerFolder));
        QVERIFY(QFileInfo::exists(bare));
        // Skipping must not touch the folder: a repair that wrote the manifest anew would have
        // changed this number.
        QCOMPARE(manifestOnDisk(f.sessionFolder(newer))[u"schema"_s].toInt(), 2);
    }

    void processingSessionsAreNotOffered()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = interruptedMeeting(f, Date(1000));
        writeBytes(QDir(f.sessionFolder(session)).filePath(u"microphone-000000.f32"_s), floatBytes(ramp(0, 4)));
        // The first listing repairs the session and offers it, which shows that the later absence
        // is due to the processing mark.
        QCOMPARE(f.listed().size(), 1);
        // Marked processing without having been registered: now known in this run and hidden.
        QVERIFY(waitForTask(f.store->markProcessing(session)));
        QVERIFY(f.listed().isEmpty());
        QCOMPARE(manifestOnDisk(f.sessionFolder(session))[u"state"_s].toString(), u"processing"_s);
        // Marking it ready takes the hiding back within the same run, so processing that did not
        // finish can be offered again.
        QVERIFY(waitForTask(f.store->markReady(session)));
        QCOMPARE(f.listed().size(), 1);
    }

    void readBackMixesAndClamps()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = f.begin(AudioSessionKind::Meeting, 7200, 2);
        f.beginTrack(session, AudioTrackKind::Microphone);
        f.beginTrack(session, AudioTrackKind::System);
        // A sample that is not a number counts as silence, not as a full-scale click.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Added sample by sample and clamped to the range -1 to 1: 0.8 + 0.5 becomes 1.0, and -0.9
        // - 0.5 becomes -1.0. The third position leaves 0.3 from the system track, and the fourth
        // has the microphone alone.
        QVERIFY(f.append(session, {0.8f, -0.9f, nan, 0.1f}, AudioTrackKind::Microphone));
        QVERIFY(f.append(session, {0.5f, -0.5f, 0.3f}, AudioTrackKind::System));
        QVERIFY(waitForTask(f.store->finishSession(session)));
        QCOMPARE(waitForTask(f.store->readMixedSamples(session, 0, 6)).value(),
                 (QList<float>{1.0f, -1.0f, 0.3f, 0.1f, 0.0f, 0.0f}));
        // After the last chunk: nothing, not zeros; first equal to end reads nothing at all.
        QVERIFY(waitForTask(f.store->readMixedSamples(session, 4, 9)).value().isEmpty());
        // An empty range is answered before the session is looked up, so even an unknown id gives
        // no error.
        QVERIFY(waitForTask(f.store->readMixedSamples(AudioSessionHandle{QUuid::createUuid()}, 3, 3)).value().isEmpty());

        // Removes a chunk that the manifest still lists. The read must report the missing file;
        // silence in its place would hide the loss.
        QVERIFY(QFile::remove(QDir(f.sessionFolder(session)).filePath(u"system-000000.f32"_s)));
        const auto missing = waitForTask(f.store->readMixedSamples(session, 0, 4));
        QVERIFY(!missing);
        QCOMPARE(std::get<FileError>(missing.error()).code, ENOENT);
    }

    void transcriptPublicationIsReservedOnceAndOnlyRises()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = f.begin();
        // The id is computed here independently of the store, in the same lower-case form that the
        // manifest rules demand.
        const QString noteID = u"meeting-transcript-"_s + uuidText(session.id).toLower();
        const auto reserved = waitForTask(f.store->reserveTranscriptPublication(session));
        QCOMPARE(reserved.value(), (TranscriptPublication{noteID, std::nullopt, std::nullopt,
                                                          TranscriptPublicationState::Reserved}));
        f.clock.advance(10);
        // Reserving again returns the first reservation unchanged even at a later time, so a
        // caller that repeats the step gets the same note.
        QCOMPARE(waitForTask(f.store->reserveTranscriptPublication(session)).value(), reserved.value());
        // Refused because revisions start at 1; the next call is refused because it names a note
        // other than the reserved one.
        QVERIFY(!waitForTask(f.store->markTranscriptPublished(session, noteID, u"folder-a"_s, 0)));
        QVERIFY(!waitForTask(f.store->markTranscriptPublished(session, u"other"_s, u"folder-a"_s, 1)));
        QVERIFY(waitForTask(f.store->markTranscriptPublished(session, noteID, u"folder-a"_s, 5)));
        // A lower revision is accepted without lowering the stored one: 5 stays, while the folder
        // changes to the latest, as the read after the restart shows.
        QVERIFY(waitForTask(f.store->markTranscriptPublished(session, noteID, u"folder-b"_s, 2)));

        f.reopen();
        QCOMPARE(waitForTask(f.store->transcriptPublication(session)).value(),
                 std::optional(TranscriptPublication{noteID, u"folder-b"_s, 5, TranscriptPublicationState::Published}));
        // Text of this kind belongs to dictations, and this session is a meeting.
        QVERIFY(!waitForTask(f.store->storeDictationTranscript(session, u"text"_s)));
    }

    void aDictationTextWaitsForItsConsumer()
    {
        AudioStoreFixture f;
        const AudioSessionHandle session = f.begin(AudioSessionKind::Dictation, 1800);
        f.beginTrack(session);
        QVERIFY(f.append(session, ramp(0, 3)));
        QVERIFY(waitForTask(f.store->finishSession(session)));
        // There is nothing to commit before a text has been stored.
        QVERIFY(!waitForTask(f.store->commitDictationTranscript(session)));
        QVERIFY(!waitForTask(f.store->storeDictationTranscript(session, u""_s)));
        // One of the two refused lengths: the empty text above is too short, and 60001 characters
        // are too many.
        QVERIFY(!waitForTask(f.store->storeDictationTranscript(session, QString(60001, u'a'))));
        QVERIFY(waitForTask(f.store->storeDictationTranscript(session, u"first"_s)));
        // Until it is committed, a stored text is replaced by the next one; the false in the
        // result says that it is still waiting.
        QCOMPARE(waitForTask(f.store->storeDictationTranscript(session, u"second"_s)).value(),
                 (StoredDictationTranscript{u"second"_s, false}));
        QCOMPARE(f.listed().first().pendingDictationText, std::optional(u"second"_s));
        QVERIFY(waitForTask(f.store->commitDictationTranscript(session)));
        // After the commit the text is final: the third one is not stored, and the caller gets the
        // second back with true.
        QCOMPARE(waitForTask(f.store->storeDictationTranscript(session, u"third"_s)).value(),
                 (StoredDictationTranscript{u"second"_s, true}));
        f.reopen();
        // Committed text is no longer pending, and the reopened store reads that from disk, so it
        // is not offered to its consumer twice.
        QCOMPARE(f.listed().first().pendingDictationText, std::nullopt);
        // The counterpart of the rule for meetings: a dictation has no transcript note to reserve.
        QVERIFY(!waitForTask(f.store->reserveTranscriptPublication(session)));
    }
};

TALVOR_TEST_MAIN(AudioRecoveryStoreTest)
#include "tst_audiorecoverystore.moc"
