/*
 * Moves stored links from outdated item keys to current ones, in three passes that run one after
 * another: recorded identity changes, event keys in an older form, then items created anew after a
 * deletion. Each pass edits a snapshot of the link ends and writes it back through one shared
 * helper. Because every rewrite takes a new snapshot, a later one sees the keys that earlier ones
 * saved.
 */
#include "app/operations/EventLinkRekeying.h"

#include "store/gateway/StoreGateway.h"
#include "store/gateway/EventLinkIdentity.h"
#include "store/gateway/ProviderClass.h"

#include <algorithm>

namespace talvor {
namespace {

// Gives every end of `kind` keyed `from` the key `to`.
void replaceKey(QList<LinkEnds> &links, LinkEnd::Kind kind, const QString &from, const QString &to)
{
    // Source and target are tested separately, so both may change in one link. The kind must match
    // too: an event's key change leaves a reminder end with the same id alone.
    for (LinkEnds &link : links) {
        for (LinkEnd *end : {&link.source, &link.target}) {
            if (end->kind == kind && end->id == from)
                end->id = to;
        }
    }
}

EntityType entityType(DeletedItem::Kind kind)
{
    // Every kind other than an event is treated as a reminder, here and in the link-end mapping
    // below, so a new kind would need both changed.
    return kind == DeletedItem::Kind::Event ? EntityType::Event : EntityType::Reminder;
}

LinkEnd::Kind endKind(DeletedItem::Kind kind)
{
    return kind == DeletedItem::Kind::Event ? LinkEnd::Kind::Event : LinkEnd::Kind::Reminder;
}

} // namespace

EventLinkRekeying::EventLinkRekeying(LinkKeyStore &links, StoreGateway &storeGateway,
                                     RecreationReceipts recreationReceipts)
    : m_links(links), m_storeGateway(storeGateway), m_recreationReceipts(std::move(recreationReceipts))
{
}

QCoro::Task<> EventLinkRekeying::run()
{
    // Every awaited task is held in a variable: GCC 12 destroys temporaries of a co_await
    // expression twice.
    QCoro::Task<> journal = followIdentityJournal();
    co_await journal;
    QCoro::Task<> legacy = upgradeLegacyEventKeys();
    co_await legacy;
    QCoro::Task<> recreated = followRecreatedItems();
    co_await recreated;
}

QCoro::Task<> EventLinkRekeying::rewriteGuarded(Rewrite rewrite)
{
    QCoro::Task<QList<LinkEnds>> reading = m_links.snapshot();
    QList<LinkEnds> links = co_await reading;
    // The edit runs synchronously between the two awaits, on a list this coroutine owns; nothing
    // is stored until the write.
    rewrite(links);
    QCoro::Task<LinkKeyStore::WriteOutcome> writing = m_links.write(std::move(links));
    const LinkKeyStore::WriteOutcome outcome = co_await writing;
    // The model is reloaded even when there was nothing to write. Any other outcome skips the
    // reload and is not reported to the caller, so the remaining rewrites still run.
    if (outcome == LinkKeyStore::WriteOutcome::NothingToWrite || outcome == LinkKeyStore::WriteOutcome::Saved) {
        QCoro::Task<> reloading = m_links.reloadModel();
        co_await reloading;
    }
}

QCoro::Task<> EventLinkRekeying::followIdentityJournal()
{
    // A journal that cannot be loaded ends only this pass; the other two still run.
    const auto journal = m_storeGateway.identityJournal().load();
    if (!journal)
        co_return;
    for (const EventIdentityJournal::Receipt &receipt : journal->receipts) {
        // Without an identity after the change there is no key to move to, so the links keep the
        // old one.
        if (!receipt.after)
            continue;
        const QString before = receipt.before.identity.encoded();
        const QString after = receipt.after->identity.encoded();
        // One rewrite per receipt lets changes chain in journal order: with A to B and then B to
        // C, a link on A is saved as B, read again and ends at C. The captured keys are
        // references, valid because the rewrite is awaited within this iteration.
        QCoro::Task<> rewriting = rewriteGuarded(
            [&](QList<LinkEnds> &links) { replaceKey(links, LinkEnd::Kind::Event, before, after); });
        co_await rewriting;
    }
}

QCoro::Task<> EventLinkRekeying::upgradeLegacyEventKeys()
{
    QCoro::Task<> rewriting = rewriteGuarded([this](QList<LinkEnds> &links) {
        for (LinkEnds &link : links) {
            for (LinkEnd *end : {&link.source, &link.target}) {
                // Keys that already decode as an identity are skipped, so repeating the pass
                // leaves upgraded links alone.
                if (end->kind != LinkEnd::Kind::Event || EventLinkIdentity::fromEncoded(end->id))
                    continue;
                // If the event cannot be resolved or has no identity, the old id stays and a later
                // run can try it again.
                const EventPtr event = m_storeGateway.resolveEvent(end->id);
                if (const std::optional<EventLinkIdentity> identity = event ? EventLinkIdentity::of(*event) : std::nullopt)
                    end->id = identity->encoded();
            }
        }
    });
    co_await rewriting;
}

QCoro::Task<> EventLinkRekeying::followRecreatedItems()
{
    const QList<PlanningRecreationReceipt> receipts = m_recreationReceipts ? m_recreationReceipts()
                                                                           : QList<PlanningRecreationReceipt>();
    for (const PlanningRecreationReceipt &receipt : receipts) {
        if (!stillFits(receipt))
            continue;
        // Each side falls back to its external id independently: with no old link key, old id A
        // and new link key K, links move from A to K.
        const QString from = receipt.oldEventLinkKey.value_or(receipt.oldExternalID);
        const QString to = receipt.newEventLinkKey.value_or(receipt.newExternalID);
        QCoro::Task<> rewriting = rewriteGuarded(
            [&](QList<LinkEnds> &links) { replaceKey(links, endKind(receipt.kind), from, to); });
        co_await rewriting;
    }
}

bool EventLinkRekeying::stillFits(const PlanningRecreationReceipt &receipt) const
{
    EventStore &store = m_storeGateway.store();
    const EntityType type = entityType(receipt.kind);
    // This comes before the lookups because an empty result is taken below to mean that the item
    // is gone, which says little without full access.
    if (store.authorizationStatus(type) != AuthorizationStatus::FullAccess)
        return false;
    // If the old id still finds an item, links to it are not moved.
    if (!store.calendarItems(receipt.oldExternalID).isEmpty())
        return false;
    // The calendar must still exist and belong to the provider class noted in the receipt.
    const std::optional<StoreCalendar> calendar = store.calendar(receipt.calendarID);
    if (!calendar || providerClass(calendar->source.type) != receipt.providerClass)
        return false;
    const QList<CalendarItemPtr> created = store.calendarItems(receipt.newExternalID);
    // Exactly one item of the right type in the receipt's calendar must carry the new id. Two
    // matches there are ambiguous and fail, as does none; a second item in another calendar, or
    // one without a calendar, is not counted.
    return std::count_if(created.begin(), created.end(), [&](const CalendarItemPtr &item) {
               return item->entityType() == type && item->calendar()
                   && item->calendar()->identifier == receipt.calendarID;
           }) == 1;
}

} // namespace talvor
