#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace talvor {

// The local language model as the people analysis needs it: one answer to a system prompt
// and user turns. The model runtime provides the real one; without a model the analysis
// runs with none and gets no answer.
class StakeholderResponder {
public:
    virtual ~StakeholderResponder() = default;

    // Whether a model is installed and can be loaded now.
    virtual bool isAvailable() const = 0;
    // The model's text, or none when it gave none (failed, not loadable, past the time-out).
    virtual QCoro::Task<std::optional<QString>> respond(QString system, QStringList userTurns, int maxTokens,
                                                       std::chrono::seconds timeout) = 0;
};

} // namespace talvor
