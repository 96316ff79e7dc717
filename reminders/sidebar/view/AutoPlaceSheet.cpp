/*
 * Builds a fixed-width sheet from a list of proposals: a header with their number, a scrolling
 * list with one line per proposal, and two buttons. The content is laid out once, in the
 * constructor, and does not follow later changes of the proposals. A choice leaves the sheet as a
 * signal, from a button or from the Return key; the sheet does not close itself.
 */
#include "reminders/sidebar/view/AutoPlaceSheet.h"

#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "toolkit/DataLabel.h"
#include "toolkit/Divider.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvor {

AutoPlaceSheet::AutoPlaceSheet(const QList<ScheduleProposal> &proposals,
                               const CivilCalendar &calendar, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sidebar.autoPlaceSheet"));
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->addWidget(new ShellLabel(localized(u"Разложить задачи", u"Schedule tasks"), 15, QFont::DemiBold, 1.0, this));
    header->addStretch(1);
    auto *count = new ShellLabel(QString::number(proposals.size()), 15, QFont::DemiBold, ShellLabel::secondary, this);
    count->setObjectName(QStringLiteral("sidebar.autoPlaceSheet.count"));
    header->addWidget(count);
    column->addLayout(header);
    column->addWidget(new Divider(Qt::Horizontal, 0.12, this));

    const DateFormatter starts = DateFormatter::fromSkeleton(
        QStringLiteral("EEEdMMMjmm"), localizedLocale(), calendar);
    // Created without a parent: the scroll area takes ownership in setWidget below.
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(8);
    for (const ScheduleProposal &proposal : proposals) {
        auto *line = new QHBoxLayout;
        line->setSpacing(10);
        auto *dot = new SymbolView(QStringLiteral("circle.fill"), 6, list);
        dot->setTone(SymbolView::Tone::Accent);
        line->addWidget(dot, 0, Qt::AlignTop);
        auto *title = new DataLabel(proposal.title, 13, QFont::Normal, 1.0, list);
        title->setWordWrap(true);
        // Room for two lines and 2 spare pixels: a line spacing of 16 gives 34. What wraps beyond
        // that is cut off.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
        line->addWidget(title, 1, Qt::AlignTop);
        line->addSpacing(8);
        m_starts.append(starts.format(proposal.start));
        auto *start = new ShellLabel(m_starts.back(), 12, QFont::Normal, ShellLabel::secondary, list);
        line->addWidget(start, 0, Qt::AlignTop);
        rows->addLayout(line);
    }
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns the widget's background filling on, so this has to come after
    // it to keep the list transparent.
    list->setAutoFillBackground(false);
    scroll->setMaximumHeight(320);
    // Needs the finished rows, as it reads their size hint. A list 150 high gets a minimum of 150
    // and is seen whole; one 900 high gets 320 and scrolls.
    scroll->setMinimumHeight(std::min(320, list->sizeHint().height()));
    column->addWidget(scroll);
    column->addWidget(new Divider(Qt::Horizontal, 0.12, this));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 16, 16, 16);
    buttons->addStretch(1);
    m_cancel = new QPushButton(localized(u"Отмена", u"Cancel"), this);
    m_schedule = new QPushButton(localized(u"Разложить", u"Schedule"), this);
    m_schedule->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_schedule);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &AutoPlaceSheet::cancelled);
    connect(m_schedule, &QPushButton::clicked, this, &AutoPlaceSheet::confirmed);
}

void AutoPlaceSheet::keyPressEvent(QKeyEvent *event)
{
    // Covers Return on the main keys and Enter on the keypad. The early return leaves the event
    // accepted, so it does not go on to the parent; other keys, Escape among them, take the base
    // class's way.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT confirmed();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace talvor
