#pragma once

#include "reminders/model/ReminderEditDraft.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

namespace talvor {

class ReminderDraftsModel;

// Mirrors the inline editors' drafts into the durable draft file, one write in flight per
// key: a draft that comes while its key's write runs waits, and a newer one replaces it, so a
// burst of keystrokes costs the first write and one for the last text, not a write (and its
// fsyncs) per keystroke. Main thread only.
class DurableDraftMirror : public QObject {
    Q_OBJECT

public:
    // The one mirror of the drafts model, made on first use and owned by the model: the
    // sidebar's and the board's editors of one key share its write in flight.
    static DurableDraftMirror &of(ReminderDraftsModel &drafts);

    // Hands the draft to the draft file now, or after the key's write in flight.
    void mirror(const ReminderEditDraft &draft, const QString &key);
    // Forgets the waiting draft of the key (the editor threw the draft away).
    void drop(const QString &key);
    bool isBusy(const QString &key) const { return m_inFlight.contains(key); }
    // Finishes once the key has no write in flight and none waiting.
    QCoro::Task<> settled(QString key);

Q_SIGNALS:
    void keySettled(const QString &key);

private:
    explicit DurableDraftMirror(ReminderDraftsModel &drafts);

    static QCoro::Task<> drain(QPointer<DurableDraftMirror> self, QString key);

    ReminderDraftsModel &m_drafts;
    QHash<QString, ReminderEditDraft> m_waiting;
    QSet<QString> m_inFlight;
};

} // namespace talvor
