#pragma once

#include "platform/eventstore/StoreError.h"

#include <QString>

namespace talvor {

// A failed operation of the calendar store gateway: the store's own error passed on, or one
// of the gateway's.
struct StoreGatewayError {
    enum class Kind {
        Store,
        // The guarded deletion found the event changed, or could not find it again.
        EventChanged,
        // The removal was committed, but the occurrence is still there or cannot be checked.
        DeletionUnconfirmed,
        // No account can hold a new reminder list.
        NoAccountForReminderList,
        // Reminders could not be read with full access: 1 before the fetch, 2 after it.
        ReadUnavailable,
    };

    Kind kind = Kind::Store;
    StoreError store;
    int readCode = 0;

    static StoreGatewayError fromStore(StoreError error) { return StoreGatewayError{Kind::Store, std::move(error), 0}; }
    static StoreGatewayError of(Kind kind, int readCode = 0) { return StoreGatewayError{kind, {}, readCode}; }

    QString domain() const;
    int code() const;
    // In the interface language, read when asked.
    QString description() const;

    bool operator==(const StoreGatewayError &) const = default;
};

} // namespace talvor
