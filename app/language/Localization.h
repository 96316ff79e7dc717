#pragma once

#include "core/FormatString.h"

#include <QObject>
#include <QString>

namespace talvor {

// The language the interface speaks. Every visible text is written where it is used as a
// Russian and an English form and resolved here at the moment it is shown.
class Localization : public QObject {
    Q_OBJECT

public:
    enum class Language { System, Russian, English, Chinese, Japanese, Spanish, German };
    Q_ENUM(Language)

    // The one instance of the program, created on first use.
    static Localization &shared();

    // The text in the effective language.
    QString localizedText(const QString &ru, const QString &en) const;
    // The format string in the effective language, filled with the effective locale.
    QString localizedFormat(const QString &ru, const QString &en, const QList<FormatArgument> &arguments) const;
};

} // namespace talvor
