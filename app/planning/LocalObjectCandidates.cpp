/*
 * Gathers the local tasks, events, notes and contacts into one candidate list for matching, with a
 * label for each event candidate. The task candidates are awaited first; the events are then read
 * and converted without a suspension in between, and the notes and contacts follow. Joining the
 * four lists and dropping repeated references runs on a worker thread. The worker lambdas capture
 * locals by reference, which holds because the coroutine frame keeps those locals until the
 * awaited future has finished.
 */
#include "app/planning/LocalObjectCandidates.h"

#include "core/DateFormat.h"
#include "core/IcuBridge.h"
#include "app/planning/CalendarSources.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/EventLinkIdentity.h"
#include "store/gateway/ProviderClass.h"

#include <QFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// The provider class given to notes and contacts, which come from no calendar source.
const QString other = u"other"_s;

bool hasFullAccess(StoreGateway &storeGateway, EntityType type)
{
    return storeGateway.store().authorizationStatus(type) == AuthorizationStatus::FullAccess;
}

// The identity texts the links and the live event locators ask for.
QSet<QString> requestedIdentities(EventStore &store, const QList<ObjectLink> &links,
                                  const QList<LiveLocator> &locators)
{
    // A set, so an event named by several links and locators is resolved once.
    QSet<QString> identities;
    for (const ObjectLink &link : links) {
        if (link.sourceType == LinkObjectType::Event)
            identities.insert(link.sourceID);
        if (link.targetType == LinkObjectType::Event)
            identities.insert(link.targetID);
    }
    StoreCalendarLookup lookup(store);
    for (const LiveLocator &locator : locators) {
        const PlanningLocator::Payload &payload = locator.payload;
        if (payload.entityType != u"event" || !locator.calendarID)
            continue;
        const std::optional<StoreCalendar> calendar = lookup.calendar(*locator.calendarID);
        // A locator whose calendar is gone, or whose calendar now has another provider class than
        // the one recorded, asks for nothing: the same external id under another provider need not
        // mean the same event.
        if (!calendar || providerClass(calendar->source.type) != payload.providerClass)
            continue;
        // The bound local calendar's id stands in for the locator's calendar reference, so this
        // text can equal the one addEventCandidates() makes from a local event.
        identities.insert(EventLinkIdentity {*locator.calendarID, payload.externalID, payload.occurrence}.encoded());
    }
    return identities;
}

// One candidate and label per identity that a single calendar item holds, in the order the
// identities first appear.
void addEventCandidates(const QList<EventPtr> &events, const QLocale &language, LocalCandidateScan &scan)
{
    // The hash has no fixed order, so the order of first appearance is kept beside it.
    QList<QString> order;
    QHash<QString, QList<EventPtr>> groups;
    for (const EventPtr &event : events) {
        if (event->externalIdentifier().isEmpty())
            continue;
        const std::optional<EventLinkIdentity> identity = EventLinkIdentity::of(*event);
        if (!identity)
            continue;
        const QString text = identity->encoded();
        QList<EventPtr> &group = groups[text];
        // operator[] has just created the group if the text is new, so an empty group means a text
        // not seen before.
        if (group.isEmpty())
            order.append(text);
        group.append(event);
    }

    const DateFormatter formatter(mediumDateShortTimePattern(language), language);
    for (const QString &text : std::as_const(order)) {
        const QList<EventPtr> &group = groups[text];
        const QString item = group.first()->calendarItemIdentifier();
        // An event can arrive twice, from the visible range and as a requested identity; copies
        // with one item id make a single candidate. Two different item ids under one text leave
        // open which is meant, so the text gets neither a candidate nor a label.
        if (std::any_of(group.cbegin(), group.cend(),
                        [&item](const EventPtr &event) { return event->calendarItemIdentifier() != item; }))
            continue;
        const Event &event = *group.first();
        const StoreCalendar &calendar = *event.calendar();
        scan.candidates.append({{PreviewObjectKind::Event, text},
                                event.title(),
                                calendar.identifier,
                                event.externalIdentifier(),
                                providerClass(calendar.source.type),
                                EventLinkIdentity::occurrenceToken(event),
                                std::nullopt,
                                std::nullopt,
                                std::nullopt});
        // An event without a start date still gets a label, with nothing between its two dots.
        const QString start = event.startDate() ? formatter.format(*event.startDate()) : QString();
        scan.eventChoiceLabels.insert(text, event.title() + u" · "_s + start + u" · "_s + calendar.title);
    }
}

PlanningCandidate noteCandidate(const PlanningNote &note)
{
    // The fields go by position: the two after the occurrence are the email and phone that
    // contactCandidate() fills, and the last one tells a transcript from a plain note.
    return {{PreviewObjectKind::Note, note.id},
            note.name,
            std::nullopt,
            std::nullopt,
            other,
            PlanningCandidate::singleOccurrence,
            std::nullopt,
            std::nullopt,
            note.transcript ? u"transcript"_s : u"note"_s};
}

PlanningCandidate contactCandidate(const PlanningContact &contact)
{
    return {{PreviewObjectKind::Person, contact.id},
            contact.name,
            std::nullopt,
            std::nullopt,
            other,
            PlanningCandidate::singleOccurrence,
            normalizedContactEmail(contact.emails),
            normalizedContactPhone(contact.phones),
            std::nullopt};
}

QList<PlanningCandidate> withoutRepeatedReferences(const QList<PlanningCandidate> &candidates)
{
    // Counting before filtering drops every holder of a repeated reference, not just the later
    // ones: references A, B, A leave only B. Keeping the first A would choose between two objects
    // by their order alone.
    QHash<PreviewReference, int> uses;
    for (const PlanningCandidate &candidate : candidates)
        ++uses[candidate.reference];
    QList<PlanningCandidate> unique;
    unique.reserve(candidates.size());
    for (const PlanningCandidate &candidate : candidates) {
        if (uses.value(candidate.reference) == 1)
            unique.append(candidate);
    }
    return unique;
}

// The candidates of the reminders, then the events', the notes' and the contacts'.
QList<PlanningCandidate> assembledCandidates(const QList<PlanningCandidate> &tasks,
                                             const QList<PlanningCandidate> &events, const QList<PlanningNote> &notes,
                                             const QList<PlanningContact> &contacts)
{
    QList<PlanningCandidate> candidates;
    candidates.reserve(tasks.size() + events.size() + notes.size() + contacts.size());
    candidates.append(tasks);
    candidates.append(events);
    for (const PlanningNote &note : notes)
        candidates.append(noteCandidate(note));
    for (const PlanningContact &contact : contacts)
        candidates.append(contactCandidate(contact));
    return withoutRepeatedReferences(candidates);
}

} // namespace

QCoro::Task<ScanTasks> fetchScanTasks(StoreGateway &storeGateway)
{
    auto reading = readScanTasks(storeGateway);
    Result<ScannedTasks, PlanningCoordinatorError> read = co_await reading;
    if (!read)
        co_return Failure {read.error()};
    co_return std::move(read->candidates);
}

QCoro::Task<Result<ScannedTasks, PlanningCoordinatorError>> readScanTasks(StoreGateway &storeGateway)
{
    // Missing access is an empty success, not a failure, so a scan still goes on to the events,
    // notes and contacts.
    if (!hasFullAccess(storeGateway, EntityType::Reminder))
        co_return ScannedTasks();
    auto fetching = storeGateway.verifiedReminders();
    Result<QList<ReminderPtr>, StoreGatewayError> fetched = co_await fetching;
    if (!fetched)
        co_return Failure {PlanningCoordinatorError {fetched.error()}};
    // On a worker thread, where the reminders are also freed: making thousands of candidates
    // takes longer than the main thread may stand still. The reminders are the fetch's own
    // objects, which nothing else holds or changes.
    QList<ReminderPtr> reminders = std::move(fetched).value();
    QFuture<ScannedTasks> making = QtConcurrent::run([&] {
        ScannedTasks scanned {HeldTaskCandidates::read(reminders), {}};
        // The read has its own strings, so the candidates made below need no reminder any more.
        // The list was moved out of the fetch result, which is why emptying it here lets the
        // objects go on this thread.
        reminders = {};
        scanned.candidates = scanned.read.candidates();
        return scanned;
    });
    co_return co_await making;
}

QCoro::Task<Result<LocalCandidateScan, PlanningCoordinatorError>>
collectLocalCandidates(StoreGateway &storeGateway, PlanningNotesSource &notes, const PlanningScreens &screens,
                       QList<ObjectLink> links, QList<LiveLocator> locators)
{
    auto scanning = collectLocalCandidates(storeGateway, notes, screens, std::move(links), std::move(locators),
                                           fetchScanTasks(storeGateway));
    co_return co_await scanning;
}

// The links and locators are taken by value, so they live in the coroutine's frame across its
// suspensions. The gateway, the notes source and the screens are references and must outlive the
// scan.
QCoro::Task<Result<LocalCandidateScan, PlanningCoordinatorError>>
collectLocalCandidates(StoreGateway &storeGateway, PlanningNotesSource &notes, const PlanningScreens &screens,
                       QList<ObjectLink> links, QList<LiveLocator> locators, QCoro::Task<ScanTasks> fetching)
{
    ScanTasks fetched = co_await fetching;
    if (!fetched)
        co_return Failure {fetched.error()};
    QList<PlanningCandidate> tasks = std::move(fetched).value();

    // The events are the service's, which the main thread may change: they are read here.
    const QSet<QString> identities = requestedIdentities(storeGateway.store(), links, locators);
    QList<EventPtr> events;
    if (hasFullAccess(storeGateway, EntityType::Event)) {
        const PlanningVisibleRange range = screens.visibleRange();
        events = storeGateway.events(range.start, range.end);
        // A link or locator may name an event outside the visible range, and it needs a candidate
        // too. One inside the range is added a second time here and merged again by
        // addEventCandidates().
        for (const QString &identity : identities) {
            if (EventPtr event = storeGateway.resolveEvent(identity))
                events.append(std::move(event));
        }
    }
    LocalCandidateScan scan;
    addEventCandidates(events, screens.interfaceLocale(), scan);

    auto reading = notes.notes();
    const QList<PlanningNote> notesNow = co_await reading;
    // Taken after the wait for the notes, as the last input before the lists are joined.
    const QList<PlanningContact> contacts = screens.contacts();
    // On a worker thread, where the task candidates are also freed: hashing thousands of
    // candidates, and freeing them, takes longer than the main thread may stand still. The
    // tasks are the fetch's own list, which nothing else holds.
    QFuture<QList<PlanningCandidate>> assembling = QtConcurrent::run([&] {
        QList<PlanningCandidate> assembled = assembledCandidates(tasks, scan.candidates, notesNow, contacts);
        tasks = {};
        return assembled;
    });
    // The worker reads the event candidates from this same member by reference, so it is replaced
    // only once the worker has finished.
    scan.candidates = co_await assembling;
    co_return scan;
}

std::optional<QString> normalizedContactEmail(const QStringList &emails)
{
    if (emails.isEmpty())
        return std::nullopt;
    // Only the first address counts: if it does not pass, a later one is not tried. It is trimmed
    // before the length test, so surrounding spaces do not count towards the limit.
    const QString email = emails.first().trimmed().toLower();
    if (!email.contains(u'@') || email.size() > 254)
        return std::nullopt;
    return email;
}

std::optional<QString> normalizedContactPhone(const QStringList &phones)
{
    if (phones.isEmpty())
        return std::nullopt;
    static const QString allowed = u"+0123456789 ()-."_s;
    QString phone;
    // A character outside the allowed set refuses the whole number instead of being skipped;
    // otherwise the digits of an extension such as "ext. 5" would run into the number. Spaces,
    // brackets, hyphens and dots are dropped, so "+00 (11) 22-33" becomes "+00112233".
    for (const QChar character : phones.first()) {
        if (!allowed.contains(character))
            return std::nullopt;
        if (character == u'+' || character.isDigit())
            phone.append(character);
    }
    // The size includes the plus sign, so 8 to 16 characters stand for 7 to 15 digits.
    if (!phone.startsWith(u'+') || phone.size() < 8 || phone.size() > 16)
        return std::nullopt;
    // The test above has made sure that the text is not empty and starts with a plus, so starting
    // at the second character is valid. A later plus, as in "+00+112233", refuses the number.
    if (std::any_of(phone.cbegin() + 1, phone.cend(), [](QChar character) { return character == u'+'; }))
        return std::nullopt;
    return phone;
}

QString mediumDateShortTimePattern(const QLocale &language)
{
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, icu_bridge::toIcuLocale(language)));
    // The factory returns the base class, and only SimpleDateFormat has a pattern to give. The
    // cast of a null pointer is null as well, so a format that could not be created also ends in
    // the fixed pattern.
    const auto *simple = dynamic_cast<const icu::SimpleDateFormat *>(format.get());
    if (!simple)
        return u"d MMM y, HH:mm"_s;
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return icu_bridge::fromIcu(pattern);
}

} // namespace talvor
