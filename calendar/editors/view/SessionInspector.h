#pragma once

#include "calendar/editors/view/EventInspector.h"

#include <QString>

#include <functional>

namespace talvor {

class EventEditorSession;

// An inspector over the session's open copy (which must be set): it shows the session's saving
// flag and conflict as they change and routes every edit and request to the session. The
// floating editor and the context panel both show the editor through it.
// `recordMeeting`: the Record button closes the editor and gets the title; none: no button.
EventInspector *makeSessionInspector(EventEditorSession &session, EventInspector::Actions actions,
                                     std::function<void(const QString &title)> recordMeeting = {},
                                     QWidget *parent = nullptr);

} // namespace talvor
