/*
 * Lists unfinished deliveries and lets the user start a check of one of them. The records and the
 * set of running ids arrive separately through setRecords and setInFlight; each stores its value
 * and calls rebuild, which makes all rows anew from both. A click leaves the box as
 * checkRequested, and the box itself changes nothing until a setter is called again.
 */
#include "invitations/view/UnfinishedDeliveriesBox.h"

#include "core/LocalizedText.h"
#include "toolkit/DataLabel.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace talvor {

// The heading and the note are built once, and only the contents of m_rows change later. m_rows
// has no parent until addLayout puts it into the column.
UnfinishedDeliveriesBox::UnfinishedDeliveriesBox(QWidget *parent) : InviteBox(parent), m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("invitations.deliveries"));
    setFill(ShellColors::orange, 0.08);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SymbolView(QStringLiteral("exclamationmark.arrow.triangle.2.circlepath"), 14, this));
    header->addWidget(new ShellLabel(localized(u"Незавершённые отправки", u"Unfinished deliveries"), 12,
                                     QFont::DemiBold, 1.0, this));
    header->addStretch();
    column()->addLayout(header);
    auto *note = new ShellLabel(
        localized(u"Talvor ничего не повторяет при запуске. Выберите конкретную запись, чтобы проверить сервер и "
                  u"продолжить только эту сохранённую операцию.",
                  u"Talvor doesn't repeat anything at launch. Choose a specific record to check the server and continue "
                  u"only that saved operation."),
        11, QFont::Normal, ShellLabel::secondary, this);
    note->setWordWrap(true);
    column()->addWidget(note);
    m_rows->setSpacing(8);
    m_rows->setContentsMargins(0, 0, 0, 0);
    column()->addLayout(m_rows);
    // Matches the empty record list the box starts with; rebuild shows it once there are records.
    setVisible(false);
}

// Joins state, provider and guest count into one line, so a record with three attendee addresses
// ends in "3 guests". The count is that of the payload's address list.
QString UnfinishedDeliveriesBox::details(const InviteOutboxRecord &record)
{
    return localizedFormat(u"%@ · %@ · %d участн.", u"%@ · %@ · %d guests",
                           {stateLabel(record.state), displayName(record.payload.provider),
                            qint64(record.payload.attendeeEmails.size())});
}

void UnfinishedDeliveriesBox::setRecords(const QList<InviteOutboxRecord> &records)
{
    // An equal list keeps the existing rows, so a repeated update doesn't destroy a button the
    // user is focused on or pressing.
    if (records == m_records)
        return;
    m_records = records;
    rebuild();
}

void UnfinishedDeliveriesBox::setInFlight(const QSet<QString> &ids)
{
    if (ids == m_inFlight)
        return;
    m_inFlight = ids;
    rebuild();
}

void UnfinishedDeliveriesBox::rebuild()
{
    // Deleting a layout item doesn't delete its widget, so both are deleted. The row widget takes
    // its labels, button and inner layouts with it.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const InviteOutboxRecord &record : std::as_const(m_records)) {
        // The row gets no fill of its own, so it is drawn in the primary colour on top of the
        // orange box.
        auto *row = new InviteBox(this, 7, 8);
        row->setObjectName(QStringLiteral("invitations.delivery.") + record.id);
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        const QString subject =
            record.payload.subject.isEmpty() ? localized(u"Без названия", u"Untitled") : record.payload.subject;
        auto *title = new DataLabel(subject, 12, QFont::Medium, 1.0, row);
        title->setObjectName(QStringLiteral("title"));
        title->setElideMode(Qt::ElideRight);
        auto *detail = new ShellLabel(details(record), 10, QFont::Normal, ShellLabel::secondary, row);
        detail->setObjectName(QStringLiteral("details"));
        texts->addWidget(title);
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        // Matched by id, so an id in the set without a listed record has no effect.
        const bool running = m_inFlight.contains(record.id);
        auto *check = new QPushButton(running ? localized(u"Проверяю…", u"Checking…")
                                              : localized(u"Проверить и продолжить", u"Check and continue"),
                                      row);
        check->setObjectName(QStringLiteral("check"));
        check->setEnabled(!running);
        // The lambda holds its own copy of the record, as the loop variable is gone by the time of
        // the click.
        connect(check, &QPushButton::clicked, this, [this, record] { Q_EMIT checkRequested(record); });
        line->addWidget(check);
        row->column()->addLayout(line);
        m_rows->addWidget(row);
    }
    setVisible(!m_records.isEmpty());
}

} // namespace talvor
