#pragma once

#include "core/FormatString.h"
#include "core/LocalizedText.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace talvor {

class DiagnosticsCenter;
class UserDefaults;

// The language the interface speaks. Every visible text is written where it is used as a
// Russian and an English form and resolved here at the moment it is shown; Chinese, Japanese,
// Spanish and German come from translation tables keyed by the exact English form. The
// program's instance is the text resolver of every layer (core/LocalizedText.h); the
// effective language may be read from any thread.
class Localization : public QObject, public TextResolver {
    Q_OBJECT
    Q_PROPERTY(Language language READ language WRITE setLanguage NOTIFY languageChanged)

public:
    enum class Language { System, Russian, English, Chinese, Japanese, Spanish, German };
    Q_ENUM(Language)

    // English text -> its form in Chinese, Japanese, Spanish and German.
    using TranslationRow = QHash<Language, QString>;
    using TranslationTable = QHash<QString, TranslationRow>;

    // The translations, handed in as data. Empty tables leave every translated language in English.
    struct TranslationTables {
        TranslationTable texts;
        TranslationTable formats;
        // Rebuilds a composite message (fixed beginning, variable middle, fixed end) in a language.
        std::function<std::optional<QString>(const QString &english, Language)> translatePatternMessage;
    };

    // The operating system's preferred languages, most preferred first ("de-CH", "en").
    using PreferredLanguages = std::function<QStringList()>;

    // Reads the stored choice from `defaults`; the choice is recorded as a settings change
    // through `diagnostics`.
    Localization(UserDefaults &defaults, DiagnosticsCenter &diagnostics, TranslationTables tables = {},
                 PreferredLanguages preferredLanguages = systemPreferredLanguages, QObject *parent = nullptr);

    ~Localization() override;

    // The one instance of the program, created on first use over the standard store,
    // speaking the built-in translations and installed as the text resolver.
    static Localization &shared();

    static QStringList systemPreferredLanguages();

    // Installs the translation tables; called once at start, before texts are produced and
    // before any other thread reads them.
    void setTranslationTables(TranslationTables tables);
    // Speaks the translations the program ships (BuiltInTranslations), read on the first
    // text in a language that needs them.
    void useBuiltInTranslations();

    // Merges sub-tables in order; a text already present keeps its earlier row whole.
    static TranslationTable mergeSubTables(const QList<TranslationTable> &subTables);

    // The user's choice. Setting it always writes it and records a settings change; the
    // change signal fires only when the value differs.
    Language language() const { return m_language.load(std::memory_order_relaxed); }
    void setLanguage(Language language);

    // The language actually spoken, never System; follows the system's first preferred
    // language while the choice is System, evaluated at every call.
    Language effectiveLanguage() const;
    // The locale of the effective language: "ru_RU", "en_US", "zh_CN", "ja_JP", "es_ES", "de_DE".
    QString localeIdentifier() const;
    static QString localeIdentifier(Language language);

    // The text in the effective language.
    QString localizedText(const QString &ru, const QString &en) const;
    // The text in `language` (System speaks English), whatever the effective language is.
    QString localizedText(const QString &ru, const QString &en, Language language) const;
    // The format string in the effective language, filled with the effective locale.
    QString localizedFormat(const QString &ru, const QString &en, const QList<FormatArgument> &arguments) const;

    QString text(QStringView ru, QStringView en) const override;
    // The locale dates, times and numbers are written in: the effective language in the
    // system region's territory where the language has formats for it ("en_GB"), else the
    // language's own locale.
    QString format(QStringView ru, QStringView en, const QList<FormatArgument> &arguments) const override;
    QStringList everyForm(QStringView ru, QStringView en) const override;
    QLocale locale() const override;

    // The picker title: "System" in the interface language, the others in their own language.
    QString title(Language language) const;

    static QString rawValue(Language language);
    static std::optional<Language> languageFromRawValue(const QString &text);
    static QList<Language> allLanguages();

Q_SIGNALS:
    void languageChanged();

private:
    std::optional<QString> tableEntry(const TranslationTable &table, const QString &english, Language language) const;
    const TranslationTables &tables() const;

    UserDefaults &m_defaults;
    DiagnosticsCenter &m_diagnostics;
    TranslationTables m_tables;
    bool m_builtInTables = false;
    PreferredLanguages m_preferredLanguages;
    std::atomic<Language> m_language = Language::System;
};

inline size_t qHash(Localization::Language language, size_t seed = 0) noexcept
{
    return ::qHash(int(language), seed);
}

} // namespace talvor
