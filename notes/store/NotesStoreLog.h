#pragma once

#include <QLoggingCategory>

// The log of the notes store.
Q_DECLARE_LOGGING_CATEGORY(lcNotesStore)
