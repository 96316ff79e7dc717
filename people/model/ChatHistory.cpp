/*
 * Prepares a chat for the model in three passes: merge neighbouring messages of one role, walk
 * back from the newest turn while the budget holds, then move forward to a question.
 */
#include "people/model/ChatHistory.h"

namespace talvor {

using namespace Qt::StringLiterals;

// Counts UTF-16 units: 4 units give (4 + 2) / 3 = 2, an empty text gives 0.
int ChatHistory::estimatedTokens(const QString &text)
{
    return int((text.size() + 2) / 3);
}

QList<ChatTurn> ChatHistory::turns(const QList<ChatMessage> &messages, int budgetTokens)
{
    QList<ChatTurn> merged;
    for (const ChatMessage &message : messages) {
        if (message.kind != ChatMessage::Kind::Question && message.kind != ChatMessage::Kind::Answer)
            continue;
        const ChatTurn::Role role = message.isUser() ? ChatTurn::Role::User : ChatTurn::Role::Assistant;
        if (!merged.isEmpty() && merged.constLast().role == role)
            merged.last().text += u"\n\n"_s + message.text;
        else
            merged.append(ChatTurn{role, message.text});
    }
    // From the newest back while the budget holds; the newest turn whatever its size.
    int used = 0;
    qsizetype first = merged.size();
    while (first > 0) {
        const int cost = estimatedTokens(merged.at(first - 1).text);
        // The first test is false for the newest turn, which exempts it from the budget.
        if (first < merged.size() && used + cost > budgetTokens)
            break;
        used += cost;
        --first;
    }
    // The cut can land between a question and its answer; with no question left the result is
    // empty.
    while (first < merged.size() && merged.at(first).role != ChatTurn::Role::User)
        ++first;
    return merged.mid(first);
}

} // namespace talvor
