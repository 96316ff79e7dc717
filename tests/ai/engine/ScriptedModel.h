#pragma once

#include "ai/engine/LocalModel.h"

#include <QCoroTimer>
#include <QList>
#include <QStringList>
#include <QString>
#include <QTimer>

#include <chrono>

#include <optional>

namespace talvor::test {

// A local model whose answers the test gives in order (none once they run out), and that
// writes down every request.
class ScriptedModel : public LocalModel {
public:
    struct Request {
        QString system;
        QList<ChatTurn> turns;
        int maxTokens = 0;
        double timeout = 0;
    };

    bool available = true;
    QList<std::optional<QString>> answers;
    QList<Request> requests;
    // How long each answer takes.
    std::chrono::milliseconds delay{0};
    // Handed to the partial action one by one before the next answer.
    QStringList partials;

    bool isAvailable() const override { return available; }
    QCoro::Task<std::optional<QString>> respond(QString system, QList<ChatTurn> turns, int maxTokens, double timeout,
                                                PartialAnswer onPartial, CancelToken cancel) override
    {
        requests.append(Request{system, turns, maxTokens, timeout});
        for (const QString &partial : std::as_const(partials))
            if (onPartial)
                onPartial(partial);
        if (delay.count() > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delay);
            co_await timer;
        }
        if (!available || answers.isEmpty() || (cancel && cancel->isCancelled()))
            co_return std::nullopt;
        co_return answers.takeFirst();
    }
};

} // namespace talvor::test
