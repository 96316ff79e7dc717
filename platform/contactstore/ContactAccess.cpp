/*
 * Stores one access answer as JSON and reads it back, with an answer in memory that stands in when
 * the file cannot be written. `status` and `remember` share that answer under one mutex, held
 * across the file work, so calls on one object do not interleave.
 */
#include "platform/contactstore/ContactAccess.h"

#include "core/DurableFile.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

const QString statusKey = u"status"_s;

QString statusText(ContactAuthorizationStatus status)
{
    switch (status) {
    case ContactAuthorizationStatus::FullAccess:
        return u"fullAccess"_s;
    case ContactAuthorizationStatus::Denied:
        return u"denied"_s;
    case ContactAuthorizationStatus::Restricted:
        return u"restricted"_s;
    // The empty text matches none of the answers `status` looks for, so it reads back as
    // NotDetermined.
    case ContactAuthorizationStatus::NotDetermined:
        break;
    }
    return {};
}

} // namespace

ContactAccess::ContactAccess(QString filePath)
    : m_filePath(std::move(filePath))
{
}

ContactAuthorizationStatus ContactAccess::status() const
{
    QMutexLocker lock(&m_mutex);
    // An answer that failed to save wins over the file, which may still hold an older one.
    if (m_unsaved)
        return *m_unsaved;
    const auto bytes = readWholeFile(m_filePath);
    if (!bytes)
        return ContactAuthorizationStatus::NotDetermined;
    // Bytes that are no JSON object, a missing key and a value that is no string come out as empty
    // text.
    const QString text = QJsonDocument::fromJson(*bytes).object().value(statusKey).toString();
    for (const auto status : {ContactAuthorizationStatus::FullAccess, ContactAuthorizationStatus::Denied,
                              ContactAuthorizationStatus::Restricted}) {
        if (text == statusText(status))
            return status;
    }
    return ContactAuthorizationStatus::NotDetermined;
}

Result<void, ContactStoreError> ContactAccess::remember(ContactAuthorizationStatus status)
{
    QMutexLocker lock(&m_mutex);
    const QJsonObject object{{statusKey, statusText(status)}};
    const auto written = writeFileDurably(m_filePath, QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (!written) {
        m_unsaved = status;
        return Failure{ContactStoreError{ContactStoreError::Code::FileNotWritable, m_filePath, written.error().description}};
    }
    // The file is current again, so later calls read it.
    m_unsaved.reset();
    return {};
}

} // namespace talvor
