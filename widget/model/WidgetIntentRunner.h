#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "platform/bundle/BundleInfo.h"
#include "store/widgetcontract/CompleteReminderIntent.h"
#include "store/widgetcontract/WidgetCompletion.h"
#include "store/widgetcontract/WidgetContractError.h"

#include <QObject>

namespace talvor {

class WidgetSignalBus;

// Runs the widget's completion: writes the command for the row the intent names, then wakes
// the application on the bus and asks for a new entry. A failure writes nothing, sends
// nothing and asks for nothing.
class WidgetIntentRunner : public QObject {
    Q_OBJECT

public:
    // `bus` may be null: the application then finds the command by watching its folder.
    WidgetIntentRunner(const Clock &clock, const BundleInfo &bundle, WidgetSignalBus *bus, QObject *parent = nullptr);

    Result<WidgetCompletion, WidgetContractError> perform(const CompleteReminderIntent &intent);

Q_SIGNALS:
    void reloadRequested();

private:
    const Clock &m_clock;
    const BundleInfo &m_bundle;
    WidgetSignalBus *m_bus;
};

} // namespace talvor
