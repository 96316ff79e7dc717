#pragma once

class QLocale;

namespace talvor {

// Fills process-wide caches that the window's first paint needs and that take long to fill,
// on a thread of their own (one after the other, in the order asked) while the main thread
// builds the environment and the window. Both caches are shared by every thread and guarded
// by their own locks: the main thread finds them filled, or waits for the one still filling as
// it would have filled it itself. The application object waits for them when it goes (once it
// exists: the thread may begin before it).
namespace StartWarmUp {

// fontconfig's configuration (its files and its caches), which the font database reads first:
// asked before the application object exists, it is read while that object connects to the
// display.
void fontConfiguration();
// The font database: the list of installed fonts (and fontconfig's configuration, where
// `fontConfiguration` was not asked), read at the first text anything measures. Needs the
// application object.
void fonts();
// ICU's data for the dates of `language` (its month and day names and patterns), read at the
// first date anything formats.
void dates(const QLocale &language);

} // namespace StartWarmUp

} // namespace talvor
