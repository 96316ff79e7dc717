#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace talvor {

class UserDefaults;

// The user's consent to record meetings from the microphone. The desktop has no per-program
// microphone prompt everywhere, so the program asks in its own dialog before the first
// recording and keeps the answer in the preferences: a yes records without asking again, a
// no refuses without asking again until the user allows the microphone (`allow`, the
// transcription panel's "Allow microphone").
class MicrophoneConsent {
public:
    static constexpr const char *key = "meetingMicrophoneConsent";
    using Ask = std::function<QCoro::Task<bool>()>;

    enum class Status { NotAsked, Granted, Declined };

    // `defaults` outlives the consent.
    MicrophoneConsent(UserDefaults &defaults, Ask ask = {});

    Status status() const;
    // True at once when granted earlier and false at once when declined; otherwise the
    // answer of the question, which is kept.
    QCoro::Task<bool> request();
    // The user turns a no into a yes. False when the preferences could not be written.
    bool allow();

private:
    bool keep(bool allowed);

    UserDefaults &m_defaults;
    Ask m_ask;
};

} // namespace talvor
