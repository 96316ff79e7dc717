/*
 * Builds the section as one disposable container of rows, thrown away and made again whenever the
 * model emits changed. The buttons on the rows alter nothing on screen themselves: a click calls
 * the model, and the rows move on only with its next signal, when rebuild reads the notes, the
 * notes error and the items afresh. Each handler that needs a record carries its own copy, so a
 * row does not depend on the model's lists once it is built.
 */
#include "settings/view/RecentlyDeletedSection.h"

#include "core/LocalizedText.h"
#include "settings/view/SettingsForm.h"
#include "toolkit/DataLabel.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

QPushButton *flatButton(const QString &text, const QString &name, int pixelSize, QFont::Weight weight, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    button->setFont(font);
    return button;
}

// The symbol has size 12 in a fixed width of 16, so the titles line up whichever symbol a row has.
SymbolView *rowSymbol(const QString &name, QWidget *parent)
{
    auto *symbol = new SymbolView(name, 12, parent);
    symbol->setTone(SymbolView::Tone::Secondary);
    symbol->setFixedWidth(16);
    return symbol;
}

} // namespace

// The layout for the rows belongs to the outer column and lives as long as the section; only the
// container inside it is replaced. The first rebuild is called by hand, since the section would
// otherwise stay blank until the model reported a change.
RecentlyDeletedSection::RecentlyDeletedSection(RecentlyDeletedServices services, std::function<void()> openRemindersApp,
                                               std::function<bool(QWidget *)> confirmClear, QWidget *parent)
    : QWidget(parent),
      m_model(std::move(services)),
      m_openRemindersApp(std::move(openRemindersApp)),
      m_confirmClear(std::move(confirmClear)),
      m_rowsLayout(new QVBoxLayout())
{
    setObjectName(u"settings.deleted"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rowsLayout);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    connect(&m_model, &RecentlyDeletedModel::changed, this, &RecentlyDeletedSection::rebuild);
    rebuild();
}

// Runs on each show event, not just the first, so coming back to the section asks the model again.
// Rows that differ as a result arrive through changed.
void RecentlyDeletedSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.shown();
}

void RecentlyDeletedSection::rebuild()
{
    // A click on a button in these rows can lead here through the model, so the old container is
    // left to deleteLater instead of being destroyed while its button is still emitting. It is
    // hidden first because the deletion waits for the event loop: until then both containers
    // exist, with children under the same object names.
    if (m_rows) {
        m_rows->hide();
        m_rows->deleteLater();
    }
    m_rows = new QWidget(this);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    const QList<DeletedItem> items = m_model.items();

    auto *heading = new QHBoxLayout();
    heading->addWidget(new ShellLabel(localized(u"НЕДАВНО УДАЛЁННЫЕ", u"RECENTLY DELETED"), 11, QFont::DemiBold,
                                      ShellLabel::secondary, m_rows));
    heading->addStretch(1);
    // Clear depends on the reminder and event copies alone. With two trashed notes and no items,
    // the heading has no Clear, two note rows follow, and the empty text still stands below them.
    if (!items.isEmpty()) {
        QPushButton *clearing = flatButton(localized(u"Очистить", u"Clear"), u"settings.deleted.clear"_s, 11, QFont::Normal, m_rows);
        connect(clearing, &QPushButton::clicked, this, &RecentlyDeletedSection::clear);
        heading->addWidget(clearing);
    }
    rows->addLayout(heading);
    rows->addWidget(settingsNote(localized(u"Удалённые записи хранятся 30 дней. Заметки и транскрипции можно восстановить ниже.",
                                           u"Deleted items are kept for 30 days. Restore notes and transcripts below."),
                                 m_rows, 12));
    QPushButton *reminders = flatButton(localized(u"Открыть приложение календаря", u"Open your calendar app"),
                                        u"settings.deleted.openReminders"_s, 13, QFont::Normal, m_rows);
    connect(reminders, &QPushButton::clicked, this, [this] {
        // Calling an empty function would throw std::bad_function_call. The button is shown either
        // way and then does nothing.
        if (m_openRemindersApp)
            m_openRemindersApp();
    });
    rows->addWidget(reminders, 0, Qt::AlignLeft);

    for (const NoteTrashRecord &record : m_model.notes())
        rows->addWidget(noteRow(record, m_rows));
    // The error goes below whatever notes the model still lists and does not replace them.
    // settingsNote starts a label at the secondary opacity, so it is raised to 1.0 for the red to
    // show at full strength.
    if (const std::optional<QString> &error = m_model.notesError()) {
        ShellLabel *failure = settingsNote(*error, m_rows);
        failure->setObjectName(u"settings.deleted.notesError"_s);
        failure->setBaseColor(ShellColors::red);
        failure->setOpacity(1.0);
        rows->addWidget(failure);
    }
    if (items.isEmpty()) {
        ShellLabel *empty = settingsNote(localized(u"Здесь появятся удалённые напоминания и события — их можно вернуть.",
                                                   u"Deleted reminders and events appear here — you can restore them."),
                                         m_rows, 12);
        empty->setObjectName(u"settings.deleted.empty"_s);
        rows->addWidget(empty);
    }
    for (const DeletedItem &item : items)
        rows->addWidget(itemRow(item, m_rows));
    m_rowsLayout->addWidget(m_rows);
    m_rows->show();
}

// The record must have a document, since the name and the kind are read from it.
QWidget *RecentlyDeletedSection::noteRow(const NoteTrashRecord &record, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"settings.deleted.note."_s + record.id);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(10);
    const NotesSyncRecord &document = *record.document;
    layout->addWidget(rowSymbol(document.kind == NoteKind::Transcript ? u"waveform"_s : u"note.text"_s, row));
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto *title = new DataLabel(document.name, 13, QFont::Normal, 1.0, row);
    title->setElideMode(Qt::ElideRight);
    texts->addWidget(title);
    texts->addWidget(settingsNote(noteKindTitle(document.kind), row));
    layout->addLayout(texts, 1);
    // A note already marked restored keeps its row but gets a status text in place of the button,
    // so the same restore cannot be asked for twice from here.
    if (record.restored) {
        layout->addWidget(settingsNote(localized(u"Восстановление синхронизируется…", u"Restoration is syncing…"), row));
    } else {
        QPushButton *restore = flatButton(localized(u"Вернуть", u"Restore"), u"settings.deleted.restoreNote"_s, 12,
                                          QFont::DemiBold, row);
        // Captured by value: the reference passed in serves only while the rows are being built,
        // and the click comes later.
        connect(restore, &QPushButton::clicked, this, [this, record] { m_model.restoreNote(record); });
        layout->addWidget(restore);
    }
    return row;
}

QWidget *RecentlyDeletedSection::itemRow(const DeletedItem &item, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"settings.deleted.item."_s + item.id.toString(QUuid::WithoutBraces));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    layout->addWidget(rowSymbol(item.kind == DeletedItem::Kind::Event ? u"calendar"_s : u"circle"_s, row));
    auto *texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto *title = new DataLabel(item.title.isEmpty() ? localized(u"Без названия", u"Untitled") : item.title, 13,
                                 QFont::Normal, 1.0, row);
    title->setElideMode(Qt::ElideRight);
    texts->addWidget(title);
    ShellLabel *details = settingsNote(RecentlyDeletedModel::subtitle(item), row);
    details->setObjectName(u"subtitle"_s);
    texts->addWidget(details);
    // An unset value counts as false.
    if (item.restoredAsStandaloneOccurrence.value_or(false))
        texts->addWidget(settingsNote(localized(u"Восстановится отдельным событием без повтора",
                                                u"Restores as a separate event without recurrence"),
                                      row));
    layout->addLayout(texts, 1);
    layout->addSpacing(4);
    // A restore started here and still running: its copy is marked by now, but settling or
    // restoring it again would race the restore that is going to settle it itself.
    const bool running = m_model.isRestoring(item.id);
    // needsCheck picks which buttons there are, and running only greys them out. An item that
    // needs a check while its restore is running shows both answers disabled; one that needs none
    // shows Restore, disabled until a rebuild finds the restore finished.
    if (m_model.needsCheck(item.id)) {
        auto *check = new QVBoxLayout();
        check->setSpacing(3);
        auto *required = new ShellLabel(localized(u"Нужна проверка", u"Check required"), 10, QFont::DemiBold, 1.0, row);
        required->setBaseColor(ShellColors::orange);
        check->addWidget(required, 0, Qt::AlignRight);
        auto *buttons = new QHBoxLayout();
        buttons->setSpacing(8);
        QPushButton *already = flatButton(localized(u"Уже вернулось", u"Already restored"), u"settings.deleted.alreadyRestored"_s,
                                          10, QFont::Normal, row);
        QPushButton *notRestored = flatButton(localized(u"Не вернулось", u"Not restored"), u"settings.deleted.notRestored"_s,
                                              10, QFont::Normal, row);
        already->setEnabled(!running);
        notRestored->setEnabled(!running);
        connect(already, &QPushButton::clicked, this, [this, item] { m_model.markRestored(item); });
        connect(notRestored, &QPushButton::clicked, this, [this, item] { m_model.allowRetry(item); });
        buttons->addWidget(already);
        buttons->addWidget(notRestored);
        check->addLayout(buttons);
        layout->addLayout(check);
    } else {
        QPushButton *restore = flatButton(localized(u"Вернуть", u"Restore"), u"settings.deleted.restore"_s, 12, QFont::DemiBold, row);
        restore->setEnabled(!running);
        connect(restore, &QPushButton::clicked, this, [this, item] { m_model.restore(item); });
        layout->addWidget(restore);
    }
    return row;
}

// A confirmation function given to the constructor replaces the message box altogether and
// receives this section as its argument. Only a true answer reaches the model.
void RecentlyDeletedSection::clear()
{
    const bool confirmed =
        m_confirmClear ? m_confirmClear(this)
                       : confirmDestructive(this,
                                            localized(u"Удалить копии напоминаний и событий без возможности восстановления?",
                                                      u"Permanently delete reminder and event recovery copies?"),
                                            QString(), localized(u"Удалить навсегда", u"Delete Permanently"));
    if (confirmed)
        m_model.clear();
}

} // namespace talvor
