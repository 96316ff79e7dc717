/*
 * Maps between the engine values, the raw strings kept in the preferences and the texts shown to
 * the user, and settles which engine runs. writtenChoice reads the preference and keeps an unknown
 * value apart from a missing one; storedChoice folds both into automatic. The longer effective
 * feeds that choice and the availability of the two models into the shorter one, which depends on
 * its three arguments alone. Nothing is cached here, so a changed preference or model counts at
 * the next call.
 */
#include "ai/engine/TextAIEngine.h"

#include "ai/engine/LocalModel.h"
#include "ai/engine/SystemModel.h"
#include "core/LocalizedText.h"
#include "platform/defaults/UserDefaults.h"

namespace talvor::TextAIEngines {

QList<TextAIEngine> all()
{
    return {TextAIEngine::Automatic, TextAIEngine::Gemma, TextAIEngine::Apple, TextAIEngine::Rules};
}

QString rawValue(TextAIEngine engine)
{
    switch (engine) {
    case TextAIEngine::Automatic:
        return QStringLiteral("automatic");
    case TextAIEngine::Gemma:
        return QStringLiteral("gemma");
    case TextAIEngine::Apple:
        return QStringLiteral("apple");
    case TextAIEngine::Rules:
        return QStringLiteral("rules");
    }
    return {};
}

std::optional<TextAIEngine> fromRawValue(QStringView text)
{
    // Goes through all() rather than a table of its own, so an engine left out of that list could
    // be stored but would read back as unknown.
    for (TextAIEngine engine : all()) {
        if (text == rawValue(engine))
            return engine;
    }
    return std::nullopt;
}

std::optional<TextAIEngine> writtenChoice(const UserDefaults &defaults)
{
    const std::optional<QString> stored = defaults.string(preferenceKey.toString());
    if (!stored)
        return TextAIEngine::Automatic;
    return fromRawValue(*stored);
}

TextAIEngine storedChoice(const UserDefaults &defaults)
{
    // The fallback here covers only an unknown stored value; a missing one has already become
    // automatic in writtenChoice.
    return writtenChoice(defaults).value_or(TextAIEngine::Automatic);
}

bool storeChoice(UserDefaults &defaults, TextAIEngine engine)
{
    return defaults.set(preferenceKey.toString(), DefaultsValue(rawValue(engine))).hasValue();
}

QString menuTitle(TextAIEngine engine)
{
    switch (engine) {
    case TextAIEngine::Automatic:
        return localized(u"Автоматически", u"Automatically");
    case TextAIEngine::Gemma:
        return QStringLiteral("Gemma");
    case TextAIEngine::Apple:
        return localized(u"Модель системы", u"System model");
    case TextAIEngine::Rules:
        return localized(u"Без текстовой ИИ-модели", u"Without a text AI model");
    }
    return {};
}

TextAIEngine effective(TextAIEngine choice, bool localAvailable, bool systemAvailable)
{
    switch (choice) {
    case TextAIEngine::Automatic:
        // With localAvailable false and systemAvailable true, automatic gives Apple here, while a
        // chosen Gemma gives Rules below.
        if (localAvailable)
            return TextAIEngine::Gemma;
        return systemAvailable ? TextAIEngine::Apple : TextAIEngine::Rules;
    case TextAIEngine::Gemma:
        return localAvailable ? TextAIEngine::Gemma : TextAIEngine::Rules;
    case TextAIEngine::Apple:
        return systemAvailable ? TextAIEngine::Apple : TextAIEngine::Rules;
    case TextAIEngine::Rules:
        return TextAIEngine::Rules;
    }
    return TextAIEngine::Rules;
}

TextAIEngine effective(const QString &text, const UserDefaults &defaults, const LocalModel &local,
                       const SystemModel &system)
{
    const TextAIEngine choice = storedChoice(defaults);
    // Both are asked whatever the choice, as the settings' label does.
    const bool localAvailable = local.isAvailable();
    const bool systemAvailable = system.isAvailable(text);
    return effective(choice, localAvailable, systemAvailable);
}

QString label(TextAIEngine effectiveEngine)
{
    switch (effectiveEngine) {
    case TextAIEngine::Gemma:
        return QStringLiteral("Gemma · ") + localized(u"На этом компьютере", u"On this computer");
    case TextAIEngine::Apple:
        return localized(u"Модель системы · На этом компьютере", u"System model · On this computer");
    // The result of effective is never Automatic; the case completes the switch and shares the
    // text of Rules.
    case TextAIEngine::Automatic:
    case TextAIEngine::Rules:
        break;
    }
    return localized(u"Ключевые предложения и явные поручения · Без модели ИИ",
                     u"Key sentences and explicit actions · No AI model");
}

} // namespace talvor::TextAIEngines
