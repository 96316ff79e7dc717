/*
 * Connects meeting recording to the rest of the program: the transcription panel, the tray view
 * and the dialogs for microphone access and discarding audio. Whether the panel is shown, and for
 * which event, lives in the environment's interface state: `recordEvent` and `openRecording` write
 * it, and the layer reads it through its host callbacks and refreshes on its change signal.
 * Recording state comes from the one transcriber of the environment, which the tray and other
 * followers observe. The callbacks hold the environment by reference, so it must outlive them.
 */
#include "app/scenes/MeetingScene.h"

#include "ai/engine/SystemModel.h"
#include "ai/engine/TextAIEngine.h"
#include "ai/jobs/MLJobQueue.h"
#include "ai/speech/SpeechModel.h"
#include "app/AppEnvironment.h"
#include "app/operations/NoteTaskSends.h"
#include "app/scenes/AccessConsentDialog.h"
#include "voice/meeting/MeetingTranscriber.h"
#include "voice/meeting/MicrophoneConsent.h"
#include "voice/view/TranscriptionLayer.h"
#include "core/LocalizedText.h"
#include "toolkit/BoxAnswer.h"
#include "shell/view/MenuBarView.h"

#include <QMessageBox>
#include <QPushButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace talvor::MeetingScene {

TranscriptionPanelServices panelServices(AppEnvironment &e, QWidget *window)
{
    // Shared ownership keeps the sender alive as long as a copy of the `sendToReminders` callback
    // exists, well past the end of this function.
    const auto sends = std::make_shared<NoteTaskSends>(
        NoteTaskSends{e.captureParser(), e.reminders(), e.captureWriter(), e.clock()});
    // The discard question can be asked after the window is gone; a raw pointer would dangle then.
    const QPointer<QWidget> owner(window);
    TranscriptionPanelServices services;
    services.engineLabel = [&e](const QString &text) {
        return TextAIEngines::label(TextAIEngines::effective(text, e.defaults(), e.localModel(), SystemModel::shared()));
    };
    // Loading means installed but not ready yet. A model that is not installed gives false, as
    // does one that is ready.
    services.speechModelLoading = [&e] {
        const SpeechModel &model = e.speechModel();
        return model.isSpeechModelInstalled() && !model.isModelReady();
    };
    // Both signals matter: a load can end without the model becoming ready. The connections end
    // with `context`, so `changed` may use what lives as long as it.
    services.followSpeechModel = [&e](QObject *context, std::function<void()> changed) {
        QObject::connect(&e.speechModel(), &SpeechModel::modelReadyChanged, context, [changed] { changed(); });
        QObject::connect(&e.speechModel(), &SpeechModel::loadEnded, context, changed);
    };
    // The consent is read from the defaults at each call, so no answer is cached in the services.
    services.microphoneDeclined = [&e] {
        return MicrophoneConsent(e.defaults()).status() == MicrophoneConsent::Status::Declined;
    };
    services.allowMicrophone = [&e] { MicrophoneConsent(e.defaults()).allow(); };
    services.searchContacts = [&e](const QString &query, qsizetype limit) { return e.contacts().search(query, limit); };
    services.loadContacts = [&e] { return e.contacts().load(); };
    services.sendToReminders = [sends](QString task) { return sends->toReminders(std::move(task)); };
    services.showNotes = [&e] { e.interfaceState().setWorkspace(Workspace::Notes); };
    services.confirmDiscard = [owner] { return confirmDiscard(owner); };
    return services;
}

TranscriptionLayer *makeLayer(AppEnvironment &e, Motion &motion, QWidget *window)
{
    // The title is read through the callback when the layer needs it, so it has to be in the state
    // before the panel is shown.
    TranscriptionLayer::Host host{[&e] { return e.interfaceState().transcriptionShown(); },
                                  [&e](bool shown) { e.interfaceState().setTranscriptionShown(shown); },
                                  [&e] { return e.interfaceState().transcriptionEventTitle(); }};
    auto *layer = new TranscriptionLayer(e.meetingTranscriber(), MLJobQueue::shared(), panelServices(e, window),
                                         std::move(host), motion);
    // The layer is the receiver, so the connection goes when it is destroyed.
    QObject::connect(&e.interfaceState(), &InterfaceState::transcriptionShownChanged, layer,
                     &TranscriptionLayer::refresh);
    return layer;
}

// Opens the panel for an event. With the panel open for "A" and nothing to keep, a call with "B"
// stores "B", hides the panel and shows it again. A call with "A", or with the panel hidden, only
// goes to shown.
void recordEvent(AppEnvironment &e, const QString &title)
{
    InterfaceState &state = e.interfaceState();
    // A recording under way keeps its own title: the panel only comes back to it.
    if (!TranscriptionPanelRules::closeResets(e.meetingTranscriber())) {
        state.setTranscriptionShown(true);
        return;
    }
    // Compared before the title is stored; afterwards the two would be equal and the panel would
    // not reopen.
    const bool reopens = state.transcriptionShown() && state.transcriptionEventTitle() != title;
    state.setTranscriptionEventTitle(title);
    if (reopens)
        state.setTranscriptionShown(false);
    state.setTranscriptionShown(true);
}

// Opens the panel without an event. The old title is cleared only when the panel is hidden and
// closing would reset it: a panel already open for "A" keeps "A", and so does a recording still
// under way.
void openRecording(AppEnvironment &e)
{
    InterfaceState &state = e.interfaceState();
    if (!state.transcriptionShown() && TranscriptionPanelRules::closeResets(e.meetingTranscriber()))
        state.setTranscriptionEventTitle(QString());
    state.setTranscriptionShown(true);
}

void followInTray(AppEnvironment &e, MenuBarView &view)
{
    MeetingTranscriber &transcriber = e.meetingTranscriber();
    const auto show = [&transcriber, &view] {
        const bool recording = transcriber.state() == MeetingTranscriber::State::Recording;
        // An elapsed time, even zero, means recording; no value means none, so the two cannot be
        // confused.
        view.setRecording(recording ? std::optional(transcriber.elapsed()) : std::nullopt);
    };
    // The first call brings the view up to date with a recording that began before it was
    // connected.
    show();
    // The view is the context here and the transcriber in the next connection, so neither lambda
    // runs after its receiver is destroyed.
    QObject::connect(&transcriber, &MeetingTranscriber::changed, &view, show);
    QObject::connect(&view, &MenuBarView::stopRecordingRequested, &transcriber,
                     [&transcriber] { transcriber.stopMeetingRecording(); });
}

// `marked` is not called at once, and it runs at each change signal, not only when the answer
// flips: it must accept the same value repeatedly, and a caller that needs the starting state must
// read it itself.
void followRecording(AppEnvironment &e, QObject &context, std::function<void(bool)> marked)
{
    MeetingTranscriber &transcriber = e.meetingTranscriber();
    QObject::connect(&transcriber, &MeetingTranscriber::changed, &context, [&transcriber, marked = std::move(marked)] {
        marked(transcriber.state() == MeetingTranscriber::State::Recording);
    });
}

// The window is taken by value as a guarded pointer: the coroutine keeps its own copy while it
// waits for the answer, and the pointer turns null if the window is destroyed.
QCoro::Task<bool> askMicrophone(QPointer<QWidget> window)
{
    QCoro::Task<bool> asking = AccessConsentDialog::ask(
        window, {localized(u"Доступ к микрофону", u"Microphone access"),
                 localized(u"Talvor запрашивает доступ к микрофону для записи встреч.",
                           u"Talvor would like to record meetings from your microphone."),
                 localized(u"Запись хранится только на этом компьютере, пока расшифровка не сохранена в заметку. "
                           u"Звук системы пишется, только если вы включите это перед записью.",
                           u"The recording stays on this computer until its transcript is saved to a note. The "
                           u"computer's own sound is recorded only when you turn it on before recording.")});
    co_return co_await asking;
}

QCoro::Task<bool> confirmDiscard(QPointer<QWidget> window)
{
    // With the window gone the box has no parent and opens as a window of its own.
    auto *box = new QMessageBox(window.data());
    box->setIcon(QMessageBox::Warning);
    box->setText(localized(u"Удалить незавершённую запись?", u"Delete the unfinished recording?"));
    box->setInformativeText(localized(u"Аудио будет удалено без возможности восстановления.",
                                      u"Its audio will be deleted and cannot be recovered."));
    box->addButton(localized(u"Удалить запись", u"Delete recording"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(localized(u"Отмена", u"Cancel"), QMessageBox::RejectRole);
    // Enter and Escape both land on Cancel, so deleting the audio takes a deliberate choice of the
    // other button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QCoro::Task<QMessageBox::ButtonRole> answered = BoxAnswer::ask(box);
    const QMessageBox::ButtonRole role = co_await answered;
    // Only the delete button has this role; any other outcome gives false and counts as keeping
    // the recording.
    co_return role == QMessageBox::DestructiveRole;
}

} // namespace talvor::MeetingScene
