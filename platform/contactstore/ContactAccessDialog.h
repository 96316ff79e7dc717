#pragma once

#include "platform/contactstore/ContactStore.h"

class QWidget;

namespace talvor {

// The program's authorizer: a window-modal message box that asks whether Talvor may use the
// contacts, answering FullAccess ("Allow") or Denied ("Don't Allow", Escape).
class ContactAccessDialog {
public:
    static ContactAccessAuthorizer authorizer(QWidget *parent = nullptr);
};

} // namespace talvor
