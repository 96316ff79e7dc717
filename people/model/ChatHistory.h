#pragma once

#include "ai/engine/LocalModel.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace talvor {

// One message of the project chat.
struct ChatMessage {
    enum class Kind {
        Question,
        // The model's whole answer.
        Answer,
        // An answer still being written, or one the model stopped before its end.
        PartialAnswer,
        // What the chat says itself: the missing-model notice, the no-answer line.
        Notice,
    };

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::Question;
    QString text;

    bool isUser() const { return kind == Kind::Question; }
    bool operator==(const ChatMessage &) const = default;
};

// The turns the model is given for a chat: only questions and whole answers (notices, no-answer
// lines and cut-off answers never reach it), neighbours of the same role merged into one turn,
// and the oldest turns dropped until the rest fit the token budget. The newest question is
// always kept, and the first turn is always a question.
class ChatHistory {
public:
    ChatHistory() = delete;

    // A cautious estimate for a text: one token per three characters, rounded up.
    static int estimatedTokens(const QString &text);
    static QList<ChatTurn> turns(const QList<ChatMessage> &messages, int budgetTokens);
};

} // namespace talvor
