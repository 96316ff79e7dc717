#pragma once

#include "core/Date.h"
#include "platform/bundle/BundleInfo.h"
#include "store/widgetcontract/WidgetTask.h"

#include <QString>
#include <QUrl>

namespace talvor {

// The links by which a widget asks the desktop to open the application, under the scheme of
// the bundle's "TalvorWidgetURLScheme" ("talvor" when the key is missing or not a string):
// - "<scheme>://new-task";
// - "<scheme>://calendar?date=<seconds since 1970, always with a fraction: 1741944600.0>";
// - "<scheme>://item?id=<item identifier>&kind=reminder|event" ("id" without a value when the
//   row has no item identifier).
class WidgetLink {
public:
    static QString urlScheme(const BundleInfo &bundle = BundleInfo::main());

    static QUrl newTask(const QString &scheme);
    static QUrl calendar(const QString &scheme, Date moment);
    // The row's item link. It can always be formed: the identifier is percent-encoded.
    static QUrl item(const QString &scheme, const WidgetTask &row);

    // The decimal text of a double that always carries a fraction ("12.0", "12.5").
    static QString decimalWithFraction(double value);
};

} // namespace talvor
