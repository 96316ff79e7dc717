/*
 * Stands in for the dictation service in tests and lets them decide when a transcription ends. A
 * stop suspends at the gate until the test opens it, then returns to idle and hands out the text
 * under a new id. The fields are public so that a test can set up answers before a call and read
 * the log after it.
 */
#pragma once

#include "capture/model/DictationSource.h"
#include "tests/capture/model/OpenGate.h"

#include <QCoroSignal>
#include <QStringList>

#include <memory>

namespace talvor::test {

// A dictation service that records at once and transcribes to `nextText` when its gate opens;
// it logs every call ("cancel", "prewarm", "start", "stop <language>", "ack <n>", "commit <n>",
// "abandon <n>", where n numbers the texts given out from 1).
class FakeDictation : public DictationSource {
    Q_OBJECT

public:
    State current = State::Idle;
    std::optional<QString> error;
    QString nextText = QStringLiteral("buy milk");
    bool acknowledges = true;
    bool speechModel = false;
    std::shared_ptr<OpenGate> gate = std::make_shared<OpenGate>();
    QStringList calls;
    QList<QUuid> given;

    State state() const override { return current; }
    std::optional<QString> lastError() const override { return error; }
    bool usesSpeechModel() const override { return speechModel; }
    void prewarm() override { calls.append(QStringLiteral("prewarm")); }
    // A QCoro task runs at once up to its first suspension, so the call is logged and the state is
    // Recording by the time this returns, awaited or not.
    QCoro::Task<> start() override
    {
        calls.append(QStringLiteral("start"));
        setState(State::Recording);
        co_return;
    }
    void cancel() override
    {
        calls.append(QStringLiteral("cancel"));
        setState(State::Idle);
    }
    QCoro::Task<std::optional<DictatedText>> stopAndTranscribe(std::optional<QString> language) override
    {
        calls.append(QStringLiteral("stop ") + language.value_or(QStringLiteral("-")));
        setState(State::Transcribing);
        // This copy keeps the gate alive while the coroutine is suspended, even if a test puts
        // another one in `gate`.
        const std::shared_ptr<OpenGate> held = gate;
        co_await qCoro(held.get(), &OpenGate::opened);
        setState(State::Idle);
        // An empty `nextText` stands for a recording without a result: the state still returns to
        // Idle, but no id is given out.
        if (nextText.isEmpty())
            co_return std::nullopt;
        given.append(QUuid::createUuid());
        co_return DictatedText{given.last(), nextText};
    }
    bool acknowledge(const QUuid &id) override
    {
        calls.append(QStringLiteral("ack ") + number(id));
        return acknowledges;
    }
    QCoro::Task<> commit(QUuid id) override
    {
        calls.append(QStringLiteral("commit ") + number(id));
        co_return;
    }
    QCoro::Task<> abandon(QUuid id) override
    {
        calls.append(QStringLiteral("abandon ") + number(id));
        co_return;
    }

private:
    // An id that was never given out reads as 0, since indexOf() returns -1 for it.
    QString number(const QUuid &id) const { return QString::number(given.indexOf(id) + 1); }
    void setState(State state)
    {
        current = state;
        Q_EMIT changed();
    }
};

} // namespace talvor::test
