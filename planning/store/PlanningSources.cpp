/*
 * Binds device calendars and reminder lists to calendar references and writes the object and
 * descriptor records that go with them. registerSource picks or creates the reference, then adds
 * the calendar object and the descriptor where they are lacking, so a repeated call for the same
 * source adds no record. confirmSourceDescriptor checks the user's choice against the descriptors,
 * registers the source under its own reference and then joins the two references. Both work
 * directly on the state passed in, step by step.
 */
#include "planning/store/PlanningSources.h"

#include "core/TextFolding.h"
#include "core/UuidText.h"
#include "planning/records/PlanningObject.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/records/SourceDescriptor.h"
#include "planning/store/PlanningIdentityWriters.h"
#include "planning/store/PlanningRecordCoding.h"

#include <QList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

Result<QList<PlanningExtensions::SourceDescriptor>, PlanningStoreError> sourceDescriptors(const PlanningStoreState &state)
{
    return decodeStoredRecords<PlanningExtensions::SourceDescriptor>(state, PlanningRecordTypes::sourceDescriptor);
}

} // namespace

qint64 currentMilliseconds(const Clock &clock)
{
    // The conversion truncates: 12.3456 seconds become 12345 milliseconds.
    return qint64(clock.now().unixSeconds() * 1000);
}

Result<void, PlanningStoreError> registerCalendarObject(PlanningStoreState &state, const QString &calendarReference,
                                                        const QString &title, const Clock &clock)
{
    // The object is built first because it supplies the record name to look for. An existing
    // record keeps its title and time, even when the title given now differs.
    const PlanningObject object{1, calendarReference, u"calendar"_s, std::nullopt, currentMilliseconds(clock), {title}};
    if (state.records.contains(object.recordName()))
        return {};
    return writeCheckedRecord(state, object.recordName(), PlanningRecordTypes::object, object);
}

Result<QString, PlanningStoreError> registerSource(PlanningStoreState &state, const PlanningSource &source, const Clock &clock)
{
    // Several references can be bound to one source, for example after confirmSourceDescriptor, so
    // the bindings are searched by value and all matches collected.
    QStringList bound;
    for (auto binding = state.calendarBindings.cbegin(); binding != state.calendarBindings.cend(); ++binding) {
        if (binding.value() == source.sourceID)
            bound.append(binding.key());
    }
    // Taking the smallest makes the choice independent of the order in which the bindings were
    // made. A new UUID is drawn only when nothing is bound.
    const QString reference = bound.isEmpty() ? u"calendar-"_s + newUuidText()
                                              : *std::min_element(bound.cbegin(), bound.cend(), [](const QString &a, const QString &b) {
                                                    return codePointLess(a, b);
                                                });
    // For a source already bound this writes the value that is there; only a new reference adds a
    // binding.
    state.calendarBindings.insert(reference, source.sourceID);
    if (const Result<void, PlanningStoreError> registered = registerCalendarObject(state, reference, source.label, clock);
        !registered)
        return Failure{registered.error()};

    const Result<QList<PlanningExtensions::SourceDescriptor>, PlanningStoreError> descriptors = sourceDescriptors(state);
    if (!descriptors)
        return Failure{descriptors.error()};
    // All four fields must agree. A calendar renamed from "Work" to "Office" therefore has no
    // equal descriptor and gets a further one with its own UUID.
    const bool described = std::any_of(descriptors->cbegin(), descriptors->cend(), [&](const auto &descriptor) {
        return descriptor.calendarReferenceID == reference && descriptor.providerClass == source.providerClass
               && descriptor.entityType == source.entityType && descriptor.label == source.label;
    });
    if (described)
        return reference;
    const PlanningExtensions::SourceDescriptor descriptor{1, newUuidText(), reference, source.providerClass, source.entityType,
                                                          source.label};
    if (const Result<void, PlanningStoreError> written =
            writeCheckedRecord(state, descriptor.recordName(), PlanningRecordTypes::sourceDescriptor, descriptor);
        !written)
        return Failure{written.error()};
    return reference;
}

Result<void, PlanningStoreError> confirmSourceDescriptor(PlanningStoreState &state, const QString &calendarReference,
                                                         const PlanningSource &source, const Clock &clock)
{
    const Result<QList<PlanningExtensions::SourceDescriptor>, PlanningStoreError> descriptors = sourceDescriptors(state);
    if (!descriptors)
        return Failure{descriptors.error()};
    // The label is left out of this comparison, so a calendar titled differently can still be
    // confirmed.
    const bool supported = std::any_of(descriptors->cbegin(), descriptors->cend(), [&](const auto &descriptor) {
        return descriptor.calendarReferenceID == calendarReference && descriptor.providerClass == source.providerClass
               && descriptor.entityType == source.entityType;
    });
    // This check has to come before the registration: registerSource may write a descriptor for
    // the source's own reference, and if that is the chosen one, the choice would support itself.
    if (!supported)
        return Failure{PlanningStoreError{PlanningError::UnsupportedRecord}};
    const Result<QString, PlanningStoreError> own = registerSource(state, source, clock);
    if (!own)
        return Failure{own.error()};
    // The two are equal when the source is already bound to the chosen reference and it is the
    // smallest one; an edge would then join a reference to itself.
    if (*own != calendarReference) {
        if (const Result<void, PlanningStoreError> aliased =
                addIdentityEdge(state, *own, calendarReference, u"calendar"_s, u"userConfirmed"_s);
            !aliased)
            return aliased;
    }
    // The source's own binding stays beside this one. With "calendar-b" as its own and
    // "calendar-a" as the chosen reference, the next registerSource returns "calendar-a", the
    // smaller of the two.
    state.calendarBindings.insert(calendarReference, source.sourceID);
    return {};
}

} // namespace talvor
