#pragma once

#include "core/Date.h"

#include <QString>

namespace talvor {

// A notes folder with the number of its notes when the value was made.
struct NoteFolder {
    QString id;
    QString name;
    // The label of the account the folder is listed under.
    QString account;
    qint64 noteCount = 0;
    quint64 revision = 0;
    Date createdAt;
    Date updatedAt;

    bool operator==(const NoteFolder &) const = default;
};

// Combines every field, so that equal values hash alike.
size_t qHash(const NoteFolder &folder, size_t seed = 0);

} // namespace talvor
