#include "reminders/model/ReminderOrders.h"

#include "core/IcuBridge.h"

#include <unicode/coll.h>

#include <algorithm>
#include <memory>

namespace talvor {
namespace {

// The order of a file browser: case ignored (accents not), digit runs by their value. The
// keys are identifiers, not words of a language, so the root collation orders them.
class FileNameOrder {
public:
    FileNameOrder()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            m_collator.reset();
            return;
        }
        m_collator->setStrength(icu::Collator::SECONDARY);
        m_collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }

    bool operator()(const QString &a, const QString &b) const
    {
        if (!m_collator)
            return a < b;
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = m_collator->compare(icu_bridge::toIcu(a), icu_bridge::toIcu(b), status);
        return U_SUCCESS(status) ? result == UCOL_LESS : a < b;
    }

private:
    std::unique_ptr<icu::Collator> m_collator;
};

} // namespace

class NewestCreatedFirst::Names : public FileNameOrder {};

NewestCreatedFirst::NewestCreatedFirst() : m_names(std::make_unique<Names>()) {}

NewestCreatedFirst::~NewestCreatedFirst() = default;

bool NewestCreatedFirst::operator()(const Reminder &a, const Reminder &b) const
{
    const std::optional<Date> createdA = a.creationDate();
    const std::optional<Date> createdB = b.creationDate();
    if (createdA != createdB)
        return createdA && (!createdB || *createdB < *createdA);
    const QString &titleA = a.title();
    const QString &titleB = b.title();
    if ((*m_names)(titleA, titleB))
        return true;
    if ((*m_names)(titleB, titleA))
        return false;
    return a.calendarItemIdentifier() < b.calendarItemIdentifier();
}

void sortNewestCreatedFirst(QList<ReminderPtr> &reminders)
{
    const NewestCreatedFirst before;
    std::stable_sort(reminders.begin(), reminders.end(),
                     [&before](const ReminderPtr &a, const ReminderPtr &b) { return before(*a, *b); });
}

qsizetype newestCreatedFirstPlace(const QList<ReminderPtr> &sorted, const Reminder &reminder)
{
    const NewestCreatedFirst before;
    return std::lower_bound(sorted.cbegin(), sorted.cend(), reminder,
                            [&before](const ReminderPtr &shown, const Reminder &placed) { return before(*shown, placed); })
        - sorted.cbegin();
}

void sortNewestUpdatedFirst(QList<RecoveredReminderDraft> &drafts)
{
    std::stable_sort(
        drafts.begin(), drafts.end(),
        [](const RecoveredReminderDraft &a, const RecoveredReminderDraft &b) { return b.updatedAt < a.updatedAt; });
}

void sortByKeyAsFileNames(QList<RecoveredReminderDraft> &drafts)
{
    const FileNameOrder less;
    std::stable_sort(
        drafts.begin(), drafts.end(),
        [&](const RecoveredReminderDraft &a, const RecoveredReminderDraft &b) { return less(a.key, b.key); });
}

} // namespace talvor
