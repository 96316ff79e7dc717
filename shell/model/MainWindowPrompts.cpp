/*
 * Builds the texts of a main window's prompts and decides whether the transcription memory warning
 * is due. The prompt functions turn a pending choice, invitation or required model into localized
 * strings and hold nothing between calls; a pressed address becomes a PendingInvite through
 * inviteFor, which inviteConfirmation then describes. MemoryWarningCheck compares a memory size
 * and build number given at construction with the build stored in the preferences. Acknowledging
 * stores the current build, which silences the warning until the build number differs.
 */
#include "shell/model/MainWindowPrompts.h"

#include "ai/models/ModelSizeText.h"
#include "core/LocalizedText.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/defaults/UserDefaults.h"

#include <unistd.h>

namespace talvor {

using namespace Qt::StringLiterals;

namespace MainWindowPrompts {

QString addressChoiceTitle(const std::optional<ContactEventChoice> &choice)
{
    // A missing choice still yields a complete sentence, with nothing between the quotation marks.
    return localizedFormat(u"Какой email использовать для «%@»?", u"Which email to use for “%@”?",
                           {choice ? choice->displayName : QString()});
}

PendingInvite inviteFor(const ContactEventChoice &choice, const QString &email)
{
    // Every call creates a new UUID, so two invitations for the same contact, address and event
    // still compare unequal. The event pointer is passed on from the choice, which may leave it
    // null.
    return PendingInvite{QUuid::createUuid(), choice.displayName, email, choice.event};
}

Texts inviteConfirmation(const std::optional<PendingInvite> &invite)
{
    const QString name = invite ? invite->displayName : QString();
    const QString email = invite ? invite->email : QString();
    // Both the invitation and its event pointer are tested before the title is read, since an
    // invitation can exist with a null event; either gap gives an empty title.
    const QString eventTitle = invite && invite->event ? invite->event->title() : QString();
    // The arguments fill the placeholders in order, so both language versions must name the
    // address first and the event second.
    return {localizedFormat(u"Пригласить %@?", u"Invite %@?", {name}),
            localizedFormat(u"%@ → «%@». Приглашение отправит сервер календаря.",
                            u"%@ → “%@”. The calendar server will send the invitation.", {email, eventTitle})};
}

Texts modelPrompt(RequiredModel model)
{
    const QString title = localized(u"Нужна опциональная локальная модель", u"Optional local model required");
    // Language is the one value tested; any other value falls through to the Whisper text below. A
    // new RequiredModel enumerator would therefore show the speech prompt until it gets a branch
    // of its own.
    if (model == RequiredModel::Language)
        return {title,
                localizedFormat(u"Свободный ИИ-чат отвечает локальной моделью Gemma: %@, скачивается один раз, "
                                u"загрузка не начнётся сама. Без неё календарь, задачи, заметки, контакты и диктовка "
                                u"работают как обычно, а разбор дел идёт офлайн-эвристикой.",
                                u"Free-form AI chat is answered by the local Gemma model: %@, downloaded once, and no "
                                u"download starts on its own. Without it, calendar, tasks, notes, contacts, and "
                                u"dictation work as usual, and task parsing falls back to the offline heuristic.",
                                {modelDownloadSizeText(ModelID::GemmaModel)})};
    return {title, localizedFormat(u"Для этой функции нужна точная локальная модель Whisper: %@, скачивается один раз. "
                                   u"Диктовка дел работает и без неё — через встроенное распознавание речи.",
                                   u"This feature needs the precise local Whisper model: %@, downloaded once. Dictating "
                                   u"tasks already works without it, using the built-in speech recognition.",
                                   {modelDownloadSizeText(ModelID::WhisperLargeV3Turbo)})};
}

Texts memoryWarning()
{
    return {localized(u"Транскрипция недоступна на этом компьютере", u"Transcription isn't available on this computer"),
            localized(u"На этом компьютере меньше 16 ГБ оперативной памяти, а транскрипции встреч нужно больше. "
                      u"Вы можете продолжить пользоваться Talvor без транскрипции.",
                      u"This computer has less than 16 GB of memory, less than meeting transcription needs. "
                      u"You can continue using Talvor without transcription.")};
}

Texts accessAlert()
{
    return {localized(u"Нужен доступ к расписанию", u"Schedule access is required"),
            localized(u"Talvor спросит о доступе к календарям и напоминаниям снова, если нажать «Спросить снова» "
                      u"здесь, «Начать тур» на экране приветствия или «Настроить доступ и тур» в календаре.",
                      u"Talvor asks for access to calendars and reminders again when you choose Ask Again here, "
                      u"Start tour on the welcome screen or Set up access and tour in the calendar.")};
}

} // namespace MainWindowPrompts

const QString MemoryWarningCheck::storedBuildKey = u"transcriptionMemoryWarningBuild"_s;

MemoryWarningCheck::MemoryWarningCheck(UserDefaults &defaults, QString buildNumber,
                                       std::optional<quint64> physicalMemoryBytes)
    : m_defaults(defaults), m_buildNumber(std::move(buildNumber)), m_physicalMemoryBytes(physicalMemoryBytes)
{
}

bool MemoryWarningCheck::shouldWarn() const
{
    // The optional is tested before it is read, so an unknown size ends the check at once. The
    // comparison is strict: exactly 17179869184 bytes does not warn, one byte less does. A build
    // that was never stored reads as an empty string, which differs from any non-empty build
    // number and so lets the warning through.
    return m_physicalMemoryBytes && *m_physicalMemoryBytes < minimumMemoryBytes
        && m_defaults.string(storedBuildKey).value_or(QString()) != m_buildNumber;
}

void MemoryWarningCheck::acknowledge()
{
    // A failed write keeps the value for this run and is reported by the store itself.
    std::ignore = m_defaults.set(storedBuildKey, m_buildNumber);
}

QString MemoryWarningCheck::buildNumberOf(const BundleInfo &bundle)
{
    // The fallback is a constant, so a bundle without a build version can still be acknowledged:
    // "unknown" is stored and matches on the next check.
    return bundle.buildVersion().value_or(u"unknown"_s);
}

std::optional<quint64> MemoryWarningCheck::physicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 when it cannot give a value. Such a result must be dropped before the
    // casts, which would turn it into an enormous unsigned size.
    if (pages <= 0 || pageSize <= 0)
        return std::nullopt;
    // Both factors are widened first so that the product is computed in 64 bits even where long
    // has 32. For example, 2097152 pages of 4096 bytes give 8589934592, which is already too large
    // for 32 bits.
    return quint64(pages) * quint64(pageSize);
}

} // namespace talvor
