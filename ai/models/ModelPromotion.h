#pragma once

#include "ai/models/InstallError.h"
#include "ai/models/ModelCatalog.h"

#include <QString>

#include <functional>

namespace talvor {

// Puts a verified staging folder in the place of a model's installed copy. The installed copy
// is first set aside as "Installed/.old-<model>-<UUID>", then the staged folder is renamed into
// place, then the set-aside copy is deleted; `recover` puts right at the next start what a kill
// or a failing call left between those steps.
class ModelPromotion {
public:
    // Whether the folder holds a complete copy of the model that was verified.
    using VerifiedCopy = std::function<bool(const Descriptor &, const QString &folder)>;

    explicit ModelPromotion(QString root) : m_root(std::move(root)) {}

    InstallResult<void> promote(const QString &staging, const Descriptor &descriptor) const;

    // For each model of `descriptors` whose installed copy is missing while a set-aside one
    // exists: its staged copy goes into place when `verified` says it is complete, else the
    // set-aside copy goes back. Then every set-aside folder left is deleted, whatever its model.
    void recover(const QList<Descriptor> &descriptors, const VerifiedCopy &verified) const;

    // Deletes from a staging folder every file that is not one of the catalogue's, the
    // receipt or (with `keepParts`) a catalogue file's ".part" file being fetched: the
    // temporary files of a write cut short among them. False when something cannot go.
    static bool clearStaging(const Descriptor &descriptor, const QString &staging, bool keepParts);

private:
    QString setAsidePrefix(ModelID id) const;
    QStringList setAsideFolders() const;

    QString m_root;
};

} // namespace talvor
