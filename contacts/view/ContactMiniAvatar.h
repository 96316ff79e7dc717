#pragma once

#include "contacts/ContactEntry.h"

#include <QWidget>

namespace talvor {

class ContactsService;

// A contact's round avatar at a fixed side: its thumbnail, else its initials on a circle of
// the accent colour.
class ContactMiniAvatar : public QWidget {
    Q_OBJECT

public:
    // `service` outlives the avatar.
    ContactMiniAvatar(ContactsService &service, ContactEntry contact, int side, QWidget *parent = nullptr);

    const ContactEntry &contact() const { return m_contact; }
    // Whether it shows the thumbnail (else the initials).
    bool showsImage() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ContactsService &m_service;
    const ContactEntry m_contact;
    const int m_side;
};

} // namespace talvor
