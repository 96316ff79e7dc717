#pragma once

#include "core/Date.h"
#include "slots/model/SlotProposal.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace talvor {

// Where a composed proposal goes: the clipboard, and the program the desktop opens a link in.
class MessageHandOff {
public:
    virtual ~MessageHandOff() = default;
    // Replaces the clipboard's content with the plain text and, when given, its HTML form.
    virtual void copy(const QString &plainText, const std::optional<QString> &html) = 0;
    // Asks the desktop to open the link; false when no program took it.
    virtual bool open(const QUrl &url) = 0;
};

// The clipboard of the application and the desktop's opener, for a scheme the desktop names
// a program for.
class DesktopHandOff : public MessageHandOff {
public:
    void copy(const QString &plainText, const std::optional<QString> &html) override;
    bool open(const QUrl &url) override;
};

// How handing a message over ended.
enum class HandOffResult {
    // The text is on the clipboard and a program opened the link.
    Opened,
    // The text is on the clipboard; no link could be formed or no program opened it.
    CopiedOnly,
};

// The texts a guest receives for a slot proposal, in the interface language and the system's
// time zone, and their hand-over: the text goes on the clipboard and the desktop opens an
// "sms:" or "mailto" link, so the user pastes and sends it. Nothing is sent from here.
namespace ProposalMessage {

// "Tue, 3 June, 14:00–14:30".
QString slotLabel(Date start, qint64 minutes);
// "Tuesday, 3 June · 14:00–14:30".
QString longSlotLabel(Date start, qint64 minutes);
// Control characters and line or paragraph separators become spaces, then double spaces are
// collapsed in one pass; not trimmed.
QString singleLine(const QString &text);
// HTML escaping of &, <, > and the double quote (apostrophes stay).
QString escapeHtml(const QString &text);
// A "mailto" link to the organiser that confirms the slot; none when the organiser's address
// is not a valid one.
std::optional<QString> confirmationLink(Date slot, const SlotProposal &proposal, const QString &organizer);

QString messagesText(const SlotProposal &proposal);
QString emailPlainText(const SlotProposal &proposal, const QString &organizer);
QString emailHTML(const SlotProposal &proposal, const QString &organizer);

// The link that opens a message to the number: "sms:" and the digits and "+" of `recipient`.
QUrl smsUrl(const QString &recipient);
// The link that opens a new mail to the guest with the subject; none for an invalid address.
std::optional<QUrl> mailUrl(const SlotProposal &proposal);

HandOffResult sendViaMessages(const SlotProposal &proposal, const QString &recipient, MessageHandOff &handOff);
HandOffResult sendViaMail(const SlotProposal &proposal, const QString &organizer, MessageHandOff &handOff);

} // namespace ProposalMessage

} // namespace talvor
