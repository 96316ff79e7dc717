/*
 * Builds diagnostic events, converts them to and from JSON, and decides which may be uploaded.
 * Facts about the program and machine are gathered once per process, and make() copies them into
 * each new event's header. Texts from the system pass through filters that replace anything
 * unexpected with a fixed fallback. Reading JSON runs through a reader that remembers failures, so
 * fromJson can read the members in sequence and reject the whole event at the end.
 */
#include "diagnostics/DiagnosticEvent.h"

#include "core/UuidText.h"
#include "diagnostics/DiagnosticsConfiguration.h"
#include "platform/bundle/BundleInfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <cmath>

namespace talvor {

namespace {

QByteArray firstBytesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Trimming removes the newline that ends such files, which diagnosticKernelText would
    // otherwise reject as a forbidden character. The limit of 64 bytes lies above that function's
    // default of 32 characters, so an overlong value is refused there instead of being cut to fit.
    // A file that cannot be opened gives empty bytes and so ends in the fallback too.
    return file.read(64).trimmed();
}

// An empty optional leaves the key out altogether instead of writing null; isAbsent treats both
// the same on reading.
template <DiagnosticWord E>
void insertWord(QJsonObject &object, const QString &key, const std::optional<E> &value)
{
    if (value)
        object.insert(key, rawValue(*value));
}

// Reads the members of one event; `failed` is set by the first member that does not read.
class EventReader {
public:
    // Keeps only a reference, so the JSON object must outlive the reader.
    explicit EventReader(const QJsonObject &object) : m_object(object) {}

    // Nothing sets this back to false, so one check after the last read covers every member read
    // before it.
    bool failed = false;

    QString text(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        // A missing key yields an undefined value, which is no string either, so required members
        // fail here whether they are missing, null or of another type.
        if (!value.isString())
            failed = true;
        return value.toString();
    }
    QUuid uuid(const QString &key)
    {
        const std::optional<QUuid> value = parseUuidText(text(key));
        if (!value)
            failed = true;
        return value.value_or(QUuid());
    }
    template <DiagnosticWord E>
    E word(const QString &key)
    {
        const std::optional<E> value = fromRawValue<E>(text(key));
        if (!value)
            failed = true;
        // The first case is only a placeholder to keep the return type plain; failed is already
        // set, and fromJson then discards the event.
        return value.value_or(E(0));
    }
    bool isAbsent(const QString &key) const
    {
        const QJsonValue value = m_object.value(key);
        return value.isUndefined() || value.isNull();
    }
    std::optional<QString> optionalText(const QString &key)
    {
        // Only a missing or null member counts as absent. A number under an optional text key
        // still goes through text() and fails the event.
        if (isAbsent(key))
            return std::nullopt;
        return text(key);
    }
    template <DiagnosticWord E>
    std::optional<E> optionalWord(const QString &key)
    {
        if (isAbsent(key))
            return std::nullopt;
        return word<E>(key);
    }

private:
    const QJsonObject &m_object;
};

} // namespace

const DiagnosticProcessFacts &DiagnosticProcessFacts::current()
{
    // Initialized on the first call and kept until the program exits, so the files are read once
    // and the returned reference stays valid.
    static const DiagnosticProcessFacts facts = from(BundleInfo::main());
    return facts;
}

DiagnosticProcessFacts DiagnosticProcessFacts::from(const BundleInfo &info)
{
    const QString unknown = QStringLiteral("unknown");
    // The values fill the struct in the order its fields are declared. The first five are all
    // QString, so swapping two of them would compile without complaint.
    return {
        info.shortVersion().value_or(QStringLiteral("0.0.0")),
        info.buildVersion().value_or(QStringLiteral("0")),
        diagnosticOSVersionText(QSysInfo::productVersion()),
        diagnosticKernelText(firstBytesOf(QStringLiteral("/sys/class/dmi/id/product_name")), unknown),
        diagnosticKernelText(firstBytesOf(QStringLiteral("/proc/sys/kernel/osrelease")), unknown),
        currentArchitecture(),
    };
}

QString diagnosticOSVersionText(const QString &productVersion)
{
    const QStringList parts = productVersion.split(QLatin1Char('.'));
    bool majorRead = false;
    const int major = parts.value(0).toInt(&majorRead);
    // A text such as "rolling" or an empty one has no leading number and ends here, as does a
    // negative major.
    if (!majorRead || major < 0)
        return QStringLiteral("0.0");
    bool minorRead = false;
    const int minor = parts.value(1).toInt(&minorRead);
    // A missing or unreadable second part counts as 0: "11.rc1" becomes "11.0". Anything after the
    // second part is dropped.
    return QStringLiteral("%1.%2").arg(major).arg(minorRead && minor >= 0 ? minor : 0);
}

QString diagnosticKernelText(const QByteArray &value, const QString &fallback, int maxLength)
{
    // Cutting at the first zero byte comes before the length check, so padding after the
    // terminator does not count towards maxLength.
    const qsizetype zero = value.indexOf('\0');
    const QString text = QString::fromUtf8(zero < 0 ? value : value.left(zero));
    if (text.isEmpty() || text.size() > maxLength)
        return fallback;
    for (QChar character : text) {
        // The bound of 128 is needed because isLetterOrNumber also accepts letters of other
        // scripts, such as "é". So "6.8.0-45-generic" is kept, while a product name containing a
        // space gives the fallback as a whole.
        const bool allowed = (character.unicode() < 128 && character.isLetterOrNumber()) || character == u','
                             || character == u'.' || character == u'_' || character == u'-';
        if (!allowed)
            return fallback;
    }
    return text;
}

DiagnosticEvent DiagnosticEvent::make(DiagnosticEventName name, const QUuid &installationID, const QUuid &sessionID,
                                      const std::optional<QString> &endpointPath, DiagnosticAppLanguage language,
                                      Date occurredAt, const DiagnosticProcessFacts &facts)
{
    // The schema keeps its default of 1, and the optional fields stay empty for the caller to fill
    // in.
    DiagnosticEvent event;
    event.id = QUuid::createUuid();
    event.installationID = installationID;
    event.sessionID = sessionID;
    event.name = name;
    event.occurredAt = occurredAt;
    event.appVersion = facts.appVersion;
    event.buildNumber = facts.buildNumber;
    // The path's presence is tested before it is dereferenced; an absent path therefore counts as
    // public beta.
    event.releaseChannel = (endpointPath && *endpointPath == DiagnosticsConfiguration::v2EndpointPath ? appStoreChannel
                                                                                                     : publicBetaChannel)
                               .toString();
    event.systemVersion = facts.osVersion;
    event.architecture = facts.architecture;
    // Unlike the values taken from facts, this is measured again for every event.
    event.memoryCategory = currentMemoryCategory();
    event.deviceModel = facts.deviceModel;
    event.osBuild = facts.osBuild;
    // Region and disk class are not measured here: every event made this way carries "ZZ" and
    // Unknown.
    event.deviceRegion = QStringLiteral("ZZ");
    event.appLanguage = language;
    event.diskCategory = DiagnosticDiskCategory::Unknown;
    return event;
}

QJsonObject DiagnosticEvent::toJson() const
{
    // These keys must stay in step with those fromJson reads. Note that systemVersion is stored
    // under "macOSVersion"; renaming a header key on one side alone would make fromJson reject
    // what this wrote.
    QJsonObject object{
        {QStringLiteral("schema"), schema},
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("installationID"), uuidText(installationID)},
        {QStringLiteral("sessionID"), uuidText(sessionID)},
        {QStringLiteral("name"), rawValue(name)},
        {QStringLiteral("occurredAt"), diagnosticDateText(occurredAt)},
        {QStringLiteral("appVersion"), appVersion},
        {QStringLiteral("buildNumber"), buildNumber},
        {QStringLiteral("releaseChannel"), releaseChannel},
        {QStringLiteral("macOSVersion"), systemVersion},
        {QStringLiteral("architecture"), rawValue(architecture)},
        {QStringLiteral("memoryCategory"), rawValue(memoryCategory)},
        {QStringLiteral("deviceModel"), deviceModel},
        {QStringLiteral("osBuild"), osBuild},
        {QStringLiteral("deviceRegion"), deviceRegion},
        {QStringLiteral("appLanguage"), rawValue(appLanguage)},
        {QStringLiteral("diskCategory"), rawValue(diskCategory)},
    };
    insertWord(object, QStringLiteral("feature"), feature);
    insertWord(object, QStringLiteral("operation"), operation);
    insertWord(object, QStringLiteral("outcome"), outcome);
    insertWord(object, QStringLiteral("errorCode"), errorCode);
    insertWord(object, QStringLiteral("errorCategory"), errorCategory);
    insertWord(object, QStringLiteral("durationBucket"), durationBucket);
    insertWord(object, QStringLiteral("modelID"), modelID);
    if (modelVersion)
        object.insert(QStringLiteral("modelVersion"), *modelVersion);
    if (modelInstalled)
        object.insert(QStringLiteral("modelInstalled"), *modelInstalled);
    return object;
}

std::optional<DiagnosticEvent> DiagnosticEvent::fromJson(const QJsonObject &object)
{
    EventReader read(object);
    DiagnosticEvent event;
    const QJsonValue schema = object.value(QLatin1String("schema"));
    // JSON numbers are read as doubles, so 1.5 has to be refused explicitly. Any whole number
    // passes, since the value is not compared with the current schema.
    if (!schema.isDouble() || schema.toDouble() != std::trunc(schema.toDouble()))
        return std::nullopt;
    event.schema = schema.toInteger();
    event.id = read.uuid(QStringLiteral("id"));
    event.installationID = read.uuid(QStringLiteral("installationID"));
    event.sessionID = read.uuid(QStringLiteral("sessionID"));
    event.name = read.word<DiagnosticEventName>(QStringLiteral("name"));
    // A string that is not a valid date does not set read.failed, so this result is kept and
    // tested separately at the end.
    const std::optional<Date> occurredAt = parseDiagnosticDate(read.text(QStringLiteral("occurredAt")));
    event.occurredAt = occurredAt.value_or(Date());
    event.appVersion = read.text(QStringLiteral("appVersion"));
    event.buildNumber = read.text(QStringLiteral("buildNumber"));
    event.releaseChannel = read.text(QStringLiteral("releaseChannel"));
    event.systemVersion = read.text(QStringLiteral("macOSVersion"));
    event.architecture = read.word<DiagnosticArchitecture>(QStringLiteral("architecture"));
    event.memoryCategory = read.word<DiagnosticMemoryCategory>(QStringLiteral("memoryCategory"));
    event.deviceModel = read.text(QStringLiteral("deviceModel"));
    event.osBuild = read.text(QStringLiteral("osBuild"));
    event.deviceRegion = read.text(QStringLiteral("deviceRegion"));
    event.appLanguage = read.word<DiagnosticAppLanguage>(QStringLiteral("appLanguage"));
    event.diskCategory = read.word<DiagnosticDiskCategory>(QStringLiteral("diskCategory"));
    event.feature = read.optionalWord<DiagnosticFeature>(QStringLiteral("feature"));
    event.operation = read.optionalWord<DiagnosticOperation>(QStringLiteral("operation"));
    event.outcome = read.optionalWord<DiagnosticOutcome>(QStringLiteral("outcome"));
    event.errorCode = read.optionalWord<DiagnosticErrorCode>(QStringLiteral("errorCode"));
    event.errorCategory = read.optionalWord<DiagnosticErrorCategory>(QStringLiteral("errorCategory"));
    event.durationBucket = read.optionalWord<DiagnosticDurationBucket>(QStringLiteral("durationBucket"));
    event.modelID = read.optionalWord<DiagnosticEngine>(QStringLiteral("modelID"));
    event.modelVersion = read.optionalText(QStringLiteral("modelVersion"));
    // Null or missing leaves the field empty, but 1 or "true" rejects the event, because only a
    // JSON boolean is accepted.
    if (!read.isAbsent(QStringLiteral("modelInstalled"))) {
        const QJsonValue installed = object.value(QLatin1String("modelInstalled"));
        if (!installed.isBool())
            return std::nullopt;
        event.modelInstalled = installed.toBool();
    }
    if (read.failed || !occurredAt)
        return std::nullopt;
    return event;
}

bool DiagnosticEvent::isUploadEligible() const
{
    // An event without an operation passes, since an empty optional never equals a case. These
    // tests come before the name, so even an OperationResult event is held back when its operation
    // is ViewDwell.
    if (operation == DiagnosticOperation::Interaction || operation == DiagnosticOperation::ViewDwell)
        return false;
    if (errorCode == DiagnosticErrorCode::ModelInsufficientDiskSpace)
        return false;
    switch (name) {
    case DiagnosticEventName::SessionEngaged:
    case DiagnosticEventName::FeatureUsed:
    case DiagnosticEventName::ModelDownloadProgress:
    case DiagnosticEventName::OnboardingResult:
        return false;
    // A name newly added to the enumeration is eligible for upload unless it is listed above.
    default:
        return true;
    }
}

} // namespace talvor
