/*
 * Gives a speech model under test its sound and its surroundings. options() wraps the fixture's
 * own fields in callbacks, so a test can change a field even after the model is built and the next
 * callback sees it, while the counter and the call list record what the model asked for.
 */
#pragma once

#include "ai/jobs/MLJobQueue.h"
#include "ai/speech/SpeechModel.h"
#include "tests/ai/speech/TinyWhisperModel.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>

namespace talvor::test {

// 16000 samples make one second, so a count of 32000 is two seconds of a 220 Hz sine.
inline QList<float> tone(qsizetype count)
{
    QList<float> samples(count);
    for (qsizetype i = 0; i < count; ++i)
        samples[i] = float(0.3 * std::sin(2 * M_PI * 220 * double(i) / 16000));
    return samples;
}

// The machine, the model folder (the tiny random-weight model) and the system recogniser of a
// speech model, as a test sets them.
struct SpeechModelFixture {
    using Segment = SpeechModel::Segment;
    using SystemError = SystemSpeechTranscriber::TranscriberError;
    static constexpr quint64 gibibyte = 1ull << 30;

    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("whisper"));
    bool installed = true;
    quint64 memory = 32 * gibibyte;
    int languageModelResets = 0;
    QList<std::pair<qsizetype, std::optional<QString>>> systemCalls;
    Result<QList<Segment>, SystemError> systemAnswer = QList<Segment>{{QStringLiteral("call mom"), 0.5, 1.5}};
    MLJobQueue jobs{std::chrono::milliseconds(0)};

    SpeechModelFixture()
    {
        QDir().mkpath(folder);
        writeTinyWhisperModel(QDir(folder).filePath(QStringLiteral("ggml-tiny.bin")));
    }

    // The callbacks capture this and the queue goes out by address, so the fixture must stay in
    // place and outlive a model built from these options.
    SpeechModelOptions options()
    {
        SpeechModelOptions options;
        // The flag alone decides: a test that deletes the file still has it reported as installed.
        options.installedFile = [this]() -> std::optional<QString> {
            return installed ? std::optional<QString>(QDir(folder).filePath(QStringLiteral("ggml-tiny.bin"))) : std::nullopt;
        };
        options.physicalMemory = [this] { return memory; };
        options.resetLanguageModel = [this] { ++languageModelResets; };
        options.jobs = &jobs;
        options.systemSpeech = [this](const QList<float> &samples, const std::optional<QString> &language) {
            systemCalls.append({samples.size(), language});
            return systemAnswer;
        };
        return options;
    }
};

} // namespace talvor::test
