/*
 * Builds a row of three filter buttons and two tool buttons and keeps them in step with the
 * sidebar model. Clicks change nothing here directly: they call the model, whose chipsChanged and
 * autoPlaceChanged signals lead back to refresh(). That reads the model anew, updates the buttons
 * and ends by choosing the full or compact variant. A resize makes the same choice again, since it
 * depends on the row's width as well as on what the buttons hold. The model is held by reference
 * and has to outlive the row's use of it.
 */
#include "reminders/sidebar/view/SidebarChipRow.h"

#include "core/LocalizedText.h"
#include "reminders/sidebar/model/RemindersSidebarModel.h"
#include "toolkit/CapsuleButton.h"

#include <QHBoxLayout>
#include <QPointer>

namespace talvor {
namespace {

constexpr int spacing = 6;
constexpr int horizontalPadding = 12;

} // namespace

SidebarChipRow::SidebarChipRow(RemindersSidebarModel &model, QWidget *parent)
    : QWidget(parent), m_model(model),
      m_all(new CapsuleButton({QStringLiteral("tray.full")}, this)),
      m_today(new CapsuleButton({QStringLiteral("calendar")}, this)),
      m_overdue(new CapsuleButton({QStringLiteral("exclamationmark.circle")}, this)),
      m_autoPlace(new CapsuleButton({QStringLiteral("wand.and.stars"), 11, 11, true}, this)),
      m_collapse(new CapsuleButton({QStringLiteral("chevron.up"), 11, 11, true}, this))
{
    setObjectName(QStringLiteral("sidebar.chips"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, 0, horizontalPadding, 8);
    row->setSpacing(spacing);
    // The three lists are read by one index, so their order must agree: i = 1 gives the Today
    // chip, its title and the object name "sidebar.chip.today".
    const QList<std::pair<CapsuleButton *, ReminderFilter>> chips{
        {m_all, ReminderFilter::All}, {m_today, ReminderFilter::Today}, {m_overdue, ReminderFilter::Overdue}};
    const QStringList titles{localized(u"Все", u"All"), localized(u"Сегодня", u"Today"),
                             localized(u"Просрочено", u"Overdue")};
    const QStringList names{QStringLiteral("all"), QStringLiteral("today"), QStringLiteral("overdue")};
    for (qsizetype i = 0; i < chips.size(); ++i) {
        CapsuleButton *chip = chips.at(i).first;
        chip->setTitle(titles.at(i));
        chip->setToolTip(titles.at(i));
        chip->setObjectName(QStringLiteral("sidebar.chip.") + names.at(i));
        // Copied into the lambda by value, because the list it comes from ends with the
        // constructor.
        const ReminderFilter filter = chips.at(i).second;
        connect(chip, &QAbstractButton::clicked, this, [this, filter] { m_model.setFilter(filter); });
        row->addWidget(chip);
    }
    m_autoPlace->setObjectName(QStringLiteral("sidebar.autoPlace"));
    m_autoPlace->setToolTip(localized(u"Разложить задачи с длительностью по свободным окнам",
                                      u"Auto-place tasks that have a duration into free slots"));
    m_autoPlace->setAccessibleName(m_autoPlace->toolTip());
    connect(m_autoPlace, &QAbstractButton::clicked, this, [this] {
        // Dropping the task does not stop the coroutine; it runs on without anyone waiting for its
        // result.
        QCoro::Task<> detached = m_model.requestProposals();
        Q_UNUSED(detached);
    });
    row->addWidget(m_autoPlace);
    m_collapse->setObjectName(QStringLiteral("sidebar.collapseAll"));
    connect(m_collapse, &QAbstractButton::clicked, this, [this] { m_model.toggleAllLists(); });
    row->addWidget(m_collapse);
    row->addStretch(1);

    connect(&m_model, &RemindersSidebarModel::chipsChanged, this, &SidebarChipRow::refresh);
    connect(&m_model, &RemindersSidebarModel::autoPlaceChanged, this, &SidebarChipRow::refresh);
    // Sets the first state before a signal arrives. The variant chosen now rests on the width
    // before layout, and resizeEvent() corrects it.
    refresh();
}

CapsuleButton *SidebarChipRow::chip(ReminderFilter filter) const
{
    switch (filter) {
    case ReminderFilter::All:
        return m_all;
    case ReminderFilter::Today:
        return m_today;
    case ReminderFilter::Overdue:
        return m_overdue;
    }
    return m_all;
}

void SidebarChipRow::refresh()
{
    const ReminderFilter filter = m_model.filter();
    m_all->setSelected(filter == ReminderFilter::All);
    m_today->setSelected(filter == ReminderFilter::Today);
    m_overdue->setSelected(filter == ReminderFilter::Overdue);
    // Only Today and Overdue get a count; the All chip is never given one here.
    m_today->setCount(m_model.count(ReminderFilter::Today));
    m_overdue->setCount(m_model.count(ReminderFilter::Overdue));

    m_autoPlace->setEnabled(m_model.canAutoPlace());
    m_autoPlace->setSymbol(m_model.isProposing() ? QStringLiteral("hourglass") : QStringLiteral("wand.and.stars"));

    const bool collapsed = m_model.listsCollapsed();
    m_collapse->setSymbol(collapsed ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up"));
    m_collapse->setSelected(collapsed);
    m_collapse->setToolTip(collapsed ? localized(u"Развернуть все списки", u"Expand all lists")
                                     : localized(u"Свернуть все списки", u"Collapse all lists"));
    m_collapse->setAccessibleName(m_collapse->toolTip());
    // Comes last because new counts or symbols can change the width that the full variant needs.
    chooseVariant();
}

int SidebarChipRow::fullWidth() const
{
    // Five buttons have four gaps, so margins and gaps take 2 * 12 + 4 * 6 = 48 before the buttons
    // are added.
    int width = 2 * horizontalPadding + 4 * spacing;
    for (const CapsuleButton *chip : {m_all, m_today, m_overdue})
        width += chip->widthFor(true);
    // The full All chip has no symbol.
    if (!m_all->symbol().isEmpty())
        width -= 10 + 4;
    return width + m_autoPlace->sizeHint().width() + m_collapse->sizeHint().width();
}

void SidebarChipRow::chooseVariant()
{
    // A row exactly as wide as needed stays full. fullWidth() makes up for the All chip's current
    // symbol, so the threshold does not move with the variant now shown.
    m_compact = width() < fullWidth();
    // The All chip shows its symbol only in the compact variant, its title only in the full.
    m_all->setSymbol(m_compact ? QStringLiteral("tray.full") : QString());
    for (CapsuleButton *chip : {m_all, m_today, m_overdue})
        chip->setShowsTitle(!m_compact);
}

QSize SidebarChipRow::minimumSizeHint() const
{
    // The zero width lets the column become narrower than the full row, without which the compact
    // variant would have no chance to appear. The 8 matches the bottom margin of the layout.
    return {0, m_all->sizeHint().height() + 8};
}

void SidebarChipRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    chooseVariant();
}

} // namespace talvor
