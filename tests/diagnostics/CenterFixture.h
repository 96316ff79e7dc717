/*
 * Gives tests a DiagnosticsCenter whose storage, preferences, clock and network answers they
 * control. CenterWorld owns these parts and hands them to each center through options(), so
 * centers made from one world share their state on disk, their clock and their uploader. The
 * center's requests end in ScriptedUploader, which records them and answers from queues, while
 * RecordedEvents listens to the center's own signal. The world has to outlive its centers.
 */
#pragma once

#include "diagnostics/DiagnosticsCenter.h"
#include "diagnostics/DiagnosticsDiskQueue.h"
#include "diagnostics/DiagnosticsUploader.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/diagnostics/DiagnosticsFixtures.h"
#include "tests/support/FakeClock.h"

#include <QCoroSignal>
#include <QTemporaryDir>

#include <deque>

namespace talvor::test {

// An uploader that answers from a script and writes down what it was given; with `hold` set,
// each request waits until release() is called.
class ScriptedUploader : public QObject, public DiagnosticsUploading {
    Q_OBJECT

public:
    // Taken from the front, one for each upload; once the queue is empty, lastingUploadAnswer is
    // given every time.
    std::deque<DiagnosticsUploadResult> uploadAnswers;
    DiagnosticsUploadResult lastingUploadAnswer = DiagnosticsUploadResult::Sent;
    std::deque<DiagnosticsErasureResult> erasureAnswers;
    DiagnosticsErasureResult lastingErasureAnswer = DiagnosticsErasureResult::NotConfirmed;
    QList<qsizetype> batchSizes;
    // Entry i belongs to the same upload as entry i of batchSizes; an upload without a token adds
    // nullopt.
    QList<std::optional<QString>> tokens;
    int erasures = 0;
    bool hold = false;

    void release() { Q_EMIT released(); }

    QCoro::Task<DiagnosticsUploadResult> upload(QList<DiagnosticEvent> events, DiagnosticsConfiguration,
                                                std::optional<QString> token) override
    {
        // Recorded before any wait, so a test can see a held request before it calls release().
        batchSizes.append(events.size());
        tokens.append(token);
        if (hold) {
            // A signal is not remembered: release() wakes the requests already waiting, and one
            // that arrives later waits for the next call.
            auto releasing = qCoro(this, &ScriptedUploader::released);
            co_await releasing;
        }
        // The answer is chosen after the wait, so a test can still change the script while the
        // request is held.
        if (uploadAnswers.empty())
            co_return lastingUploadAnswer;
        const DiagnosticsUploadResult answer = uploadAnswers.front();
        uploadAnswers.pop_front();
        co_return answer;
    }

    // Answers at once, even while `hold` is set.
    QCoro::Task<DiagnosticsErasureResult> erase(DiagnosticsConfiguration, QString) override
    {
        ++erasures;
        if (erasureAnswers.empty())
            co_return lastingErasureAnswer;
        const DiagnosticsErasureResult answer = erasureAnswers.front();
        erasureAnswers.pop_front();
        co_return answer;
    }

Q_SIGNALS:
    void released();
};

// A temporary base folder and preferences, a clock at rest and a scripted uploader, from
// which centers are made as the program makes its one.
struct CenterWorld {
    // Declared first because the path of `defaults` is built from it; members are destroyed in
    // reverse order, so the folder goes last.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    FakeClock clock{Date(800000000)};
    std::shared_ptr<ScriptedUploader> uploader = std::make_shared<ScriptedUploader>();
    // Read when options() runs, so a change reaches only centers made afterwards.
    double engagementDelay = 600;

    DiagnosticsCenter::Options options()
    {
        DiagnosticsCenter::Options made;
        made.storageDirectory = folder.path();
        // This and the clock are passed as plain pointers into this world, whereas the uploader is
        // shared.
        made.defaults = &defaults;
        made.connectivityMonitoringEnabled = false;
        made.uploader = uploader;
        made.erasureRetryDelaySeconds = 0.01;
        made.engagementDelaySeconds = engagementDelay;
        made.clock = &clock;
        made.language = [] { return DiagnosticAppLanguage::Russian; };
        return made;
    }

    // Pass nullopt for a center without a configuration. A second call works on the same folder
    // and preferences, as a restarted program would.
    std::unique_ptr<DiagnosticsCenter> make(std::optional<DiagnosticsConfiguration> configuration = testConfiguration())
    {
        return std::make_unique<DiagnosticsCenter>(std::move(configuration), options());
    }

    // Tells a choice never stored (nullopt) from a stored refusal (false).
    std::optional<bool> consentPreference() const
    {
        if (!defaults.contains(QStringLiteral("diagnosticsExplicitConsentV2")))
            return std::nullopt;
        return defaults.boolean(QStringLiteral("diagnosticsExplicitConsentV2"));
    }

    QString identityFile() const { return folder.filePath(QStringLiteral("PrivateDiagnosticsV3/identity.json")); }
    // The version goes into the folder name: the default gives ConsentedDiagnosticsV3/Diagnostics,
    // and another value leads to the folder of that version.
    QString queueFolder(const QString &version = QStringLiteral("V3")) const
    {
        return folder.filePath(QStringLiteral("ConsentedDiagnostics%1/Diagnostics").arg(version));
    }
};

// Every event that reaches the recording step of `center`, in order.
struct RecordedEvents {
    // The connection holds the address of this object, so it has to stay in place while the center
    // can emit. Events recorded before it is made are missed.
    explicit RecordedEvents(DiagnosticsCenter &center)
    {
        QObject::connect(&center, &DiagnosticsCenter::eventRecorded, &center,
                         [this](const DiagnosticEvent &event) { events.append(event); });
    }
    QList<DiagnosticEventName> names() const
    {
        QList<DiagnosticEventName> made;
        for (const DiagnosticEvent &event : events)
            made.append(event.name);
        return made;
    }
    QList<DiagnosticEvent> events;
};

} // namespace talvor::test
