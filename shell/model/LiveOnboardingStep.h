#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// The five cards of the live tour, in tour order; the raw value is the position.
enum class LiveOnboardingStep { TaskLists, Timeline, AddInOwnWords, NotesBesideCalendar, MainSections };

namespace LiveOnboardingSteps {

constexpr int count = 5;

QList<LiveOnboardingStep> all();
int rawValue(LiveOnboardingStep step);
// None for a position outside 0 to 4.
std::optional<LiveOnboardingStep> fromRawValue(qint64 raw);

QString title(LiveOnboardingStep step);
QString body(LiveOnboardingStep step);
QString symbol(LiveOnboardingStep step);
// "Step 3 of 5".
QString stepLine(LiveOnboardingStep step);

} // namespace LiveOnboardingSteps

} // namespace talvor
