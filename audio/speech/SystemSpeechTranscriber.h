#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace talvor {

// The system's own recogniser on this desktop: CMU PocketSphinx with its US English model,
// entirely on the device. Other languages answer LocaleNotInstalled. Its log goes nowhere, so
// that recognised words never reach a log.
class SystemSpeechTranscriber {
public:
    struct Segment {
        QString text;
        // Seconds from the first sample passed in.
        double start = 0;
        double end = 0;
        bool operator==(const Segment &) const = default;
    };

    struct TranscriberError {
        enum class Case { LocaleNotInstalled, Unavailable, RecognitionFailed };
        Case kind = Case::Unavailable;
        // What the recogniser said, for RecognitionFailed.
        QString detail;

        QString description() const;
        bool operator==(const TranscriberError &) const = default;
    };

    // The folder of the US English model; the distribution's unless given.
    explicit SystemSpeechTranscriber(QString modelFolder = QStringLiteral("/usr/share/pocketsphinx/model/en-us"));
    ~SystemSpeechTranscriber();
    SystemSpeechTranscriber(const SystemSpeechTranscriber &) = delete;
    SystemSpeechTranscriber &operator=(const SystemSpeechTranscriber &) = delete;

    // Recognises 16 kHz mono samples (`language` "en", or none for the automatic choice), cut
    // into pieces of at most 45 s at the quietest 0.1 s of each piece's last 4 s; a piece's
    // words become segments at its pauses. With a JSGF `grammar` only its sentences can be
    // heard. Silence, faint noise (SpeechActivity) and audio under 0.1 s give no segments.
    Result<QList<Segment>, TranscriberError> transcribe(const QList<float> &samples, double sampleRate,
                                                        const std::optional<QString> &language,
                                                        const std::optional<QString> &grammar = std::nullopt);

    // The half-open sample ranges the samples are recognised in.
    static QList<std::pair<qint64, qint64>> pieceRanges(const QList<float> &samples, double sampleRate);

    class Decoder;

private:
    QString m_modelFolder;
    std::unique_ptr<Decoder> m_decoder;
};

} // namespace talvor
