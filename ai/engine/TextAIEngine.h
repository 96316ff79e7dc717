#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talvor {

class LocalModel;
class SystemModel;
class UserDefaults;

// Which engine answers a text feature (capture parsing, note summary and tasks, titling a
// note): the user's stored wish, and what the machine offers for a text at that moment.
enum class TextAIEngine { Automatic, Gemma, Apple, Rules };

namespace TextAIEngines {

// The preference that holds the user's choice.
inline constexpr QStringView preferenceKey = u"textAIEngine";

// In the order of the settings menu.
QList<TextAIEngine> all();
QString rawValue(TextAIEngine engine);
// Exactly the four raw values, case-sensitive.
std::optional<TextAIEngine> fromRawValue(QStringView text);
// The stored choice as written: automatic when nothing is stored, none when the stored value
// names no engine.
std::optional<TextAIEngine> writtenChoice(const UserDefaults &defaults);
// The stored choice; a missing or unknown value reads as automatic (and is left as it is).
TextAIEngine storedChoice(const UserDefaults &defaults);
// Stores the user's choice.
bool storeChoice(UserDefaults &defaults, TextAIEngine engine);
QString menuTitle(TextAIEngine engine);

// The engine that will run for `text`, never automatic. A chosen engine that is unavailable
// falls back to rules, never to the other model; automatic prefers the local model.
TextAIEngine effective(TextAIEngine choice, bool localAvailable, bool systemAvailable);
TextAIEngine effective(const QString &text, const UserDefaults &defaults, const LocalModel &local,
                       const SystemModel &system);
// The short label of an effective engine.
QString label(TextAIEngine effectiveEngine);

} // namespace TextAIEngines

} // namespace talvor
