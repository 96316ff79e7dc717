#pragma once

#include "core/DurableFile.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace talvor {

// The folder of one sync run's outgoing payload files: "planning-upload-<UUID>" in the
// system's temporary folder, 0700. Each payload is a file of its own named by a new UUID and
// ".json". The folder goes with everything in it when this object goes.
class PlanningUploadFolder {
public:
    static Result<std::unique_ptr<PlanningUploadFolder>, FileError> create();
    ~PlanningUploadFolder();
    PlanningUploadFolder(const PlanningUploadFolder &) = delete;
    PlanningUploadFolder &operator=(const PlanningUploadFolder &) = delete;

    const QString &path() const { return m_path; }

    // Writes `payload` to a new file and returns its path. The file appears under its name only
    // once it is complete.
    Result<QString, FileError> write(const QByteArray &payload) const;

private:
    explicit PlanningUploadFolder(QString path) : m_path(std::move(path)) {}

    const QString m_path;
};

} // namespace talvor
