/*
 * Stores the values of a picking cycle and announces changes to them. The setters compare first
 * and stay silent on an equal value, which ends the loop when two views bound to the model write
 * back what they were just told.
 */
#include "slots/picker/SlotPickerModel.h"

namespace talvor {

SlotPickerModel::SlotPickerModel(QObject *parent) : QObject(parent) {}

void SlotPickerModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
}

void SlotPickerModel::setWindows(const QList<TimeSpan> &windows)
{
    if (m_windows == windows)
        return;
    m_windows = windows;
    Q_EMIT windowsChanged();
}

void SlotPickerModel::addWindow(const TimeSpan &window)
{
    // Drops a window of length 0 or less. Written as a negation, the test would turn away a NaN
    // length as well.
    if (!(window.length() > 0))
        return;
    m_windows.append(window);
    Q_EMIT windowsChanged();
}

void SlotPickerModel::removeWindow(const TimeSpan &window)
{
    // addWindow() lets equal windows in twice, so one call here may take out several.
    m_windows.removeAll(window);
    Q_EMIT windowsChanged();
}

void SlotPickerModel::setPendingReturn(bool pending)
{
    if (m_pendingReturn == pending)
        return;
    m_pendingReturn = pending;
    Q_EMIT pendingReturnChanged();
}

void SlotPickerModel::setDetail(QString &field, const QString &text)
{
    if (field == text)
        return;
    field = text;
    Q_EMIT detailsChanged();
}

void SlotPickerModel::setGuestEmail(const QString &text) { setDetail(m_guestEmail, text); }
void SlotPickerModel::setGuestName(const QString &text) { setDetail(m_guestName, text); }
void SlotPickerModel::setTitle(const QString &text) { setDetail(m_title, text); }
void SlotPickerModel::setLocation(const QString &text) { setDetail(m_location, text); }
void SlotPickerModel::setProviderRaw(const QString &raw) { setDetail(m_providerRaw, raw); }

void SlotPickerModel::setMinutes(qint64 minutes)
{
    if (m_minutes == minutes)
        return;
    m_minutes = minutes;
    Q_EMIT detailsChanged();
}

// The parameter name needs Qt's keyword macros switched off (QT_NO_KEYWORDS); otherwise Qt defines
// slots as nothing.
void SlotPickerModel::setCarvedSlots(const QList<Date> &slots)
{
    if (m_carvedSlots == slots)
        return;
    m_carvedSlots = slots;
    Q_EMIT carvedSlotsChanged();
}

} // namespace talvor
