#pragma once

#include "voice/view/TranscriptionPanel.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>

class QWidget;

namespace talvor {

class AppEnvironment;
class MenuBarView;
class Motion;
class TranscriptionLayer;

// Meeting recording in the main window: the transcription layer over the content and the
// window's questions before a recording and before an unfinished recording is deleted.
namespace MeetingScene {

// What the panel reaches of the program; the questions are asked over `window`.
TranscriptionPanelServices panelServices(AppEnvironment &environment, QWidget *window);
// The layer over the window's content, following the application's open state.
TranscriptionLayer *makeLayer(AppEnvironment &environment, Motion &motion, QWidget *window);

// Opens the meeting recording of an event (the event editor's Record): titled after the event.
// A panel already open before anything was recorded is opened afresh under the new title; a
// running recording or a transcript on it is left as it is.
void recordEvent(AppEnvironment &environment, const QString &title);
// Opens the meeting recording for no event (the notes screen's toolbar button, its key).
void openRecording(AppEnvironment &environment);

// The tray's recording bar shows the running recording (one already running when the bar is
// made, too) and stops it.
void followInTray(AppEnvironment &environment, MenuBarView &view);
// `marked` is told whether a recording runs each time the recorder changes, while `context` lives
// (the tray's icon).
void followRecording(AppEnvironment &environment, QObject &context, std::function<void(bool)> marked);

// The consent question before the first meeting recording.
QCoro::Task<bool> askMicrophone(QPointer<QWidget> window);
// Whether the offered unfinished recording may be deleted: Delete first, Cancel last.
QCoro::Task<bool> confirmDiscard(QPointer<QWidget> window);

} // namespace MeetingScene

} // namespace talvor
