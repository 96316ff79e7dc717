#pragma once

#include <QString>
#include <QUrl>

namespace talvor {

// Where consented diagnostics are sent, from the program's information keys.
struct DiagnosticsConfiguration {
    QUrl baseURL;
    QString anonKey;
    QString endpointPath;

    bool operator==(const DiagnosticsConfiguration &) const = default;
};

} // namespace talvor
