#pragma once

#include "diagnostics/DiagnosticEvent.h"
#include "diagnostics/DiagnosticsConfiguration.h"
#include "diagnostics/DiagnosticsPrivacyStore.h"

#include <QString>

namespace talvor::test {

// The facts of a machine the tests control.
inline DiagnosticProcessFacts testFacts()
{
    return {QStringLiteral("1.4.0"), QStringLiteral("140"), QStringLiteral("12.0"), QStringLiteral("Standard-PC"),
            QStringLiteral("6.1.0-18-amd64"), DiagnosticArchitecture::X86_64};
}

// A token and the installation identifier it gives.
inline QString testToken()
{
    return QString(64, QLatin1Char('a'));
}

// An eligible event of the installation of `token`, at `occurredAt`.
inline DiagnosticEvent testEvent(Date occurredAt = Date(800000000), const QString &token = testToken(),
                                 DiagnosticEventName name = DiagnosticEventName::OperationResult)
{
    DiagnosticEvent event = DiagnosticEvent::make(name, DiagnosticsPrivacyStore::installationID(token), QUuid::createUuid(),
                                                  DiagnosticsConfiguration::v2EndpointPath.toString(),
                                                  DiagnosticAppLanguage::English, occurredAt, testFacts());
    event.feature = DiagnosticFeature::Notes;
    event.operation = DiagnosticOperation::EditItem;
    event.outcome = DiagnosticOutcome::Failure;
    return event;
}

// A publishable key of the accepted form.
inline QString testAnonKey()
{
    return QStringLiteral("sb_publishable_0123456789abcdef");
}

// A configuration on the v2 path of a service at `baseURL`.
inline DiagnosticsConfiguration testConfiguration(const QString &baseURL = QStringLiteral("https://diagnostics.invalid"))
{
    return *DiagnosticsConfiguration::validated(baseURL, testAnonKey(), DiagnosticsConfiguration::v2EndpointPath.toString());
}

} // namespace talvor::test
