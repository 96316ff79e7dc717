/*
 * Shows a warning box with one row per affected reminder and hides itself when there are none. All
 * data comes through the callbacks in DuplicateMetadataServices, and refresh reads them afresh and
 * rebuilds the rows. A click only passes the reminder's id to the repair callback; the row changes
 * when the owner calls refresh again, which then finds the id among the running repairs or no
 * longer in the list.
 */
#include "settings/view/DuplicateMetadataBox.h"

#include "core/LocalizedText.h"
#include "settings/view/SettingsForm.h"
#include "toolkit/DataLabel.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"
#include "toolkit/TintedPanel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

DuplicateMetadataBox::DuplicateMetadataBox(DuplicateMetadataServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_rowsLayout(new QVBoxLayout())
{
    setObjectName(u"settings.duplicates"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    auto *heading = new QHBoxLayout();
    heading->setSpacing(6);
    heading->addWidget(new SymbolView(u"exclamationmark.triangle"_s, 12, this));
    heading->addWidget(new ShellLabel(localized(u"Задвоенные метаданные напоминаний", u"Duplicate reminder metadata"), 12,
                                      QFont::DemiBold, 1.0, this));
    heading->addStretch(1);
    column->addLayout(heading);
    column->addWidget(settingsNote(
        localized(u"У этих напоминаний в локальной базе больше одной записи о длительности, поэтому Talvor не меняет их "
                  u"время: непонятно, какую из записей править. Починка оставит самую свежую.",
                  u"These reminders have more than one duration record in the local database, so Talvor won't change "
                  u"their time: it's unclear which record to edit. Repair keeps the newest one."),
        this));
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rowsLayout);
    // The first pass also settles visibility, so a box with nothing to list starts hidden.
    refresh();
}

void DuplicateMetadataBox::refresh()
{
    // Each callback may be left empty. Without this one the list counts as empty and the box stays
    // hidden.
    const QStringList ids = m_services.duplicates ? m_services.duplicates() : QStringList();
    setVisible(!ids.isEmpty());
    if (m_rows) {
        // Hidden at once so that the layout ignores the old rows, and deleted later because
        // refresh may be reached from the click of a button inside them.
        m_rows->hide();
        m_rows->deleteLater();
        // Must be cleared before the early return below, or the next refresh would use a widget
        // that has been deleted.
        m_rows = nullptr;
    }
    if (ids.isEmpty())
        return;
    const QSet<QString> repairing = m_services.repairing ? m_services.repairing() : QSet<QString>();
    m_rows = new QWidget(this);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    for (const QString &id : ids) {
        auto *row = new TintedPanel(0.04, TintedPanel::Outline::None, m_rows, 7);
        row->setObjectName(u"settings.duplicates."_s + id);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(10);
        const std::optional<QString> title = m_services.title ? m_services.title(id) : std::nullopt;
        auto *label = new DataLabel(title.value_or(localized(u"Напоминание удалено", u"Reminder deleted")), 12,
                                     QFont::Medium, 1.0, row);
        label->setObjectName(u"title"_s);
        label->setElideMode(Qt::ElideRight);
        layout->addWidget(label, 1);
        // With the ids a and b and a repair running for b, a gets an active button, while b's is
        // disabled and reads "Repairing…", so the same repair cannot be started twice from here.
        const bool busy = repairing.contains(id);
        auto *button = new QPushButton(busy ? localized(u"Чиню…", u"Repairing…") : localized(u"Оставить самую свежую", u"Keep the newest"),
                                       row);
        button->setObjectName(u"repair"_s);
        button->setEnabled(!busy);
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (m_services.repair)
                m_services.repair(id);
        });
        layout->addWidget(button);
        rows->addWidget(row);
    }
    m_rowsLayout->addWidget(m_rows);
    // A child created under an already visible parent starts hidden, so the new rows are shown
    // explicitly.
    m_rows->show();
}

void DuplicateMetadataBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, ShellColors::withOpacity(ShellColors::orange, 0.08));
}

} // namespace talvor
