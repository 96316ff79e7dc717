#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace talvor {

class UserDefaults;

// The user's consent to record meetings from the microphone. The desktop has no per-program
// microphone prompt everywhere, so the program asks in its own dialog before the first
// recording and keeps a yes in the preferences; a no is asked again at the next start, which
// is the user's only way to change it.
class MicrophoneConsent {
public:
    static constexpr const char *key = "meetingMicrophoneConsent";
    using Ask = std::function<QCoro::Task<bool>()>;

    // `defaults` outlives the consent.
    MicrophoneConsent(UserDefaults &defaults, Ask ask);

    bool granted() const;
    // True at once when granted earlier; otherwise the answer of the question, a yes kept.
    QCoro::Task<bool> request();

private:
    UserDefaults &m_defaults;
    Ask m_ask;
};

} // namespace talvor
