#pragma once

#include "core/DurableFile.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace talvor {

// The texts typed into the sections' new-reminder fields and not added yet, keyed by section,
// kept in "new-reminder-drafts.json" so that they come back after a crash. A change is
// written after a short quiet time (so a burst of keystrokes costs one write) and at once by
// `flush` and when the store goes. A file that cannot be read is quarantined before anything
// replaces it. Main thread only.
class NewReminderDrafts : public QObject {
    Q_OBJECT

public:
    static constexpr int quietMilliseconds = 300;

    // The program's file in its data folder.
    static QString defaultFilePath();

    explicit NewReminderDrafts(QString filePath = defaultFilePath(), QObject *parent = nullptr);
    ~NewReminderDrafts() override;

    // The unsaved text of the section's field, none when there is none.
    std::optional<QString> text(const QString &sectionKey) const;
    // An empty text forgets the section's.
    void setText(const QString &sectionKey, const QString &text);
    // Writes what changed now; whether the file holds every text.
    bool flush();
    // Why the last write failed; none after a success.
    const std::optional<FileError> &problem() const { return m_problem; }

private:
    void read();

    QString m_filePath;
    QHash<QString, QString> m_texts;
    QTimer m_quiet;
    bool m_dirty = false;
    // False while the file on disk could neither be read nor kept aside: it is not replaced.
    bool m_readable = true;
    std::optional<FileError> m_problem;
};

} // namespace talvor
