#pragma once

#include "ai/engine/LocalModel.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace talvor {

// An on-device language model that the operating system offers. The desktop offers none: the
// one implementation reports it unavailable for every text and answers nothing, so the engine
// choice falls back to the local model or to rules.
class SystemModel {
public:
    virtual ~SystemModel() = default;

    virtual bool isAvailable(const QString &text) const;
    // The answer within 15 seconds, or none.
    virtual QCoro::Task<std::optional<QString>> respond(QString instructions, QString prompt, int maxTokens,
                                                        CancelToken cancel = {});

    // The instance of the program.
    static SystemModel &shared();
};

} // namespace talvor
