#pragma once

#include "platform/contactstore/ContactLabelCoding.h"
#include "platform/contactstore/ContactTypes.h"
#include "platform/contactstore/VCardCard.h"

#include <QDateTime>
#include <QString>

namespace talvor {

// Changes the modelled fields of one card. Only the lines whose value changes are written
// afresh; every other line, of a field the store models or not, keeps its bytes.
//
// Phone numbers and e-mail addresses are matched to the card's lines by their identifiers.
// The card's lines of one kind are the places where that kind is written, in order: the first
// value goes where the first line was, and so on; values beyond the last place follow it,
// places left over go away. A value whose text and label are unchanged keeps its bytes.
class ContactCardEditor {
public:
    ContactCardEditor(VCardCard &card, QString identifier);

    // A new card with `uid` and an empty name, for a contact or a group: vCard 3.0, whatever
    // its address book holds, the version whose inline photo (ENCODING=b) every reader takes.
    static VCardCard newCard(const QString &uid, bool group);

    // Brings the card to `target`'s names, organisation, job title, phone numbers, e-mail
    // addresses and photo. The formatted name (FN) follows a changed name. False when the card
    // already said all that.
    bool setContact(const Contact &target);
    bool setGroupName(const QString &name);
    // Adds or removes a MEMBER line (X-ADDRESSBOOKSERVER-MEMBER in cards that use those).
    bool addMember(const QString &uid);
    bool removeMember(const QString &uid);
    // Sets REV to `now`.
    void stampRevision(const QDateTime &now);

private:
    bool setNames(const Contact &current, const Contact &target);
    bool setText(QStringView name, const QString &current, const QString &target);
    bool setLabeledValues(ContactFieldKind kind, const QList<ContactLabeledValue> &target);
    bool setPhoto(const QByteArray &current, const QByteArray &target);
    void setValue(QStringView name, const QString &rawValue);
    void setComponent(QStringView name, int part, int partCount, const QString &text);

    VCardCard &m_card;
    const QString m_identifier;
};

} // namespace talvor
