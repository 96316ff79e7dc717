#pragma once

#include "contacts/ContactEntry.h"
#include "core/Clock.h"
#include "core/Date.h"
#include "invitations/InviteAccount.h"
#include "invitations/InviteOutcome.h"
#include "core/EarliestDay.h"
#include "slots/model/ProposalMessage.h"
#include "slots/model/SlotProposal.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace talvor {

class ContactsService;
class ProposalStore;
class SlotPickerModel;

// What the slot proposal panel works with; all of it outlives the panel.
struct SlotPanelServices {
    ProposalStore &proposals;
    SlotPickerModel &picker;
    InviteAccount &account;
    MessageHandOff &handOff;
    const Clock &clock;
    // Up to `count` free starts from `from` within `days` days for a meeting of `seconds`.
    std::function<QCoro::Task<QList<Date>>(Date from, int count, int days, double seconds)> freeSlots;
    // Books the chosen start of a proposal and sends its invitation.
    std::function<QCoro::Task<InviteOutcome>(SlotProposal proposal, Date start)> book;
    // Whether anything in the calendar is busy between the two instants.
    std::function<QCoro::Task<bool>(Date start, Date end)> isBusy;
    // The contacts the guest field suggests; none: no suggestions.
    ContactsService *contacts = nullptr;
    const CivilCalendar &calendar;
};

// The compose tab of the slot proposal panel: the guest, the meeting's title, location and
// length, the search for free slots or the slots drawn on the calendar, the ticked slots, and
// the two ways of handing the proposal to the guest once it is stored. Everything starts from
// its defaults with each new model. `changed` follows every change. Main thread only.
class ComposeModel : public QObject {
    Q_OBJECT

public:
    static inline const QList<qint64> minuteOptions = slotLengthChoices();
    static inline const QList<int> slotCountOptions{2, 3, 4, 5};
    static constexpr int searchDays = 21;
    static constexpr qsizetype suggestionLimit = 6;

    // `close` closes the panel.
    ComposeModel(SlotPanelServices services, std::function<void()> close, QObject *parent = nullptr);

    const QString &guestEmail() const { return m_guestEmail; }
    // Shows the suggestions again.
    void setGuestEmail(const QString &text);
    const QString &guestName() const { return m_guestName; }
    void setGuestName(const QString &text);
    const QString &guestPhone() const { return m_guestPhone; }
    const QString &title() const { return m_title; }
    void setTitle(const QString &text);
    const QString &location() const { return m_location; }
    void setLocation(const QString &text);
    qint64 minutes() const { return m_minutes; }
    // A new length drops the slots found for the old one and the search's result.
    void setMinutes(qint64 minutes);
    EarliestDay earliest() const { return m_earliest; }
    void setEarliest(EarliestDay earliest);
    int slotCount() const { return m_slotCount; }
    void setSlotCount(int count);
    const QString &providerRaw() const { return m_providerRaw; }
    void setProviderRaw(const QString &raw);

    const QList<Date> &foundSlots() const { return m_foundSlots; }
    const QList<Date> &selectedSlots() const { return m_selectedSlots; }
    void setSlotSelected(Date slot, bool selected);
    bool searching() const { return m_searching; }
    bool searched() const { return m_searched; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }

    // The provider of `providerRaw` (any other text is CalDAV), its reply address and whether
    // its account is signed in.
    InviteProvider provider() const;
    QString replyAddress() const;
    // Both accounts are signed in: the user chooses which one books.
    bool offersProviderChoice() const;
    bool canSendMail() const;
    bool canSendMessage() const;
    // The contacts matching the guest field, until one is chosen.
    QList<ContactEntry> suggestions() const;

    // Each time the tab comes on screen: takes the details back from a drawing, or moves the
    // provider to a signed-in account; then loads the contacts.
    void handleAppear();
    void chooseSuggestion(const ContactEntry &contact);
    void findSlots();
    // Parks the details in the slot picker, starts drawing on the calendar and closes the panel.
    void drawOnCalendar();
    void closePanel();
    // The proposal the form makes now: trimmed texts, the ticked slots in time order.
    SlotProposal makeProposal() const;
    void sendByMessage();
    void sendByMail();

Q_SIGNALS:
    void changed();

private:
    void restoreFromPicker();
    QCoro::Task<> search(Date from, int count, qint64 minutes);
    void setStatus(const QString &text);
    bool signedIn(InviteProvider provider) const;

    SlotPanelServices m_services;
    std::function<void()> m_close;
    QString m_guestEmail;
    QString m_guestName;
    QString m_guestPhone;
    QString m_title;
    QString m_location;
    qint64 m_minutes = 30;
    EarliestDay m_earliest = EarliestDay::Today;
    int m_slotCount = 3;
    QString m_providerRaw = QStringLiteral("icloud");
    QList<Date> m_foundSlots;
    QList<Date> m_selectedSlots;
    bool m_searching = false;
    bool m_searched = false;
    std::optional<QString> m_statusMessage;
    bool m_suggestionsHidden = false;
    // Each search's number; a result of an older one is dropped.
    int m_search = 0;
};

} // namespace talvor
