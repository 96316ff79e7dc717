#pragma once

#include "ai/engine/LocalModel.h"
#include "core/Clock.h"
#include "people/graph/PeopleRecords.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace talvor {

class DiagnosticsCenter;
class MLJobQueue;

// A meeting note as the analysis reads it.
struct StakeholderNote {
    QString title;
    QString plaintext;
    // "year-month-day-second of the day" of the last change.
    QString modStamp;

    bool operator==(const StakeholderNote &) const = default;
};

// The one place that talks to the local model about people: it picks the meeting notes that
// mention a project's members, asks for stances and blockers, and checks the answer against
// the map; and it writes the text map of a project for the project chat. Nothing here writes
// the graph. The texts sent to the model are fixed Russian texts.
class PeopleAI {
public:
    PeopleAI() = delete;

    struct StatusChange {
        QString personID;
        // As stored in the graph.
        QString name;
        AgreeStatus from = AgreeStatus::Unknown;
        // Never unknown, never equal to from.
        AgreeStatus to = AgreeStatus::Unknown;
        std::optional<QString> quote;

        bool operator==(const StatusChange &) const = default;
    };

    struct FoundBarrier {
        QUuid id;
        QString text;
        // The source note's title as the model wrote it.
        std::optional<QString> note;
    };

    struct Analysis {
        QList<StatusChange> statusChanges;
        // At most 8.
        QList<FoundBarrier> barriers;
        // The notes sent, in order.
        QStringList noteTitles;
    };

    // The model's answer as read.
    struct Answer {
        struct Status {
            QString name;
            QString status;
            std::optional<QString> quote;
        };
        struct Blocker {
            QString text;
            std::optional<QString> note;
        };
        QList<Status> statuses;
        QList<Blocker> barriers;
    };

    struct Services {
        // None: no model, so no answer.
        LocalModel *model = nullptr;
        // The job list the model call shows in; the program's list when none.
        MLJobQueue *jobs = nullptr;
        DiagnosticsCenter *diagnostics = nullptr;
        // Measures the model call.
        const Clock *clock = &Clock::monotonic();
        // Set by a caller that no longer wants the answer: the call stops, answers none and
        // records nothing.
        CancelToken cancel;
    };

    static constexpr int maxNotes = 8;
    static constexpr int noteCharacters = 1600;
    static constexpr int totalCharacters = 11000;
    static constexpr int maxBarriers = 8;
    static const QString analysisInstructions;
    static const QString chatPreamble;

    // No result when the model gave no usable answer; three empty lists when there was
    // nothing to ask (no member found, no note picked or given). Chosen notes are used as
    // given, in order, without the picking.
    static QCoro::Task<std::optional<Analysis>> analyze(PeopleProject project, QList<PersonNode> people,
                                                        QList<StakeholderNote> allNotes,
                                                        std::optional<QList<StakeholderNote>> chosenNotes,
                                                        Services services);

    // One model call as an "AI processing" job, recorded in the diagnostics unless it was
    // cancelled: the model's text, or none.
    static QCoro::Task<std::optional<QString>> ask(QString system, QList<ChatTurn> turns, int maxTokens,
                                                   PartialAnswer onPartial, Services services);

    static QString chatSystemPrompt(const PeopleProject &project, const QList<PersonNode> &people,
                                    const std::optional<StakeholderNote> &note);

    // The project's members found among the people, in member order.
    static QList<PersonNode> members(const PeopleProject &project, const QList<PersonNode> &people);
    // The notes mentioning the most members, the newest first among equals, within the limits.
    static QList<StakeholderNote> relevantNotes(const QList<PersonNode> &members, const QList<StakeholderNote> &allNotes);
    // ((Y × 12 + M) × 31 + D) × 86400 + S of a stamp of four integers; 0 otherwise and when
    // the key does not fit 64 bits.
    static qint64 recencyKey(const QString &modStamp);
    static QString requestText(const QString &projectName, const QList<PersonNode> &members,
                               const QList<StakeholderNote> &notes);
    static std::optional<Answer> decodeAnswer(const QString &text);
    static QList<StatusChange> statusChanges(const Answer &answer, const PeopleProject &project,
                                             const QList<PersonNode> &members);
    static QList<FoundBarrier> foundBarriers(const Answer &answer, const PeopleProject &project);
    static QString projectContext(const PeopleProject &project, const QList<PersonNode> &people);

private:
    // The analysis of the model's text; none when there is no text or it does not decode.
    static std::optional<Analysis> readAnswer(const std::optional<QString> &text, const PeopleProject &project,
                                              const QList<PersonNode> &members, const QList<StakeholderNote> &notes);
};

} // namespace talvor
