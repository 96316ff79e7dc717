/*
 * Shared helpers for tests of the transcription panel and the layer around it. PanelServicesScript
 * supplies the panel's callbacks and writes down what the panel asks of them, Gate holds a
 * coroutine back until a test lets it go on, and the free functions find, check and click widgets
 * by object name. Tests set the script's fields, act on the widgets and then read the fields
 * again.
 */
#pragma once

#include "voice/view/TranscriptionPanel.h"
#include "tests/voice/meeting/MeetingFixture.h"

#include <QAbstractButton>
#include <QCoroSignal>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace talvor::test {

// Runs the event loop several times because handling one event can post another. Deferred deletes
// are sent by hand, since processEvents() alone can leave objects given to deleteLater() alive.
inline void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Holds a send until it is opened.
class Gate : public QObject {
    Q_OBJECT

public:
    // The signal is not remembered: a coroutine that begins to wait after this call stays held
    // until the next one.
    void open() { Q_EMIT opened(); }

Q_SIGNALS:
    void opened();
};

// The panel's services with scripted contacts and reminders: every send is written down and
// answers `sendsSucceed`.
struct PanelServicesScript {
    QStringList sent;
    bool sendsSucceed = true;
    bool discardConfirmed = true;
    int discardQuestions = 0;
    int contactLoads = 0;
    QStringList shownNotes;
    QList<ContactEntry> contacts;
    bool modelLoading = false;
    bool microphoneDeclined = false;
    int microphoneAllows = 0;
    // The context is held weakly, so turnModel() can skip a follower whose object has been
    // destroyed instead of calling into it.
    QList<std::pair<QPointer<QObject>, std::function<void()>>> modelFollowers;

    // The speech model's load turns; the followers still alive hear of it.
    void turnModel(bool loading)
    {
        // The flag changes before the followers are called, so one that asks speechModelLoading
        // from its callback already gets the new value.
        modelLoading = loading;
        for (const auto &[context, changed] : modelFollowers) {
            if (context)
                changed();
        }
    }

    // The callbacks capture this script by pointer, so it must stay where it is and outlive
    // whatever uses the services. In return, a field changed later takes effect at the next call.
    TranscriptionPanelServices services()
    {
        TranscriptionPanelServices made;
        made.engineLabel = [](const QString &) { return QStringLiteral("Rules · No AI model"); };
        made.searchContacts = [this](const QString &query, qsizetype limit) {
            QList<ContactEntry> found;
            for (const ContactEntry &contact : contacts) {
                if (contact.name.contains(query, Qt::CaseInsensitive) && found.size() < limit)
                    found.append(contact);
            }
            return found;
        };
        made.loadContacts = [this]() -> QCoro::Task<> {
            ++contactLoads;
            co_return;
        };
        made.sendToReminders = [this](QString task) -> QCoro::Task<bool> {
            // Written down before the answer is given, so a send that fails is listed too.
            sent.append(task);
            co_return sendsSucceed;
        };
        made.showNotes = [this] { shownNotes.append(QStringLiteral("notes")); };
        made.speechModelLoading = [this] { return modelLoading; };
        made.followSpeechModel = [this](QObject *context, std::function<void()> changed) {
            modelFollowers.append({QPointer<QObject>(context), std::move(changed)});
        };
        made.microphoneDeclined = [this] { return microphoneDeclined; };
        made.allowMicrophone = [this] {
            ++microphoneAllows;
            microphoneDeclined = false;
        };
        made.confirmDiscard = [this]() -> QCoro::Task<bool> {
            ++discardQuestions;
            co_return discardConfirmed;
        };
        return made;
    }
};

template <typename T = QWidget> T *child(QWidget &root, const QString &name)
{
    return root.findChild<T *>(name);
}

// Visibility is judged relative to root, so a widget counts as shown even while root itself is
// hidden. A missing widget counts as not shown.
inline bool shows(QWidget &root, const QString &name)
{
    QWidget *widget = root.findChild<QWidget *>(name);
    return widget && widget->isVisibleTo(&root);
}

// A failed check leaves this function only: the test is marked as failed, but the caller goes on
// with its next line.
inline void click(QWidget &root, const QString &name)
{
    auto *button = root.findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    // A page that comes in animated shows its buttons a moment after it is current.
    QTRY_VERIFY2(button->isVisibleTo(&root) && button->isEnabled(), qPrintable(name));
    button->click();
}

} // namespace talvor::test
