/*
 * Turns an object of the live lists, given as a kind and a key, into the reference its planning
 * records use, and writes the records that describe it. `referenceID` is the way in: it looks the
 * key up among candidates and bindings, settles on one reference, writes the object and binding,
 * then hands over to the locator and hint writers. Those compare with what is already recorded and
 * write only when nothing matches. They share the import's state and indexes, so a later lookup in
 * the same unit sees earlier writes. A failure ends the call at once and leaves earlier writes in
 * the import's state, so the caller has to drop the unit.
 */
#include "planning/bridge/LocalPlanningImport.h"

#include "core/TextFolding.h"
#include "core/UuidText.h"
#include "planning/preview/LivePlanningText.h"
#include "planning/preview/PlanningIdentifier.h"
#include "planning/records/PlanningObject.h"
#include "planning/records/PlanningObjectType.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/PlanningSources.h"
#include "store/gateway/EventLinkIdentity.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

Failure<PlanningBridgeError> unsupported()
{
    return Failure {PlanningBridgeError {PlanningStoreError {PlanningError::UnsupportedRecord}}};
}

void sortByCodePoint(QStringList &texts)
{
    std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) { return codePointLess(a, b); });
}

} // namespace

// Equal references settle it. Otherwise an event binding keyed by the bare external identifier
// must also agree with the candidate on calendar, provider class and occurrence, so that the same
// identifier in another calendar, or another occurrence of a series, is not taken for this one.
bool LocalPlanningImport::bindingMatches(const PlanningCandidate &binding, const PreviewReference &reference,
                                       const std::optional<PlanningCandidate> &candidate)
{
    if (binding.reference == reference)
        return true;
    // An event bound by its bare external identifier is the event the candidate describes.
    return reference.kind == PreviewObjectKind::Event && candidate && candidate->externalID &&
        binding.reference.kind == PreviewObjectKind::Event && binding.reference.key == *candidate->externalID &&
        binding.externalID == candidate->externalID && binding.calendarID == candidate->calendarID &&
        binding.providerClass == candidate->providerClass && binding.occurrence == candidate->occurrence;
}

// Checks come first and writes last: alias conflicts, quarantine and ambiguous candidates are
// refused before the object record is written. `title` may be empty; it names a new object and
// fills in for a missing candidate, but does not rename an object that is already recorded.
Result<QString, PlanningBridgeError> LocalPlanningImport::referenceID(PreviewObjectKind kind, const QString &key,
                                                                    const QString &title)
{
    // Such a key carries the reference itself: "cloud:abc" gives "abc", the six characters of the
    // prefix dropped. Nothing is written or bound for it, and only quarantine can refuse it.
    if (key.startsWith(u"cloud:")) {
        const QString reference = key.mid(6);
        if (const Result<void, PlanningBridgeError> clear = ensureNotQuarantined({reference}); !clear)
            return Failure {clear.error()};
        return reference;
    }

    PreviewReference lookedUp {kind, key};
    // An event key that is not an encoded identity is tried as a bare external identifier. It is
    // exchanged for the candidate's own reference only when exactly one entry is listed under it;
    // with none or several the key stays as given.
    if (kind == PreviewObjectKind::Event && !EventLinkIdentity::fromEncoded(key)) {
        const QList<qsizetype> singles = m_candidates.singleEventsByExternalID.value(key);
        if (singles.size() == 1)
            lookedUp = m_candidates.candidates.at(singles.first()).reference;
    }
    // A note's reference is derived from its key, so the same note gets the same reference without
    // a binding lookup: key "n1" gives "note-n1". A note whose derived text is not a valid
    // planning identifier is bound like the other kinds, under a generated reference.
    const QString noteReference = u"note-"_s + key;
    const bool isNote = kind == PreviewObjectKind::Note && isValidPlanningID(noteReference);

    const QList<qsizetype> matching = candidatesOf(lookedUp);
    // Only the first match is used from here on; more than one is refused below, before the object
    // is written.
    const std::optional<PlanningCandidate> found =
        matching.isEmpty() ? std::nullopt : std::optional(m_candidates.candidates.at(matching.first()));

    QStringList bound;
    if (!isNote) {
        // The index only nominates references. For an event the bare external identifier is looked
        // up as well, since an older binding may be filed under that key instead of the full
        // reference.
        QSet<QString> keys = m_indexes.bindingsByReference.value(lookedUp);
        if (lookedUp.kind == PreviewObjectKind::Event && found && found->externalID)
            keys.unite(m_indexes.bindingsByReference.value(PreviewReference {PreviewObjectKind::Event, *found->externalID}));
        for (const QString &reference : std::as_const(keys)) {
            // The binding itself decides, as the bare identifier can also nominate events of other
            // calendars.
            if (bindingMatches(m_state.bindings.value(reference), lookedUp, found))
                bound.append(reference);
        }
        // The set has no fixed order; sorting makes `bound.first()` the same choice on each run.
        sortByCodePoint(bound);
    }
    const Result<const planning_import::AliasIndex *, PlanningBridgeError> index = aliases();
    if (!index)
        return Failure {index.error()};
    // Several bound references are fine as long as aliases lead them to one object. If "a" and "b"
    // both resolve to "a" the set holds one entry and the import goes on; if they resolve to "a"
    // and "b" there is no telling which object is meant.
    QSet<QString> boundObjects;
    for (const QString &reference : std::as_const(bound))
        boundObjects.insert((*index)->canonicalID(reference));
    if (boundObjects.size() > 1)
        return unsupported();

    // The derived note reference comes first, then the lowest bound one, and only an object that
    // has neither gets a new identifier.
    const QString reference = isNote ? noteReference
        : !bound.isEmpty()           ? bound.first()
                                     : planningObjectType(kind) + u'-' + newUuidText();
    // All the bound references are checked, not just the chosen one: a quarantined alias of the
    // object refuses the import too.
    QSet<QString> guarded(bound.cbegin(), bound.cend());
    guarded.insert(reference);
    if (const Result<void, PlanningBridgeError> clear = ensureNotQuarantined(guarded); !clear)
        return Failure {clear.error()};

    if (matching.size() > 1)
        return unsupported();
    // A live candidate has the newest description. Without one, the binding already held is kept
    // as it is, so that an object absent from the candidates does not lose its details to the bare
    // placeholder built in the last branch.
    PlanningCandidate candidate;
    if (found) {
        candidate = *found;
    } else if (const auto held = m_state.bindings.constFind(reference); held != m_state.bindings.cend()) {
        candidate = *held;
    } else {
        candidate.reference = lookedUp;
        candidate.title = title;
        candidate.providerClass = u"other"_s;
        candidate.occurrence = PlanningCandidate::singleOccurrence;
    }

    const QString objectName = u"object-"_s + reference;
    // The object is written once and left alone afterwards. A note's record has a fixed title and
    // the time 0, so its content does not depend on when the import runs; the other kinds take the
    // current time and fall back to the candidate's title when `title` is empty.
    if (!m_state.records.contains(objectName)) {
        const PlanningObject object = isNote ? PlanningObject {1, noteReference, u"note"_s, key, 0, {u"Заметка"_s}}
                                             : PlanningObject {1,
                                                               reference,
                                                               planningObjectType(kind),
                                                               std::nullopt,
                                                               currentMilliseconds(m_clock),
                                                               {title.isEmpty() ? candidate.title : title}};
        if (const Result<void, PlanningBridgeError> written =
                writeRecord(object, objectName, PlanningRecordTypes::object);
            !written)
            return Failure {written.error()};
    }
    // Reached for known objects too, so the binding is handed the current candidate even when the
    // object record stays as it was.
    bind(reference, candidate);

    // `writeCalendarLocator` reads both optionals without checking them, so this condition is its
    // precondition.
    if (candidate.calendarID && candidate.externalID && !candidate.externalID->isEmpty()) {
        if (const Result<void, PlanningBridgeError> located = writeCalendarLocator(reference, kind, candidate);
            !located)
            return Failure {located.error()};
    }
    if (kind == PreviewObjectKind::Person && (candidate.contactEmail || candidate.contactPhone)) {
        if (const Result<void, PlanningBridgeError> located = writeContactLocator(reference, candidate); !located)
            return Failure {located.error()};
    }
    if (isNote && candidate.documentKind) {
        if (const Result<void, PlanningBridgeError> hinted = writeDocumentHint(reference, key, candidate); !hinted)
            return Failure {hinted.error()};
    }
    return reference;
}

// Returns the first reference bound to the calendar, or creates an object under a new reference.
// The calendar identifier is held in the binding, not in the object record.
Result<QString, PlanningBridgeError> LocalPlanningImport::calendarReference(const QString &calendarID)
{
    const QStringList bound = m_indexes.calendarReferencesByID.value(calendarID);
    if (!bound.isEmpty()) {
        if (const Result<void, PlanningBridgeError> clear = ensureNotQuarantined({bound.first()}); !clear)
            return Failure {clear.error()};
        return bound.first();
    }
    const QString reference = u"calendar-"_s + newUuidText();
    const PlanningObject object {1,
                                 reference,
                                 u"calendar"_s,
                                 std::nullopt,
                                 currentMilliseconds(m_clock),
                                 {LivePlanningTexts::calendarOrList.russian.toString()}};
    if (const Result<void, PlanningBridgeError> written =
            writeRecord(object, object.recordName(), PlanningRecordTypes::object);
        !written)
        return Failure {written.error()};
    // The state and the index must gain the binding together: with the index entry, a second event
    // of the same calendar finds this reference instead of creating another one.
    m_newCalendarBindings.insert(reference, calendarID);
    m_state.calendarBindings.insert(reference, calendarID);
    m_indexes.calendarReferencesByID[calendarID].append(reference);
    return reference;
}

Result<QList<PlanningLocator>, PlanningBridgeError> LocalPlanningImport::liveLocators(const QString &reference)
{
    const Result<planning_import::RecordsByReference<PlanningLocator> *, PlanningBridgeError> index = locators();
    if (!index)
        return Failure {index.error()};
    Result<QList<PlanningLocator>, PlanningStoreError> live = (*index)->of(reference, m_state);
    if (!live)
        return Failure {PlanningBridgeError {live.error()}};
    // The list is this call's own, so dropping the revoked locators from it takes nothing out of
    // the index.
    live->removeIf([](const PlanningLocator &locator) { return locator.revoked; });
    return std::move(live).value();
}

// Revoking writes the locator again with its flag set instead of deleting it. With
// `refuseQuarantined` the check is made locator by locator, so a refusal can follow earlier
// revocations and the unit must then be given up.
Result<void, PlanningBridgeError> LocalPlanningImport::revokeLocators(const QList<PlanningLocator> &live,
                                                                    bool refuseQuarantined)
{
    for (PlanningLocator locator : live) {
        if (refuseQuarantined && m_state.quarantine.contains(locator.recordName()))
            return unsupported();
        locator.revoked = true;
        if (const Result<void, PlanningBridgeError> written =
                writeRecord(locator, locator.recordName(), PlanningRecordTypes::locator);
            !written)
            return written;
    }
    return {};
}

Result<void, PlanningBridgeError> LocalPlanningImport::writeNewLocator(const QString &reference,
                                                                     const QString &entityType,
                                                                     const PlanningCandidate &candidate,
                                                                     const QString &container)
{
    // Each locator gets an identifier of its own, so it adds to the earlier ones and does not
    // replace them. An absent external identifier is stored as an empty string.
    const PlanningLocator locator {1,
                                   newUuidText(),
                                   reference,
                                   u"eventKit"_s,
                                   currentMilliseconds(m_clock),
                                   {entityType, candidate.providerClass, candidate.externalID.value_or(QString()),
                                    container, candidate.occurrence},
                                   false};
    return writeRecord(locator, locator.recordName(), PlanningRecordTypes::locator);
}

Result<void, PlanningBridgeError> LocalPlanningImport::writeCalendarLocator(const QString &reference,
                                                                          PreviewObjectKind kind,
                                                                          const PlanningCandidate &candidate)
{
    // Done before the comparison, so the calendar has its reference even when the locator turns
    // out to be current.
    const Result<QString, PlanningBridgeError> container = calendarReference(*candidate.calendarID);
    if (!container)
        return Failure {container.error()};
    const Result<QList<PlanningLocator>, PlanningBridgeError> live = liveLocators(reference);
    if (!live)
        return Failure {live.error()};
    // The calendar is compared by the identifier its reference is bound to, not by the reference.
    // A locator holding another reference to the same calendar still counts as current; one whose
    // reference has no binding does not.
    const bool current = std::any_of(live->cbegin(), live->cend(), [&](const PlanningLocator &locator) {
        const auto calendar = m_state.calendarBindings.constFind(locator.payload.calendarReferenceID);
        return locator.payload.providerClass == candidate.providerClass &&
            locator.payload.externalID == *candidate.externalID && locator.payload.occurrence == candidate.occurrence &&
            calendar != m_state.calendarBindings.cend() && *calendar == *candidate.calendarID;
    });
    if (current)
        return {};
    // For an event moved from calendar A to calendar B, the locator for A is revoked before the
    // one for B is written, which leaves one live locator.
    if (const Result<void, PlanningBridgeError> revoked = revokeLocators(*live, false); !revoked)
        return revoked;
    return writeNewLocator(reference, planningObjectType(kind), candidate, *container);
}

Result<void, PlanningBridgeError> LocalPlanningImport::writeContactLocator(const QString &reference,
                                                                         const PlanningCandidate &candidate)
{
    const std::optional<QString> email = candidate.contactEmail;
    // The e-mail takes precedence: a candidate with both values is recorded with the e-mail alone,
    // and the comparison below expects the phone to be absent as well.
    const std::optional<QString> phone = email ? std::nullopt : candidate.contactPhone;
    const Result<planning_import::RecordsByReference<PlanningExtensions::ContactLocator> *, PlanningBridgeError> index =
        contactLocators();
    if (!index)
        return Failure {index.error()};
    const Result<QList<PlanningExtensions::ContactLocator>, PlanningStoreError> known =
        (*index)->of(reference, m_state);
    if (!known)
        return Failure {PlanningBridgeError {known.error()}};
    // A revoked locator does not count, so the same contact value is written anew after a
    // revocation. Live locators with other values stay, unlike those of calendars.
    const bool recorded =
        std::any_of(known->cbegin(), known->cend(), [&](const PlanningExtensions::ContactLocator &locator) {
            return !locator.revoked && locator.email == email && locator.phone == phone;
        });
    if (recorded)
        return {};
    const PlanningExtensions::ContactLocator locator {1, newUuidText(), reference, email, phone, false};
    return writeRecord(locator, locator.recordName(), PlanningRecordTypes::contactLocator);
}

Result<void, PlanningBridgeError> LocalPlanningImport::writeDocumentHint(const QString &reference, const QString &key,
                                                                       const PlanningCandidate &candidate)
{
    const Result<planning_import::RecordsByReference<PlanningExtensions::DocumentHint> *, PlanningBridgeError> index =
        documentHints();
    if (!index)
        return Failure {index.error()};
    const Result<QList<PlanningExtensions::DocumentHint>, PlanningStoreError> known = (*index)->of(reference, m_state);
    if (!known)
        return Failure {PlanningBridgeError {known.error()}};
    // Hints add up: a document whose kind has changed gets a further one, and a kind already
    // recorded is not repeated. The caller makes sure that `documentKind` is set.
    const bool recorded =
        std::any_of(known->cbegin(), known->cend(),
                    [&](const PlanningExtensions::DocumentHint &hint) { return hint.kind == *candidate.documentKind; });
    if (recorded)
        return {};
    const PlanningExtensions::DocumentHint hint {1, newUuidText(), reference, key, *candidate.documentKind};
    return writeRecord(hint, hint.recordName(), PlanningRecordTypes::documentHint);
}

} // namespace talvor
