/*
 * Defines the logging category that the notes store writes to, named talvor.notes.store.
 */
#include "notes/store/NotesStoreLog.h"

Q_LOGGING_CATEGORY(lcNotesStore, "talvor.notes.store")
