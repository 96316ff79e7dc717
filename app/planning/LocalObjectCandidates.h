#pragma once

#include "core/Result.h"
#include "links/store/ObjectLink.h"
#include "app/planning/PlanningCoordinatorError.h"
#include "app/planning/HeldTaskCandidates.h"
#include "app/planning/LiveLocators.h"
#include "app/planning/PlanningCoordinatorInputs.h"
#include "planning/store/PlanningCandidate.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvor {

class StoreGateway;

// The objects of this computer that planning objects may be matched to, and a readable label
// of every event among them.
struct LocalCandidateScan {
    // Reminders, events, notes and contacts, without any reference that occurs twice.
    QList<PlanningCandidate> candidates;
    // Event identity text -> "title · start · calendar".
    QHash<QString, QString> eventChoiceLabels;
};

// The task candidates of the reminders a scan reads: with full access only, none without it.
// Fails when the reminders cannot be read with full access.
using ScanTasks = Result<QList<PlanningCandidate>, PlanningCoordinatorError>;
QCoro::Task<ScanTasks> fetchScanTasks(StoreGateway &storeGateway);
// The same, with what the candidates are made of, for a caller that keeps it.
struct ScannedTasks {
    HeldTaskCandidates::Read read;
    QList<PlanningCandidate> candidates;
};
QCoro::Task<Result<ScannedTasks, PlanningCoordinatorError>> readScanTasks(StoreGateway &storeGateway);

// Reads the reminders' candidates (fetchScanTasks), the events of the visible range together with
// those that the links and the live event `locators` name (with full access only; an
// identity that two calendar items share yields nothing), the notes and the contacts.
// Changes nothing. Fails when the reminders cannot be read with full access.
QCoro::Task<Result<LocalCandidateScan, PlanningCoordinatorError>>
collectLocalCandidates(StoreGateway &storeGateway, PlanningNotesSource &notes, const PlanningScreens &screens,
                       QList<ObjectLink> links, QList<LiveLocator> locators);
// The same with the task candidates of a fetch started before, which may be under way still:
// a pass reads them while it works on what they do not depend on.
QCoro::Task<Result<LocalCandidateScan, PlanningCoordinatorError>>
collectLocalCandidates(StoreGateway &storeGateway, PlanningNotesSource &notes, const PlanningScreens &screens,
                       QList<ObjectLink> links, QList<LiveLocator> locators, QCoro::Task<ScanTasks> tasks);

// A contact's first address trimmed and in lower case; none unless it holds "@" and has at
// most 254 characters.
std::optional<QString> normalizedContactEmail(const QStringList &emails);
// A contact's first number as "+" and its digits; none unless it is written only with
// "+0123456789 ()-." and comes to a "+" followed by 7 to 15 digits.
std::optional<QString> normalizedContactPhone(const QStringList &phones);

// The pattern of the language's medium date and short time styles ("d MMM y, HH:mm").
QString mediumDateShortTimePattern(const QLocale &language);

} // namespace talvor
