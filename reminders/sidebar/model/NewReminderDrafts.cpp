/*
 * Holds unfinished texts in memory and mirrors them to a JSON object of section key to text. The
 * constructor reads the file once; after that setText marks the store dirty and restarts a timer,
 * and flush rewrites the whole file. Two flags steer flush: one says there is something to write,
 * the other forbids replacing a file that could be neither understood nor set aside.
 */
#include "reminders/sidebar/model/NewReminderDrafts.h"

#include "core/Quarantine.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace talvor {

Q_LOGGING_CATEGORY(sidebarState, "talvor.reminders.sidebar")

QString NewReminderDrafts::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("new-reminder-drafts.json"));
}

NewReminderDrafts::NewReminderDrafts(QString filePath, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath))
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMilliseconds);
    connect(&m_quiet, &QTimer::timeout, this, &NewReminderDrafts::flush);
    read();
}

NewReminderDrafts::~NewReminderDrafts()
{
    flush();
}

void NewReminderDrafts::read()
{
    if (!QFileInfo::exists(m_filePath))
        return;
    const Result<QByteArray, FileError> bytes = readWholeFile(m_filePath);
    if (!bytes) {
        // What cannot be read is not replaced either.
        m_problem = bytes.error();
        m_readable = false;
        qCWarning(sidebarState) << "cannot read" << m_filePath << bytes.error().description;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.value(), &error);
    // An empty or cut-off file also ends here. Once a copy is kept, the store starts with no texts
    // and m_readable stays true, so the next change may replace the file.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // Kept aside, never overwritten unread.
        if (const Result<QString, FileError> kept = Quarantine::keep(m_filePath, bytes.value()); !kept) {
            m_problem = kept.error();
            m_readable = false;
            qCWarning(sidebarState) << "cannot quarantine" << m_filePath << kept.error().description;
        }
        return;
    }
    const QJsonObject texts = document.object();
    for (auto entry = texts.begin(); entry != texts.end(); ++entry) {
        // Entries that are not strings, or are empty, are skipped, so m_texts holds no empty text,
        // as setText also ensures.
        if (entry.value().isString() && !entry.value().toString().isEmpty())
            m_texts.insert(entry.key(), entry.value().toString());
    }
}

std::optional<QString> NewReminderDrafts::text(const QString &sectionKey) const
{
    const auto found = m_texts.constFind(sectionKey);
    return found == m_texts.cend() ? std::nullopt : std::optional(*found);
}

void NewReminderDrafts::setText(const QString &sectionKey, const QString &text)
{
    // Returns when nothing changes: an empty text with no entry to remove, or a text equal to the
    // stored one. For an empty text, the removal itself happens inside this condition.
    if (text.isEmpty() ? !m_texts.remove(sectionKey) : m_texts.value(sectionKey) == text)
        return;
    if (!text.isEmpty())
        m_texts.insert(sectionKey, text);
    m_dirty = true;
    // Starting a running timer begins its interval again, so the write waits for 300 ms without a
    // change.
    m_quiet.start();
}

bool NewReminderDrafts::flush()
{
    m_quiet.stop();
    // With nothing to write, an earlier read or quarantine failure still makes the answer false.
    if (!m_dirty)
        return !m_problem;
    if (!m_readable)
        return false;
    QJsonObject texts;
    for (auto entry = m_texts.cbegin(); entry != m_texts.cend(); ++entry)
        texts.insert(entry.key(), *entry);
    const Result<void, FileError> written =
        writeFileDurably(m_filePath, QJsonDocument(texts).toJson(QJsonDocument::Compact));
    if (!written) {
        // m_dirty stays set, so the next change, an explicit flush or the destructor tries again;
        // the timer is not restarted here.
        m_problem = written.error();
        qCWarning(sidebarState) << "cannot write" << m_filePath << written.error().description;
        return false;
    }
    m_problem.reset();
    m_dirty = false;
    return true;
}

} // namespace talvor
