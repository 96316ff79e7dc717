#pragma once

#include <QtGlobal>

class QLocale;

namespace talvor {

// Fills process-wide caches that the window's first paint needs and that take long to fill,
// on a thread of their own (one after the other, in the order asked) while the main thread
// builds the environment and the window. Every cache is shared by every thread and guarded
// by its own lock: the main thread finds it filled, or waits for the one still filling as it
// would have filled it itself (a symbol not drawn yet it draws itself). The application
// object waits for them when it goes.
namespace StartWarmUp {

// The font database: fontconfig's configuration and the list of installed fonts, read at the
// first text anything measures. Needs the application object.
void fonts();
// ICU's data for the dates of `language` (its month and day names and patterns), read at the
// first date anything formats.
void dates(const QLocale &language);
// The drawings of the symbols the window's first frame shows (the calendar's header, the
// floating toolbar, the notes panel's heading and search), at their sizes and `devicePixelRatio`;
// the views only tint them.
void symbols(qreal devicePixelRatio);

} // namespace StartWarmUp

} // namespace talvor
