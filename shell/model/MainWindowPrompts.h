#pragma once

#include "shell/model/PromptRequests.h"

#include <QString>

#include <optional>

class QUuid;

namespace talvor {

class BundleInfo;
class UserDefaults;

// The texts and choices of the prompts a main window raises.
namespace MainWindowPrompts {

struct Texts {
    QString title;
    QString message;
};

// "Which email to use for “Anna”?"; the name is empty without a choice.
QString addressChoiceTitle(const std::optional<ContactEventChoice> &choice);
// The invitation the pressed address asks to confirm, with a fresh identity.
PendingInvite inviteFor(const ContactEventChoice &choice, const QString &email);
Texts inviteConfirmation(const std::optional<PendingInvite> &invite);
Texts modelPrompt(RequiredModel model);
Texts memoryWarning();
Texts accessAlert();

} // namespace MainWindowPrompts

// The memory warning for meeting transcription: shown on a computer with less than 16 GiB
// of memory until the user acknowledges it, again after every change of the build number.
class MemoryWarningCheck {
public:
    static constexpr quint64 minimumMemoryBytes = 17179869184ULL;
    static const QString storedBuildKey;

    // `defaults` outlives the check; `buildNumber` as `buildNumberOf` gives it.
    MemoryWarningCheck(UserDefaults &defaults, QString buildNumber, std::optional<quint64> physicalMemoryBytes);

    // Never when the memory size is unknown.
    bool shouldWarn() const;
    // "Continue without transcription": remembers the build.
    void acknowledge();

    // The dictionary's text build number, else "unknown".
    static QString buildNumberOf(const BundleInfo &bundle);
    // The physical memory of this computer; none when the system does not say.
    static std::optional<quint64> physicalMemoryBytes();

private:
    UserDefaults &m_defaults;
    QString m_buildNumber;
    std::optional<quint64> m_physicalMemoryBytes;
};

} // namespace talvor
