#pragma once

#include <QString>

// The labels the store knows by name; any other label is the user's own text.
namespace talvor::ContactLabel {

inline const QString home = QStringLiteral("home");
inline const QString work = QStringLiteral("work");
inline const QString school = QStringLiteral("school");
inline const QString other = QStringLiteral("other");
inline const QString mobile = QStringLiteral("mobile");
inline const QString iPhone = QStringLiteral("iPhone");
inline const QString main = QStringLiteral("main");
inline const QString homeFax = QStringLiteral("homeFax");
inline const QString workFax = QStringLiteral("workFax");
inline const QString otherFax = QStringLiteral("otherFax");
inline const QString pager = QStringLiteral("pager");

} // namespace talvor::ContactLabel
