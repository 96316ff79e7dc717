#pragma once

#include "platform/contactstore/ContactStoreError.h"

#include <QString>

namespace talvor {

// Why an edit of a contact was not saved.
struct ContactEditError {
    enum class Code {
        // The contact is gone from the contacts store.
        Deleted,
        // Another program changed the contact since the editor read it.
        ChangedElsewhere,
        // The contacts store refused or failed: `storeError` says why.
        Store,
    };

    Code code = Code::Store;
    ContactStoreError storeError;

    // In the interface language.
    QString description() const;

    bool operator==(const ContactEditError &) const = default;
};

} // namespace talvor
