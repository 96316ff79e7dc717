/*
 * Writes a reminder's completion command and, only when that succeeds, announces it on the bus and
 * through its own signal.
 */
#include "widget/model/WidgetIntentRunner.h"

#include "platform/signals/WidgetSignalBus.h"

namespace talvor {

WidgetIntentRunner::WidgetIntentRunner(const Clock &clock, const BundleInfo &bundle, WidgetSignalBus *bus,
                                       QObject *parent)
    : QObject(parent), m_clock(clock), m_bundle(bundle), m_bus(bus)
{
}

Result<WidgetCompletion, WidgetContractError> WidgetIntentRunner::perform(const CompleteReminderIntent &intent)
{
    Result<WidgetCompletion, WidgetContractError> written = intent.writeCommand(m_clock.now(), m_bundle);
    if (!written)
        return written;
    // Sent after the write, so that a receiver looking for the command can already find it.
    if (m_bus)
        m_bus->sendCommandPosted();
    Q_EMIT reloadRequested();
    return written;
}

} // namespace talvor
