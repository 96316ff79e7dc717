#pragma once

#include "ai/models/CancelFlag.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

// One turn of a conversation with a chat model.
struct ChatTurn {
    enum class Role { User, Assistant };
    Role role = Role::User;
    QString text;
    friend bool operator==(const ChatTurn &, const ChatTurn &) = default;
};

// Called on the main thread with the answer so far.
using PartialAnswer = std::function<void(const QString &)>;
// Set by a caller that no longer wants the answer (a closed sheet, a stopped job).
using CancelToken = std::shared_ptr<CancelFlag>;

// The local chat model as its callers see it: whether it can answer now, and one answer. An
// answer never fails loudly: no model, too little memory, a failure, the time-out or a
// cancellation all give none, and every caller turns none into its model-free result.
class LocalModel {
public:
    virtual ~LocalModel() = default;

    // Enough memory and an installed model; asks the model folder anew on every call.
    virtual bool isAvailable() const = 0;
    // The answer to `turns` after the system prompt, untrimmed (possibly empty), or none. The
    // time-out starts once the model is loaded; `onPartial` sees the text after every fourth
    // chunk.
    virtual QCoro::Task<std::optional<QString>> respond(QString system, QList<ChatTurn> turns, int maxTokens,
                                                        double timeoutSeconds, PartialAnswer onPartial = {},
                                                        CancelToken cancel = {}) = 0;
};

} // namespace talvor
