#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace talvor {

// The meeting's action items the panel turned into reminders while it was open. An item is
// marked once its reminder exists; while its reminder is being made it is not sent again, so
// a double click or "All to reminders" during a send makes one reminder. Items are known by
// their text: two items of one text are one. Sends under way finish after the panel closed.
class TranscriptTaskSends : public QObject {
    Q_OBJECT

public:
    // True when the reminder was made (a failure was told by whoever made it).
    using Sender = std::function<QCoro::Task<bool>(QString task)>;

    explicit TranscriptTaskSends(Sender sender, QObject *parent = nullptr);

    bool isAdded(const QString &task) const { return m_added.contains(task); }
    bool isSending(const QString &task) const { return m_state->sending.contains(task); }

    // Starts the send of `task` unless it is added or being sent; returns at once.
    void send(const QString &task);
    // Sends each of `tasks` that is neither added nor being sent, each on its own.
    void sendAll(const QStringList &tasks);

Q_SIGNALS:
    void changed();

private:
    struct Shared {
        QSet<QString> sending;
    };
    static QCoro::Task<> run(QString task, Sender sender, std::shared_ptr<Shared> state,
                             QPointer<TranscriptTaskSends> self);

    Sender m_sender;
    QSet<QString> m_added;
    std::shared_ptr<Shared> m_state = std::make_shared<Shared>();
};

} // namespace talvor
