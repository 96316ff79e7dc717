/*
 * Turns a URL with the widget scheme into calls on the link target: the host picks the action and
 * the query supplies its details. handleWidgetURL makes that choice and has the gateway refresh
 * its access before openItem runs, because openEditor looks up reminders and events only under
 * full access. Unusable input is not reported to the caller: a bad day falls back to the present,
 * and an item that can't be opened ends in a toast.
 */
#include "planning/widgetlinks/WidgetURLHandler.h"

#include "core/LocalizedText.h"
#include "planning/item/PlannedItem.h"
#include "planning/widgetlinks/WidgetLinkTarget.h"
#include "store/gateway/StoreGateway.h"

#include <cmath>

namespace talvor {

using namespace Qt::StringLiterals;

// The gateway, the target and the clock are kept by reference, so a clock passed in must outlive
// the handler too.
WidgetURLHandler::WidgetURLHandler(StoreGateway &storeGateway, ReminderDurationMinutes reminderDurationMinutes,
                                   WidgetLinkTarget &target,
                                   QString scheme, const Clock &clock)
    : m_storeGateway(storeGateway), m_reminderDurationMinutes(std::move(reminderDurationMinutes)), m_target(target), m_scheme(std::move(scheme)), m_clock(clock)
{
}

QCoro::Task<> WidgetURLHandler::handleWidgetURL(QUrl url)
{
    // The empty scheme is refused on its own, so a URL without one can't match even when m_scheme
    // is empty.
    if (url.scheme().isEmpty() || url.scheme() != m_scheme || !url.isValid())
        co_return;
    const QString host = url.host();
    if (host == u"new-task"_s) {
        m_target.openQuickTaskWindow();
        co_return;
    }

    m_target.showCalendarWorkspace();
    m_storeGateway.refreshAccess();
    const QUrlQuery query(url);
    if (host == u"calendar"_s) {
        const Date day = linkedDay(query.queryItemValue(u"date"_s, QUrl::FullyDecoded)).value_or(now());
        // After the wait only this local reference is used, not the handler's members. Activation
        // comes last, once the target has finished showing the day.
        WidgetLinkTarget &target = m_target;
        QCoro::Task<> showing = target.showDay(day);
        co_await showing;
        target.activate();
        co_return;
    }
    if (host == u"item"_s)
        openItem(query);
    m_target.activate();
}

void WidgetURLHandler::openItem(const QUrlQuery &query)
{
    // Null for a link without query, without "id" or with an "id" that has no value.
    const QString identifier = query.queryItemValue(u"id"_s, QUrl::FullyDecoded);
    if (identifier.isNull())
        return;
    if (!openEditor(identifier, query.queryItemValue(u"kind"_s, QUrl::FullyDecoded)))
        m_target.showErrorToast(localized(u"Запись недоступна. Обновите список.", u"The item is unavailable. Refresh the list."));
}

bool WidgetURLHandler::openEditor(const QString &identifier, const QString &kind)
{
    if (kind == u"reminder"_s && m_storeGateway.reminderAccess() == StoreGateway::Access::FullAccess) {
        // The cast gives null for an item of another type, which then ends in the same toast as a
        // missing one.
        const auto reminder = std::dynamic_pointer_cast<Reminder>(m_storeGateway.store().calendarItem(identifier));
        if (!reminder)
            return false;
        const std::optional<DateComponents> &due = reminder->dueDateComponents();
        // The present stands in both for a reminder without due components and for components that
        // yield no date.
        const Date start = (due ? due->date() : std::nullopt).value_or(now());
        const double duration = double(m_reminderDurationMinutes()) * 60;
        m_target.openEditor(PlannedItem::reminder(reminder, start, duration));
        return true;
    }
    if (kind == u"event"_s && m_storeGateway.calendarAccess() == StoreGateway::Access::FullAccess) {
        const EventPtr event = m_storeGateway.store().event(identifier);
        if (!event)
            return false;
        m_target.openEditor(PlannedItem::event(event));
        return true;
    }
    return false;
}

std::optional<Date> WidgetURLHandler::linkedDay(const QString &value) const
{
    // The number reading of QString forgives blanks around the number; a link's may not have any.
    if (value.isEmpty() || value.front().isSpace() || value.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    const Date day = Date::fromUnixSeconds(seconds);
    // Past and future count alike. A day 31,535,999 seconds away passes; one exactly 31,536,000
    // away is already too far.
    if (!(std::abs(day.secondsSince(now())) < maximumDistanceSeconds))
        return std::nullopt;
    return day;
}

} // namespace talvor
