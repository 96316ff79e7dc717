#include "reminders/model/ReminderOrders.h"

#include "core/IcuBridge.h"

#include <unicode/coll.h>

#include <algorithm>
#include <memory>
#include <vector>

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

    // The bytes `text` is ordered by: two keys compare as their texts do, so that a sort of many
    // texts works each one out once instead of once per comparison.
    QByteArray key(const QString &text) const
    {
        if (!m_collator) {
            // Code units big end first compare as the texts do.
            QByteArray units;
            units.reserve(text.size() * 2);
            for (const QChar unit : text) {
                units.append(char(unit.unicode() >> 8));
                units.append(char(unit.unicode() & 0xff));
            }
            return units;
        }
        const icu::UnicodeString source = icu_bridge::toIcu(text);
        QByteArray bytes(qsizetype(source.length()) * 4 + 16, Qt::Uninitialized);
        int32_t length = m_collator->getSortKey(source, reinterpret_cast<uint8_t *>(bytes.data()), int32_t(bytes.size()));
        if (length > bytes.size()) {
            bytes.resize(length);
            length = m_collator->getSortKey(source, reinterpret_cast<uint8_t *>(bytes.data()), int32_t(bytes.size()));
        }
        bytes.resize(length);
        return bytes;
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
    // By creation date first; then the reminders of each second by the keys of their titles and
    // their identifiers, each worked out once: the order NewestCreatedFirst compares by.
    std::stable_sort(reminders.begin(), reminders.end(), [](const ReminderPtr &a, const ReminderPtr &b) {
        const std::optional<Date> &createdA = a->creationDate();
        const std::optional<Date> &createdB = b->creationDate();
        return createdA && (!createdB || *createdB < *createdA);
    });
    struct Keyed {
        QByteArray title;
        QString identifier;
        ReminderPtr reminder;
    };
    const FileNameOrder names;
    std::vector<Keyed> keyed;
    for (qsizetype first = 0; first < reminders.size();) {
        qsizetype end = first + 1;
        while (end < reminders.size() && reminders.at(end)->creationDate() == reminders.at(first)->creationDate())
            ++end;
        if (end - first > 1) {
            keyed.clear();
            keyed.reserve(size_t(end - first));
            for (qsizetype i = first; i < end; ++i) {
                const ReminderPtr &reminder = reminders.at(i);
                keyed.push_back({names.key(reminder->title()), reminder->calendarItemIdentifier(), reminder});
            }
            std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
                if (a.title != b.title)
                    return a.title < b.title;
                return a.identifier < b.identifier;
            });
            for (qsizetype i = first; i < end; ++i)
                reminders[i] = std::move(keyed[size_t(i - first)].reminder);
        }
        first = end;
    }
}

qsizetype newestCreatedFirstPlace(const QList<ReminderPtr> &sorted, const Reminder &reminder)
{
    return newestCreatedFirstPlace(sorted, reminder, [](const ReminderPtr &shown) -> const Reminder & { return *shown; });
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
