#pragma once

#include "slots/model/ComposeModel.h"

#include <QObject>
#include <QString>

#include <optional>

namespace talvor {

// The pending tab of the slot proposal panel: the stored proposals with their sent marks, the
// booking of the slot the guest chose and the removal of a proposal. Before booking it checks
// the slot again: a start in the past is refused, and a slot no longer free over its whole
// length is booked only once the user confirms. One booking at a time; every outcome is one
// line, `message`. A booking outlives the model and still updates the store. Main thread only.
class PendingModel : public QObject {
    Q_OBJECT

public:
    explicit PendingModel(SlotPanelServices services, QObject *parent = nullptr);

    ProposalStore &store() const { return m_services.proposals; }

    // "<id>|<position>": the slot's key.
    static QString slotKey(const QString &proposalID, qsizetype position);

    // The key of the booking that runs, or that waits for the user's confirmation.
    const std::optional<QString> &bookingKey() const { return m_bookingKey; }
    const std::optional<QString> &message() const { return m_message; }
    // The slot is busy now: the question the user answers with confirm or cancel.
    bool awaitsConfirmation() const { return m_confirmation.has_value(); }

    bool isSent(const QString &proposalID) const;
    bool canBook(const SlotProposal &proposal) const;

    // Checks and books the slot at `position` of the proposal.
    void bookSlot(const SlotProposal &proposal, qsizetype position);
    // Books the busy slot the question was about, or drops it.
    void confirmBooking();
    void cancelBooking();
    void removeProposal(const QString &id);

Q_SIGNALS:
    void changed();

private:
    struct Pending {
        SlotProposal proposal;
        Date start;
    };

    QCoro::Task<> check(SlotProposal proposal, Date start);
    QCoro::Task<> book(SlotProposal proposal, Date start);
    void finish(const QString &text);

    SlotPanelServices m_services;
    std::optional<QString> m_bookingKey;
    std::optional<QString> m_message;
    std::optional<Pending> m_confirmation;
};

} // namespace talvor
