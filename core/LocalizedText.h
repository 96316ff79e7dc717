#pragma once

#include "core/FormatString.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace talvor {

// Resolves the texts that every layer writes as a Russian and an English form. The language
// service of the program installs the one resolver at start; until then, and in libraries
// used without it, texts are English. A resolver must be safe to call from any thread.
class TextResolver {
public:
    virtual ~TextResolver() = default;

    // The text in the effective interface language.
    virtual QString text(QStringView ru, QStringView en) const = 0;
    // The format string in the effective language, filled with that language's locale.
    virtual QString format(QStringView ru, QStringView en, const QList<FormatArgument> &arguments) const = 0;
    // The distinct forms of the text in every language the interface speaks.
    virtual QStringList everyForm(QStringView ru, QStringView en) const = 0;
    // The locale of the effective interface language, which dates and numbers shown follow.
    // English (United States) unless the resolver says otherwise.
    virtual QLocale locale() const;
};

// Installs `resolver` (not owned; it must outlive its use) or, with nullptr, removes it.
void installTextResolver(const TextResolver *resolver);

// The usual spelling at call sites: `localized(u"Сохранить", u"Save")`.
QString localized(QStringView ru, QStringView en);
QString localizedFormat(QStringView ru, QStringView en, const QList<FormatArgument> &arguments);
QStringList localizedForms(QStringView ru, QStringView en);
// The installed resolver's locale; English (United States) without one.
QLocale localizedLocale();

} // namespace talvor
