#pragma once

#include "core/Date.h"
#include "core/WholeSecondDate.h"
#include "diagnostics/DiagnosticVocabulary.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace talvor {

class BundleInfo;

// The facts of this process that every event carries, read once.
struct DiagnosticProcessFacts {
    QString appVersion;
    QString buildNumber;
    QString osVersion;
    QString deviceModel;
    QString osBuild;
    DiagnosticArchitecture architecture = DiagnosticArchitecture::Unknown;

    // The facts of this program and machine, read on first use.
    static const DiagnosticProcessFacts &current();
    // The version texts of `info` ("0.0.0" and "0" when missing), the rest of this machine.
    static DiagnosticProcessFacts from(const BundleInfo &info);
};

// "major.minor" of an operating-system version text ("14.6.1" is "14.6", "12" is "12.0");
// "0.0" when it does not begin with a number.
QString diagnosticOSVersionText(const QString &productVersion);

// A text value the kernel reported (as raw bytes up to the first zero byte): kept when it has
// 1 to `maxLength` characters, each a letter, a digit, ",", ".", "_" or "-"; `fallback` else.
QString diagnosticKernelText(const QByteArray &value, const QString &fallback, int maxLength = 32);

// Dates in diagnostic JSON: ISO 8601 in UTC with whole seconds ("2026-01-31T08:05:09Z"). The
// reader takes exactly that form.
inline QString diagnosticDateText(Date date) { return wholeSecondDateText(date); }
inline std::optional<Date> parseDiagnosticDate(const QString &text) { return parseWholeSecondDate(text); }

// One anonymous report about the program's own working. Fields 0-16 form the header every
// builder fills through make(); the optional ones describe what happened.
struct DiagnosticEvent {
    static constexpr QStringView appStoreChannel = u"app_store";
    static constexpr QStringView publicBetaChannel = u"public_beta";

    qint64 schema = 1;
    QUuid id;
    QUuid installationID;
    QUuid sessionID;
    DiagnosticEventName name = DiagnosticEventName::AppLaunch;
    Date occurredAt;
    QString appVersion;
    QString buildNumber;
    QString releaseChannel;
    QString systemVersion;
    DiagnosticArchitecture architecture = DiagnosticArchitecture::Unknown;
    DiagnosticMemoryCategory memoryCategory = DiagnosticMemoryCategory::UpTo8GiB;
    QString deviceModel;
    QString osBuild;
    QString deviceRegion;
    DiagnosticAppLanguage appLanguage = DiagnosticAppLanguage::Unknown;
    DiagnosticDiskCategory diskCategory = DiagnosticDiskCategory::Unknown;
    std::optional<DiagnosticFeature> feature;
    std::optional<DiagnosticOperation> operation;
    std::optional<DiagnosticOutcome> outcome;
    std::optional<DiagnosticErrorCode> errorCode;
    std::optional<DiagnosticErrorCategory> errorCategory;
    std::optional<DiagnosticDurationBucket> durationBucket;
    std::optional<DiagnosticEngine> modelID;
    std::optional<QString> modelVersion;
    std::optional<bool> modelInstalled;

    bool operator==(const DiagnosticEvent &) const = default;

    // An event with a new id, the header filled from `facts` and the given values, and every
    // optional field absent. The channel is "app_store" on the v2 endpoint, "public_beta" else.
    static DiagnosticEvent make(DiagnosticEventName name, const QUuid &installationID, const QUuid &sessionID,
                                const std::optional<QString> &endpointPath, DiagnosticAppLanguage language,
                                Date occurredAt, const DiagnosticProcessFacts &facts = DiagnosticProcessFacts::current());

    // The JSON object: the header always, optional fields only when present.
    QJsonObject toJson() const;
    // Reads an event: the header keys are required, the optional ones may be missing or null;
    // a wrong type, a bad UUID or an unknown stored text gives none.
    static std::optional<DiagnosticEvent> fromJson(const QJsonObject &object);

    // Whether the event may be queued and sent at all: no interaction or dwell, no disk-space
    // failure, none of the names that stay on the machine.
    bool isUploadEligible() const;
};

// The line of a queued event in the settings list.
struct DiagnosticsSummaryItem {
    QUuid id;
    DiagnosticEventName name = DiagnosticEventName::AppLaunch;
    Date occurredAt;
    std::optional<DiagnosticOutcome> outcome;

    bool operator==(const DiagnosticsSummaryItem &) const = default;
};

} // namespace talvor
