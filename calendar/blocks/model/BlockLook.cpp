/*
 * Decides how a block looks in two steps: blockFocus compares the item with the task in context
 * and its linked events, and blockLook turns that focus and the block's state into colours and
 * opacities. The functions keep no state, so callers must ask again when links or context change.
 */
#include "calendar/blocks/model/BlockLook.h"

#include "links/model/LinksViewModel.h"
#include "planning/item/ItemColors.h"
#include "store/gateway/EventLinkIdentity.h"

namespace talvor {

QString focusName(BlockFocus focus)
{
    switch (focus) {
    case BlockFocus::Linked:
        return u"linked"_qs;
    case BlockFocus::Dimmed:
        return u"dimmed"_qs;
    case BlockFocus::None:
        break;
    }
    return u"none"_qs;
}

QSet<QString> linkedEventIdentities(const LinksViewModel &links, const QString &contextReminderID)
{
    QSet<QString> events;
    for (const ObjectLink &link : links.outgoingLinks(LinkObjectType::Reminder, contextReminderID)) {
        if (link.targetType == LinkObjectType::Event)
            events.insert(link.targetID);
    }
    return events;
}

BlockFocus blockFocus(const PlannedItem &item, const std::optional<QString> &contextReminderID,
                      const QSet<QString> &linkedEvents)
{
    if (!contextReminderID || linkedEvents.isEmpty())
        return BlockFocus::None;
    if (const PlannedItem::ReminderCase *reminder = item.asReminder()) {
        const QString external = reminder->reminder->externalIdentifier();
        // A reminder without an external identifier never matches, even against an empty context.
        return !external.isEmpty() && external == *contextReminderID ? BlockFocus::Linked : BlockFocus::Dimmed;
    }
    // Whatever is not a reminder is taken to be an event, so asEvent() is dereferenced unchecked.
    // An event without an identity is dimmed.
    const std::optional<EventLinkIdentity> identity = EventLinkIdentity::of(*item.asEvent()->event);
    return identity && linkedEvents.contains(identity->encoded()) ? BlockFocus::Linked : BlockFocus::Dimmed;
}

bool isFreeEvent(const PlannedItem &item)
{
    return item.asEvent() && item.asEvent()->event->availability() == Availability::Free;
}

bool isCompletedReminder(const PlannedItem &item)
{
    return item.asReminder() && item.asReminder()->reminder->isCompleted();
}

BlockLook blockLook(const PlannedItem &item, BlockFocus focus, bool isDragging, bool isEmphasized)
{
    BlockLook look;
    look.base = withMinimumBrightness(item.color());
    // Dragging outranks focus and emphasis for the fill.
    if (isDragging) {
        look.whiteText = true;
        look.fillOpacity = 0.95;
    } else if (focus == BlockFocus::Linked || (focus == BlockFocus::None && isEmphasized)) {
        look.whiteText = true;
        look.fillOpacity = 0.9;
    }
    if (isFreeEvent(item)) {
        // Scales the fill chosen above: a linked free event gets 0.9 × 0.28 = 0.252.
        look.fillOpacity *= 0.28;
        look.dashedBorder = true;
    }
    if (isDragging)
        look.opacity = 0.2;
    else if (isCompletedReminder(item))
        look.opacity = 0.55;
    if (focus == BlockFocus::Dimmed) {
        // Multiplies too, so a completed reminder that is dimmed ends at 0.55 × 0.32 = 0.176.
        look.opacity *= 0.32;
        look.desaturated = true;
    }
    return look;
}

} // namespace talvor
