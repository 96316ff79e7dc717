/*
 * Routes each text request to the installed resolver, or falls back to the English form when there
 * is none. The resolver pointer is the only shared state.
 */
#include "core/LocalizedText.h"

#include <QLocale>

#include <atomic>

namespace talvor {

namespace {

// The release store pairs with the acquire loads below, so a thread that sees the pointer also
// sees the resolver fully built.
std::atomic<const TextResolver *> installedResolver{nullptr};

QLocale englishLocale()
{
    return QLocale(QStringLiteral("en_US"));
}

} // namespace

QLocale TextResolver::locale() const
{
    return englishLocale();
}

void installTextResolver(const TextResolver *resolver)
{
    installedResolver.store(resolver, std::memory_order_release);
}

QString localized(QStringView ru, QStringView en)
{
    // Loaded once per call, so a removal in between cannot turn the tested pointer into null.
    if (const TextResolver *resolver = installedResolver.load(std::memory_order_acquire))
        return resolver->text(ru, en);
    return en.toString();
}

QString localizedFormat(QStringView ru, QStringView en, const QList<FormatArgument> &arguments)
{
    if (const TextResolver *resolver = installedResolver.load(std::memory_order_acquire))
        return resolver->format(ru, en, arguments);
    return formatString(en.toString(), arguments, englishLocale());
}

QLocale localizedLocale()
{
    if (const TextResolver *resolver = installedResolver.load(std::memory_order_acquire))
        return resolver->locale();
    return englishLocale();
}

QStringList localizedForms(QStringView ru, QStringView en)
{
    if (const TextResolver *resolver = installedResolver.load(std::memory_order_acquire))
        return resolver->everyForm(ru, en);
    // Equal forms are listed once, to keep the entries distinct.
    if (ru == en)
        return {en.toString()};
    return {ru.toString(), en.toString()};
}

} // namespace talvor
