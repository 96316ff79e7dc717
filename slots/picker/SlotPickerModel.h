#pragma once

#include "core/TimeSpan.h"
#include "core/Date.h"

#include <QList>
#include <QObject>
#include <QString>

namespace talvor {

// The state of one slot-picking cycle, shared by the slot proposal panel and the calendar
// canvas: the compose tab parks its meeting details here and turns picking on; the canvas
// collects the availability windows the user draws and, when drawing ends, the slot starts cut
// from them; the compose tab then takes the details and the slots back. Holds state only and
// is not persisted. Every setter tells its signal only when the value changes. Main thread.
class SlotPickerModel : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 defaultMinutes = 30;
    static inline const QString defaultProvider = QStringLiteral("icloud");

    explicit SlotPickerModel(QObject *parent = nullptr);

    // Picking runs on the calendar.
    bool active() const { return m_active; }
    void setActive(bool active);

    // The windows drawn so far, in drawing order.
    const QList<TimeSpan> &windows() const { return m_windows; }
    void setWindows(const QList<TimeSpan> &windows);
    // Appends a window that lasts longer than nothing (also one equal to a window already
    // there); tells every append.
    void addWindow(const TimeSpan &window);
    // Removes every window equal to this one; always tells.
    void removeWindow(const TimeSpan &window);

    // A compose tab handed its details over and takes them back when the panel shows again.
    bool pendingReturn() const { return m_pendingReturn; }
    void setPendingReturn(bool pending);

    // The compose tab's details, parked while the panel is closed.
    const QString &guestEmail() const { return m_guestEmail; }
    void setGuestEmail(const QString &text);
    const QString &guestName() const { return m_guestName; }
    void setGuestName(const QString &text);
    const QString &title() const { return m_title; }
    void setTitle(const QString &text);
    const QString &location() const { return m_location; }
    void setLocation(const QString &text);
    // The meeting length; the slots are cut to it.
    qint64 minutes() const { return m_minutes; }
    void setMinutes(qint64 minutes);
    // "icloud" or "exchange".
    const QString &providerRaw() const { return m_providerRaw; }
    void setProviderRaw(const QString &raw);

    // The slot starts cut from the windows when drawing ended.
    const QList<Date> &carvedSlots() const { return m_carvedSlots; }
    void setCarvedSlots(const QList<Date> &slots);

Q_SIGNALS:
    void activeChanged();
    void windowsChanged();
    void pendingReturnChanged();
    // One of the parked details changed.
    void detailsChanged();
    void carvedSlotsChanged();

private:
    void setDetail(QString &field, const QString &text);

    bool m_active = false;
    QList<TimeSpan> m_windows;
    bool m_pendingReturn = false;
    QString m_guestEmail;
    QString m_guestName;
    QString m_title;
    QString m_location;
    qint64 m_minutes = defaultMinutes;
    QString m_providerRaw = defaultProvider;
    QList<Date> m_carvedSlots;
};

} // namespace talvor
