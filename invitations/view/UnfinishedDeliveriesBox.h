#pragma once

#include "invitations/InviteOutboxRecord.h"
#include "invitations/view/InviteBox.h"

#include <QList>
#include <QSet>

class QVBoxLayout;

namespace talvor {

// The box of invitation deliveries the outbox has not confirmed: a note that nothing is
// repeated at launch and one row per record (its subject, state, channel and number of
// guests) with "Check and continue", which reads "Checking…" and is disabled while that
// record's check runs. Rows are named "invitations.delivery.<id>".
class UnfinishedDeliveriesBox : public InviteBox {
    Q_OBJECT

public:
    explicit UnfinishedDeliveriesBox(QWidget *parent = nullptr);

    // The records to list, in their order; the box hides itself while there is none.
    void setRecords(const QList<InviteOutboxRecord> &records);
    void setInFlight(const QSet<QString> &ids);

    // "%@ · %@ · %d guests" of a record.
    static QString details(const InviteOutboxRecord &record);

Q_SIGNALS:
    // The user asked to check and continue this record, as it was shown.
    void checkRequested(const talvor::InviteOutboxRecord &record);

private:
    void rebuild();

    QList<InviteOutboxRecord> m_records;
    QSet<QString> m_inFlight;
    QVBoxLayout *m_rows;
};

} // namespace talvor
