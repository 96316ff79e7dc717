/*
 * Picks the language the interface speaks and turns a Russian and English pair into the text to
 * show. A request goes through effectiveLanguage(); Russian and English return the given form at
 * once, while the other languages look up the English form in the tables, then try the pattern
 * translator, and end at the English text itself. Format strings take a similar path and are then
 * filled in with the locale of the language. The choice is an atomic value that setLanguage() also
 * writes to the user defaults, from where the constructor reads it back.
 */
#include "localization/Localization.h"

#include "core/CivilCalendar.h"
#include "core/FormatConversions.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "localization/BuiltInTranslations.h"
#include "platform/defaults/UserDefaults.h"

#include <QLocale>

#include <array>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

// Written by setLanguage() and read by the constructor; another key would lose the choices already
// stored.
const QString languageKey = u"appLanguage"_s;

// The instance that shared() created and installed as the text resolver.
const Localization *sharedInstance = nullptr;

struct LanguageFacts {
    Localization::Language language;
    // The word kept in the user defaults. If it changes, languageFromRawValue() no longer
    // recognises a stored choice and the language falls back to System.
    QStringView rawValue;
    QStringView localeIdentifier;
    // How the system's preferred language tag begins when it names this language; English
    // is what every other tag falls back to.
    QStringView tagPrefix;
    // The picker title, in the language itself.
    QStringView ownName;
};

// In the order of the picker.
constexpr std::array<LanguageFacts, 7> languageFacts{{
    {Localization::Language::System, u"system", u"en_US", u"", u""},
    {Localization::Language::Russian, u"russian", u"ru_RU", u"ru", u"Русский"},
    {Localization::Language::English, u"english", u"en_US", u"", u"English"},
    {Localization::Language::Chinese, u"chinese", u"zh_CN", u"zh", u"中文"},
    {Localization::Language::Japanese, u"japanese", u"ja_JP", u"ja", u"日本語"},
    {Localization::Language::Spanish, u"spanish", u"es_ES", u"es", u"Español"},
    {Localization::Language::German, u"german", u"de_DE", u"de", u"Deutsch"},
}};

const LanguageFacts &factsOf(Localization::Language language)
{
    // Indexes by the enum's number, so the rows of languageFacts must stand in the order of the
    // enum's declaration: German is 6 and takes the seventh row.
    return languageFacts[std::size_t(language)];
}

} // namespace

Localization::Localization(UserDefaults &defaults, DiagnosticsCenter &diagnostics, TranslationTables tables,
                           PreferredLanguages preferredLanguages, QObject *parent)
    : QObject(parent),
      m_defaults(defaults),
      m_diagnostics(diagnostics),
      m_tables(std::move(tables)),
      m_preferredLanguages(std::move(preferredLanguages))
{
    // An absent entry becomes an empty text, which matches no raw value, so both it and an unknown
    // word give System.
    m_language = languageFromRawValue(m_defaults.string(languageKey).value_or(QString())).value_or(Language::System);
}

Localization::~Localization()
{
    // Only the shared instance installed itself as the resolver. It withdraws here so that the
    // resolver does not point at a destroyed object; any other instance must leave the installed
    // one alone.
    if (sharedInstance == this)
        installTextResolver(nullptr);
}

// The language code diagnostic events carry for an interface language.
static DiagnosticAppLanguage diagnosticLanguage(Localization::Language language)
{
    // There is no default case, so a compiler can warn when a language is added without a code.
    // System has no code of its own, but effectiveLanguage() resolves it before the shared
    // instance's events get here.
    switch (language) {
    case Localization::Language::System:
        return DiagnosticAppLanguage::Unknown;
    case Localization::Language::Russian:
        return DiagnosticAppLanguage::Russian;
    case Localization::Language::English:
        return DiagnosticAppLanguage::English;
    case Localization::Language::Chinese:
        return DiagnosticAppLanguage::Chinese;
    case Localization::Language::Japanese:
        return DiagnosticAppLanguage::Japanese;
    case Localization::Language::Spanish:
        return DiagnosticAppLanguage::Spanish;
    case Localization::Language::German:
        return DiagnosticAppLanguage::German;
    }
    return DiagnosticAppLanguage::Unknown;
}

Localization &Localization::shared()
{
    // The inner static owns the object, and the outer one makes the whole set-up part of a single
    // thread-safe initialisation: a second thread calling shared() waits until the tables, the
    // resolver and the language source are in place. The set-up must not call
    // Localization::shared() itself, which would re-enter the initialisation; the language source
    // therefore uses `instance` directly.
    static Localization &localization = []() -> Localization & {
        static Localization instance(UserDefaults::standard(), DiagnosticsCenter::shared());
        instance.useBuiltInTranslations();
        sharedInstance = &instance;
        installTextResolver(&instance);
        // Every diagnostic event names the interface language in effect when it is built.
        DiagnosticsCenter::shared().setLanguageSource([] { return diagnosticLanguage(instance.effectiveLanguage()); });
        return instance;
    }();
    return localization;
}

QStringList Localization::systemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

void Localization::setTranslationTables(TranslationTables tables)
{
    m_tables = std::move(tables);
    m_builtInTables = false;
}

void Localization::useBuiltInTranslations()
{
    // Only the flag is set here; the data files are read when tables() is first asked for them.
    m_tables = {};
    m_builtInTables = true;
}

const Localization::TranslationTables &Localization::tables() const
{
    return m_builtInTables ? builtInTranslationTables() : m_tables;
}

Localization::TranslationTable Localization::mergeSubTables(const QList<TranslationTable> &subTables)
{
    TranslationTable merged;
    for (const TranslationTable &subTable : subTables) {
        for (auto row = subTable.cbegin(); row != subTable.cend(); ++row) {
            // Rows are not combined language by language. If the first sub-table gives a text only
            // in German and the second gives it only in Spanish, the merged row has German alone.
            if (!merged.contains(row.key()))
                merged.insert(row.key(), row.value());
        }
    }
    return merged;
}

void Localization::setLanguage(Language language)
{
    // The exchange stores the new value and returns the old one in a single step, so no concurrent
    // change can slip in between. Relaxed order is enough because no other data is published
    // through this value.
    const bool changed = m_language.exchange(language, std::memory_order_relaxed) != language;
    // A failed write is reported by the store itself; the choice holds for this run.
    std::ignore = m_defaults.set(languageKey, rawValue(language));
    m_diagnostics.recordFeatureUsedLater(DiagnosticFeature::Settings, DiagnosticOperation::SettingsChange,
                                         DiagnosticOutcome::Success);
    // Emitted last, so that a slot reading language() or the stored value finds the change already
    // made.
    if (changed)
        Q_EMIT languageChanged();
}

Localization::Language Localization::effectiveLanguage() const
{
    // The choice is read once, so a change from another thread cannot come between the test and
    // the return.
    if (const Language chosen = language(); chosen != Language::System)
        return chosen;
    // Only the first preferred tag counts: "de-CH" becomes "de-ch" and gives German, while a list
    // of "fr" and "de" gives English.
    const QStringList preferred = m_preferredLanguages();
    const QString first = preferred.isEmpty() ? u"en"_s : preferred.first().toLower();
    for (const LanguageFacts &facts : languageFacts) {
        // System and English have no prefix and must be skipped: every text starts with an empty
        // one, so System, the first row, would otherwise match at once.
        if (!facts.tagPrefix.isEmpty() && first.startsWith(facts.tagPrefix))
            return facts.language;
    }
    return Language::English;
}

QString Localization::localeIdentifier() const
{
    return localeIdentifier(effectiveLanguage());
}

QString Localization::localeIdentifier(Language language)
{
    return factsOf(language).localeIdentifier.toString();
}

// A missing row and a row without this language both give nothing, which lets the callers fall
// back.
std::optional<QString> Localization::tableEntry(const TranslationTable &table, const QString &english,
                                                Language language) const
{
    const auto row = table.constFind(english);
    if (row == table.cend())
        return std::nullopt;
    const auto text = row->constFind(language);
    if (text == row->cend())
        return std::nullopt;
    return *text;
}

QString Localization::localizedText(const QString &ru, const QString &en) const
{
    return localizedText(ru, en, effectiveLanguage());
}

QString Localization::localizedText(const QString &ru, const QString &en, Language language) const
{
    switch (language) {
    case Language::Russian:
        return ru;
    case Language::System:
    case Language::English:
        return en;
    case Language::Chinese:
    case Language::Japanese:
    case Language::Spanish:
    case Language::German:
        break;
    }
    // Reached only for the four translated languages, so a Russian or English text does not cause
    // the shipped data to be loaded.
    const TranslationTables &translations = tables();
    if (auto text = tableEntry(translations.texts, en, language))
        return *std::move(text);
    // Tables handed in may come without a translator, and calling an empty std::function throws. A
    // whole row has already had precedence at this point.
    if (translations.translatePatternMessage) {
        if (auto text = translations.translatePatternMessage(en, language))
            return *std::move(text);
    }
    return en;
}

QString Localization::localizedFormat(const QString &ru, const QString &en,
                                      const QList<FormatArgument> &arguments) const
{
    // Read once, so that the format string and the locale that fills it belong to the same
    // language even if the choice changes meanwhile.
    const Language language = effectiveLanguage();
    QString format = en;
    switch (language) {
    case Language::Russian:
        format = ru;
        break;
    case Language::System:
    case Language::English:
        break;
    case Language::Chinese:
    case Language::Japanese:
    case Language::Spanish:
    case Language::German:
        // A translation that takes other arguments than the English text would show them wrongly.
        if (auto translated = tableEntry(tables().formats, en, language);
            translated && formatConversions(*translated) == formatConversions(en))
            format = *std::move(translated);
        break;
    }
    // The locale follows the language even when the English format was kept: a German interface
    // without a usable translation shows English words with the number style of de_DE. The
    // system's region plays no part here, unlike in locale().
    return formatString(format, arguments, QLocale(localeIdentifier(language)));
}

QString Localization::text(QStringView ru, QStringView en) const
{
    return localizedText(ru.toString(), en.toString());
}

QString Localization::format(QStringView ru, QStringView en, const QList<FormatArgument> &arguments) const
{
    return localizedFormat(ru.toString(), en.toString(), arguments);
}

QStringList Localization::everyForm(QStringView ru, QStringView en) const
{
    QStringList forms;
    // System resolves to the English form and comes first, so the list begins with English.
    // Repeats are dropped: a text without any translation gives two forms, English and Russian, or
    // one if these are equal.
    for (const Language language : allLanguages()) {
        const QString form = localizedText(ru.toString(), en.toString(), language);
        if (!forms.contains(form))
            forms.append(form);
    }
    return forms;
}

QLocale Localization::locale() const
{
    // The language's words in the formats of the user's region: English in the United Kingdom
    // writes 13:00 and 28/12/2026. A region the language has no formats for (or that would
    // change its script) keeps the language's own.
    const QLocale language(localeIdentifier());
    const QLocale region = CivilCalendar::systemRegion();
    // Without a known language or territory the system names no region to combine with.
    if (region.language() == QLocale::C || region.territory() == QLocale::AnyTerritory)
        return language;
    // QLocale substitutes a near match when it has no data for a combination, so each part is
    // compared with what was asked for. Russian with the territory Japan, for example, comes back
    // with another territory, and the plain ru_RU is used.
    const QLocale merged(language.language(), language.script(), region.territory());
    return merged.language() == language.language() && merged.script() == language.script() &&
            merged.territory() == region.territory()
        ? merged
        : language;
}

QString Localization::title(Language language) const
{
    // This row has no name of its own in languageFacts, because its title depends on the language
    // being spoken.
    if (language == Language::System)
        return localizedText(u"Системный"_s, u"System"_s);
    return factsOf(language).ownName.toString();
}

QString Localization::rawValue(Language language)
{
    return factsOf(language).rawValue.toString();
}

std::optional<Localization::Language> Localization::languageFromRawValue(const QString &text)
{
    for (const LanguageFacts &facts : languageFacts) {
        // The comparison is exact and respects case: "german" is found, "German" is not.
        if (facts.rawValue == text)
            return facts.language;
    }
    return std::nullopt;
}

QList<Localization::Language> Localization::allLanguages()
{
    QList<Language> languages;
    for (const LanguageFacts &facts : languageFacts)
        languages.append(facts.language);
    return languages;
}

} // namespace talvor
