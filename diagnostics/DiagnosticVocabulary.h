#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <type_traits>

namespace talvor {

// The words of a diagnostic event. Each case is written, sent and shown only as its stored
// text; the texts of features, operations and engines also form the once-per-session keys.

enum class DiagnosticFeature {
    Lifecycle, Calendar, Reminders, Contacts, Dictation, Transcription, LocalAi, Notes, Storage,
    Diagnostics, Search, People, Board, Onboarding, Settings, Invites, Sync,
};

enum class DiagnosticOperation {
    Launch, PermissionRequest, ModelDownload, ModelVerification, ModelLoad, ModelDelete,
    DatabaseMigration, LocalStoreWrite, Open, CreateItem, EditItem, DeleteItem, ScheduleItem,
    CaptureParse, DictationRun, TranscriptionRun, AiRequest, SearchQuery, Interaction, ViewDwell,
    SyncNotes, OnboardingStep, SettingsChange, InviteSend,
};

enum class DiagnosticOutcome { Success, Failure, Cancelled, Denied };

enum class DiagnosticErrorCode {
    ModelDownloadNetworkFailure, ModelChecksumMismatch, ModelInsufficientDiskSpace, ModelLoadFailure,
    ModelManifestInvalid, ModelStorageFailure, DatabaseMigrationFailure, CalendarPermissionDenied,
    RemindersPermissionDenied, ContactsPermissionDenied, MicrophonePermissionDenied,
    UnexpectedAppTermination, DiagnosticsUploadFailure, SpeechOnDeviceUnavailable,
    SpeechRecognitionFailure, DictationNoSpeech, AiRequestFailure, StoreWriteFailure,
    NetworkUnavailable,
};

enum class DiagnosticErrorCategory { Network, Storage, Permission, Integrity, Compatibility, Unavailable, Unexpected };

enum class DiagnosticEngine { WhisperLargeV3Turbo, GemmaModel, AppleSpeech, AppleFoundationModels, Heuristic };

enum class DiagnosticEventName {
    AppLaunch, SessionEngaged, SessionEnd, UnexpectedAppTermination, PermissionResult, ModelRequired,
    ModelDownloadStarted, ModelDownloadPaused, ModelDownloadResult, ModelVerificationResult, ModelDeleted,
    OperationResult, CriticalFailure, FeatureUsed, EngineSelected, ModelDownloadProgress, OnboardingResult,
};

enum class DiagnosticDurationBucket { Under1s, From1To5s, From5To30s, From30To120s, Over120s };

enum class DiagnosticMemoryCategory { UpTo8GiB, From9To15GiB, From16To31GiB, From32GiB };

enum class DiagnosticArchitecture { Arm64, X86_64, Unknown };

enum class DiagnosticDiskCategory { Under5GiB, From5To19GiB, From20To99GiB, From100GiB, Unknown };

enum class DiagnosticAppLanguage { Russian, English, Chinese, Japanese, Spanish, German, Unknown };

// The stored texts of an enumeration, in the order of its cases.
template <typename E>
struct DiagnosticTexts;

template <>
struct DiagnosticTexts<DiagnosticFeature> {
    static constexpr std::array<QStringView, 17> texts{
        u"lifecycle", u"calendar", u"reminders", u"contacts", u"dictation", u"transcription",
        u"local_ai", u"notes", u"storage", u"diagnostics", u"search", u"people", u"board",
        u"onboarding", u"settings", u"invites", u"sync",
    };
};

template <>
struct DiagnosticTexts<DiagnosticOperation> {
    static constexpr std::array<QStringView, 24> texts{
        u"launch", u"permission_request", u"model_download", u"model_verification", u"model_load",
        u"model_delete", u"database_migration", u"local_store_write", u"open", u"create_item",
        u"edit_item", u"delete_item", u"schedule_item", u"capture_parse", u"dictation_run",
        u"transcription_run", u"ai_request", u"search_query", u"interaction", u"view_dwell",
        u"sync_notes", u"onboarding_step", u"settings_change", u"invite_send",
    };
};

template <>
struct DiagnosticTexts<DiagnosticOutcome> {
    static constexpr std::array<QStringView, 4> texts{u"success", u"failure", u"cancelled", u"denied"};
};

template <>
struct DiagnosticTexts<DiagnosticErrorCode> {
    static constexpr std::array<QStringView, 19> texts{
        u"MODEL_DOWNLOAD_NETWORK_FAILURE", u"MODEL_CHECKSUM_MISMATCH", u"MODEL_INSUFFICIENT_DISK_SPACE",
        u"MODEL_LOAD_FAILURE", u"MODEL_MANIFEST_INVALID", u"MODEL_STORAGE_FAILURE",
        u"DATABASE_MIGRATION_FAILURE", u"CALENDAR_PERMISSION_DENIED", u"REMINDERS_PERMISSION_DENIED",
        u"CONTACTS_PERMISSION_DENIED", u"MICROPHONE_PERMISSION_DENIED", u"UNEXPECTED_APP_TERMINATION",
        u"DIAGNOSTICS_UPLOAD_FAILURE", u"SPEECH_ON_DEVICE_UNAVAILABLE", u"SPEECH_RECOGNITION_FAILURE",
        u"DICTATION_NO_SPEECH", u"AI_REQUEST_FAILURE", u"EVENTKIT_WRITE_FAILURE", u"NETWORK_UNAVAILABLE",
    };
};

template <>
struct DiagnosticTexts<DiagnosticErrorCategory> {
    static constexpr std::array<QStringView, 7> texts{
        u"network", u"storage", u"permission", u"integrity", u"compatibility", u"unavailable", u"unexpected",
    };
};

template <>
struct DiagnosticTexts<DiagnosticEngine> {
    static constexpr std::array<QStringView, 5> texts{
        u"WhisperLargeV3Turbo", u"GemmaModel", u"AppleSpeech", u"AppleFoundationModels", u"Heuristic",
    };
};

template <>
struct DiagnosticTexts<DiagnosticEventName> {
    static constexpr std::array<QStringView, 17> texts{
        u"app_launch", u"session_engaged", u"session_end", u"unexpected_app_termination", u"permission_result",
        u"model_required", u"model_download_started", u"model_download_paused", u"model_download_result",
        u"model_verification_result", u"model_deleted", u"operation_result", u"critical_failure",
        u"feature_used", u"engine_selected", u"model_download_progress", u"onboarding_result",
    };
};

template <>
struct DiagnosticTexts<DiagnosticDurationBucket> {
    static constexpr std::array<QStringView, 5> texts{u"under_1s", u"1_5s", u"5_30s", u"30_120s", u"over_120s"};
};

template <>
struct DiagnosticTexts<DiagnosticMemoryCategory> {
    static constexpr std::array<QStringView, 4> texts{u"up_to_8_gib", u"9_15_gib", u"16_31_gib", u"32_plus_gib"};
};

template <>
struct DiagnosticTexts<DiagnosticArchitecture> {
    static constexpr std::array<QStringView, 3> texts{u"arm64", u"x86_64", u"unknown"};
};

template <>
struct DiagnosticTexts<DiagnosticDiskCategory> {
    static constexpr std::array<QStringView, 5> texts{u"under_5_gib", u"5_19_gib", u"20_99_gib", u"100_plus_gib",
                                                      u"unknown"};
};

template <>
struct DiagnosticTexts<DiagnosticAppLanguage> {
    static constexpr std::array<QStringView, 7> texts{u"ru", u"en", u"zh", u"ja", u"es", u"de", u"unknown"};
};

template <typename E>
concept DiagnosticWord = std::is_enum_v<E> && requires { DiagnosticTexts<E>::texts; };

// The stored text of a case.
template <DiagnosticWord E>
QString rawValue(E value)
{
    return DiagnosticTexts<E>::texts[std::size_t(std::underlying_type_t<E>(value))].toString();
}

// The case whose stored text is exactly `text` (same characters and case, no trimming).
template <DiagnosticWord E>
std::optional<E> fromRawValue(QStringView text)
{
    const auto &texts = DiagnosticTexts<E>::texts;
    for (std::size_t index = 0; index < texts.size(); ++index) {
        if (texts[index] == text)
            return E(index);
    }
    return std::nullopt;
}

// Every case, in the order of declaration.
template <DiagnosticWord E>
QList<E> allCases()
{
    QList<E> cases;
    for (std::size_t index = 0; index < DiagnosticTexts<E>::texts.size(); ++index)
        cases.append(E(index));
    return cases;
}

// The bucket of a measured duration: below 1 s (negative and not-a-number included), 1-5 s,
// 5-30 s, 30-120 s, 120 s and more; each lower bound belongs to its bucket.
DiagnosticDurationBucket durationBucket(double seconds);

// The class of a machine with `bytes` of physical memory (1 GiB = 2^30 bytes); the first
// bound is 9 GiB, so anything under it counts as "up to 8".
DiagnosticMemoryCategory memoryCategory(quint64 bytes);
// The class of this machine's physical memory, read anew at every call.
DiagnosticMemoryCategory currentMemoryCategory();

// The processor architecture this program was built for: arm64, x86_64 or unknown.
DiagnosticArchitecture currentArchitecture();

} // namespace talvor
