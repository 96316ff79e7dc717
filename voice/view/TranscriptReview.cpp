/*
 * Builds the view of a finished transcript and the footer under it, showing what the
 * MeetingTranscriber's transcript holds. Each refresh() reads the model again and updates the
 * widgets; clicks and typing go the other way, straight into the transcript or the task sends.
 * Nothing here listens for model changes, so the owner must call refresh() after one. Speaker
 * entries, suggestions and segment rows are compared with what was last built before they are made
 * again, while task rows are made anew each time.
 */
#include "voice/view/TranscriptReview.h"

#include "voice/meeting/MeetingTranscriber.h"
#include "voice/view/PanelPieces.h"
#include "voice/view/TranscriptTaskSends.h"
#include "core/LocalizedText.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"
#include "toolkit/TintedPanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

namespace P = PanelPieces;

TintedPanel *box(QWidget *parent, QVBoxLayout *&column, int spacing)
{
    auto *panel = new TintedPanel(0.05, TintedPanel::Outline::None, parent);
    column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(spacing);
    return panel;
}

ShellLabel *boxTitle(const QString &text, QWidget *parent)
{
    return P::text(text, 12, parent, ShellLabel::secondary, QFont::DemiBold);
}

// The rows may go while one of their buttons is being clicked: they are deleted once the
// click has returned.
void drop(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// Takes out the items after the first `keep`, always at index `keep` because later items move up:
// with 3 items and keep 1 it takes index 1 twice, and item 0 stays. takeAt() hands over the item
// but not its widget, so the widget is dropped and the item deleted separately.
void clear(QVBoxLayout *layout, int keep)
{
    while (layout->count() > keep) {
        QLayoutItem *item = layout->takeAt(keep);
        if (QWidget *widget = item->widget())
            drop(widget);
        else if (QLayout *inner = item->layout()) {
            // A nested line has no widget of its own, so its widgets are dropped one by one;
            // otherwise they would stay in the box after their layout was gone. A stretch gives a
            // null widget, which drop() accepts.
            while (QLayoutItem *child = inner->takeAt(0)) {
                drop(child->widget());
                delete child;
            }
        }
        delete item;
    }
}

// A contact offered for a speaker: its initials in a tinted circle, its name and what it is.
class SuggestionRow : public QAbstractButton {
public:
    SuggestionRow(const ContactEntry &contact, QWidget *parent)
        : QAbstractButton(parent), m_initials(contact.initials()), m_name(contact.name), m_subtitle(contact.subtitle())
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_name);
        setText(m_name);
    }

    QSize sizeHint() const override { return {200, 28}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        if (underMouse() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ShellColors::primary(pal, 0.06));
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const QRectF circle(6, (height() - 20) / 2.0, 20, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellColors::withOpacity(ShellColors::accent(pal), 0.18));
        painter.drawEllipse(circle);
        QFont font = this->font();
        font.setPixelSize(10);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(ShellColors::primary(pal));
        painter.drawText(circle, Qt::AlignCenter, m_initials);
        font.setPixelSize(12);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const int nameLeft = 34;
        const QString name = metrics.elidedText(m_name, Qt::ElideRight, width() - nameLeft - 6);
        painter.drawText(QRect(nameLeft, 0, width() - nameLeft, height()), Qt::AlignVCenter | Qt::AlignLeft, name);
        if (m_subtitle.isEmpty())
            return;
        // Measured from the elided name, so the subtitle follows what was really drawn. A 70 px
        // name puts it at 34 + 70 + 8 = 112, leaving 82 px of a 200 px row.
        const int subtitleLeft = nameLeft + metrics.horizontalAdvance(name) + 8;
        font.setPixelSize(10);
        painter.setFont(font);
        painter.setPen(ShellColors::secondaryText(pal));
        // A name that fills its 160 px puts the subtitle at 202, and 200 - 202 - 6 is negative;
        // the lower bound turns that into 0.
        const QString subtitle =
            QFontMetrics(font).elidedText(m_subtitle, Qt::ElideRight, std::max(0, width() - subtitleLeft - 6));
        painter.drawText(QRect(subtitleLeft, 0, width() - subtitleLeft, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         subtitle);
    }

private:
    QString m_initials;
    QString m_name;
    QString m_subtitle;
};

// Digests each segment's id and the name shown for it, in order. Renaming a speaker therefore
// changes the key although no segment changed, and refreshRows() rebuilds.
quint64 rowsKey(const MeetingTranscriber &transcriber)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const TranscriptionSegment &segment : transcriber.transcript().segments()) {
        hash.addData(segment.id.toRfc4122());
        hash.addData(transcriber.transcript().displayName(segment.speakerLabel).toUtf8());
        // The id is 16 bytes long, so only the name needs an end mark to keep it from running into
        // the next id. The length is given because a view made from the literal alone would stop
        // at the zero and be empty.
        hash.addData(QByteArrayView("\0", 1));
    }
    const QByteArray digest = hash.result();
    quint64 key = 0;
    memcpy(&key, digest.constData(), sizeof key);
    return key;
}

} // namespace

// Entries run from 0 to 6 in order, so an entry's index equals its count. showSpeakerCount() and
// the footer's handler use the index as the count and rely on this.
QComboBox *speakerCountMenu(QWidget *parent)
{
    auto *menu = new QComboBox(parent);
    for (int count = 0; count <= 6; ++count)
        menu->addItem(TranscriptionPanelRules::speakerCountTitle(count), count);
    menu->setAccessibleName(localized(u"Спикеров", u"Speakers"));
    return menu;
}

void showSpeakerCount(QComboBox *menu, std::optional<qint64> count)
{
    // A missing count and one outside 1 to 6 both select entry 0: 3 gives index 3, 7 gives index
    // 0. The range is checked before narrowing to int, so a huge value can't wrap into a valid
    // index.
    const int index = count && *count >= 1 && *count <= 6 ? int(*count) : 0;
    if (menu->currentIndex() != index)
        menu->setCurrentIndex(index);
}

// --- The review ------------------------------------------------------------------------------

TranscriptReview::TranscriptReview(MeetingTranscriber &transcriber, TranscriptTaskSends &sends,
                                   TranscriptionPanelRules::ContactSearch search, std::function<void()> loadContacts,
                                   QWidget *parent)
    : QWidget(parent), m_transcriber(transcriber), m_sends(sends), m_search(std::move(search)),
      m_loadContacts(std::move(loadContacts))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    QVBoxLayout *summaryColumn = nullptr;
    m_summaryBox = box(this, summaryColumn, 3);
    m_summaryBox->setObjectName(u"transcription.summary"_s);
    summaryColumn->addWidget(boxTitle(localized(u"Саммари", u"Summary"), m_summaryBox));
    m_summaryText = P::text(QString(), P::body, m_summaryBox);
    m_summaryText->setWordWrap(true);
    m_summaryText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summaryColumn->addWidget(m_summaryText);
    column->addWidget(m_summaryBox);

    // The title is item 0 of this column, and refreshSpeakers() clears from item 1 on; another
    // fixed item here would need that number raised.
    m_speakersBox = box(this, m_speakersColumn, 6);
    m_speakersBox->setObjectName(u"transcription.speakers"_s);
    m_speakersColumn->addWidget(boxTitle(localized(u"Кто есть кто", u"Who is who"), m_speakersBox));
    column->addWidget(m_speakersBox);

    // No title is added here: refreshTasks() empties this column completely and builds its header
    // along with the rows.
    m_tasksBox = box(this, m_tasksColumn, 4);
    m_tasksBox->setObjectName(u"transcription.tasks"_s);
    column->addWidget(m_tasksBox);

    m_rows = new QWidget(this);
    m_rows->setObjectName(u"transcription.rows"_s);
    m_rowsColumn = new QVBoxLayout(m_rows);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(8);
    column->addWidget(m_rows);
    // Uses the boxes, columns and label made above, so it must come last.
    refresh();
}

void TranscriptReview::refresh()
{
    refreshSummary();
    refreshSpeakers();
    refreshTasks();
    refreshRows();
}

void TranscriptReview::refreshSummary()
{
    const QString &summary = m_transcriber.transcript().summary();
    m_summaryBox->setVisible(!summary.isEmpty());
    if (m_summaryText->text() != summary)
        m_summaryText->setText(summary);
}

// Works in two steps: entries are rebuilt only when the list of labels differs, then each one is
// brought up to date with its name. A rename alone never replaces a field, so typing keeps its
// focus and cursor.
void TranscriptReview::refreshSpeakers()
{
    const QStringList labels = TranscriptionPanelRules::speakerLabels(m_transcriber.transcript().segments());
    // With fewer than two labels the box is hidden and no contacts are asked for, though the
    // entries below are still kept up to date.
    const bool shown = labels.size() >= 2;
    m_speakersBox->setVisible(shown);
    if (shown && !m_contactsAsked) {
        // Set before the call, so a refresh() that happens inside m_loadContacts does not ask a
        // second time.
        m_contactsAsked = true;
        if (m_loadContacts)
            m_loadContacts();
    }
    if (labels != m_shownLabels) {
        m_shownLabels = labels;
        clear(m_speakersColumn, 1);
        // These maps describe the entries just dropped. m_suggestedFor must go too: a label that
        // stays in the list would otherwise count as filled, and its new suggestion box would
        // remain empty.
        m_nameFields.clear();
        m_suggestionBoxes.clear();
        m_suggestedFor.clear();
        for (const QString &label : labels) {
            auto *entry = new QWidget(m_speakersBox);
            auto *entryColumn = new QVBoxLayout(entry);
            entryColumn->setContentsMargins(0, 0, 0, 0);
            entryColumn->setSpacing(2);
            auto *line = new QHBoxLayout;
            line->setSpacing(8);
            ShellLabel *raw = P::text(label, 12, entry, 1.0, QFont::DemiBold);
            raw->setBaseColor(ShellColors::accent(palette()));
            raw->setFixedWidth(80);
            raw->setElideMode(Qt::ElideRight);
            line->addWidget(raw);
            auto *field = new QLineEdit(entry);
            field->setObjectName(u"transcription.speaker."_s + label);
            QFont font = field->font();
            font.setPixelSize(12);
            field->setFont(font);
            field->setPlaceholderText(localized(u"Имя или контакт", u"Name or contact"));
            field->setText(m_transcriber.transcript().speakerNames().value(label));
            // textEdited comes from the user's editing, not from setText(), so names written into
            // the field by the code don't come back as renames.
            connect(field, &QLineEdit::textEdited, this,
                    [this, label](const QString &text) { m_transcriber.transcript().renameSpeaker(label, text); });
            line->addWidget(field, 1);
            entryColumn->addLayout(line);
            auto *suggestions = new QWidget(entry);
            suggestions->setObjectName(u"transcription.suggestions."_s + label);
            auto *suggestionsColumn = new QVBoxLayout(suggestions);
            // The 80 px label plus the line's 8 px spacing make 88, which lines the suggestions up
            // with the field.
            suggestionsColumn->setContentsMargins(88, 0, 0, 0);
            suggestionsColumn->setSpacing(0);
            entryColumn->addWidget(suggestions);
            m_speakersColumn->addWidget(entry);
            m_nameFields.insert(label, field);
            m_suggestionBoxes.insert(label, suggestions);
        }
    }
    for (const QString &label : std::as_const(m_shownLabels)) {
        const QString name = m_transcriber.transcript().speakerNames().value(label);
        QLineEdit *field = m_nameFields.value(label);
        // A field being typed in keeps its text (trimmed spaces and all).
        if (field && !field->hasFocus() && field->text() != name)
            field->setText(name);
        refreshSuggestions(label);
    }
}

void TranscriptReview::refreshSuggestions(const QString &label)
{
    const QString name = m_transcriber.transcript().speakerNames().value(label);
    QWidget *holder = m_suggestionBoxes.value(label);
    // An unnamed speaker has an empty name, and value() for a missing key compares equal to it, so
    // contains() is what lets the first fill happen. Later calls with the same name return before
    // searching.
    if (!holder || (m_suggestedFor.contains(label) && m_suggestedFor.value(label) == name))
        return;
    m_suggestedFor.insert(label, name);
    auto *column = static_cast<QVBoxLayout *>(holder->layout());
    clear(column, 0);
    const QList<ContactEntry> found = TranscriptionPanelRules::suggestions(name, m_search);
    for (const ContactEntry &contact : found) {
        auto *row = new SuggestionRow(contact, holder);
        row->setObjectName(u"transcription.suggestion."_s + contact.id);
        const QString contactName = contact.name;
        // The rename may lead to a refresh that drops this very row; drop() deletes it only later,
        // so the handler can finish. The name is a copy because `found` is gone by the time of a
        // click.
        connect(row, &QAbstractButton::clicked, this, [this, label, contactName] {
            m_transcriber.transcript().renameSpeaker(label, contactName);
            // refreshSpeakers() leaves a focused field alone, so the chosen name is written here,
            // read back as the transcript holds it.
            if (QLineEdit *field = m_nameFields.value(label))
                field->setText(m_transcriber.transcript().speakerNames().value(label));
        });
        column->addWidget(row);
    }
    holder->setVisible(!found.isEmpty());
}

// Rebuilds the header and rows on every call, because a row also shows the item's state in
// m_sends, which can change while the items stay the same.
void TranscriptReview::refreshTasks()
{
    const QStringList &items = m_transcriber.transcript().actionItems();
    m_tasksBox->setVisible(!items.isEmpty());
    clear(m_tasksColumn, 0);
    if (items.isEmpty())
        return;
    auto *header = new QHBoxLayout;
    header->addWidget(boxTitle(localized(u"Задачи из встречи", u"Tasks from the meeting"), m_tasksBox));
    header->addStretch(1);
    auto *all = new QPushButton(localized(u"Все в напоминания", u"All to reminders"), m_tasksBox);
    all->setObjectName(u"transcription.tasks.all"_s);
    all->setFlat(true);
    QFont small = all->font();
    small.setPixelSize(11);
    all->setFont(small);
    // The items are read at the click, not captured, so the button sends the list as it is then.
    connect(all, &QPushButton::clicked, this, [this] { m_sends.sendAll(m_transcriber.transcript().actionItems()); });
    header->addWidget(all);
    m_tasksColumn->addLayout(header);
    int index = 0;
    for (const QString &item : items) {
        auto *row = new QWidget(m_tasksBox);
        row->setObjectName(u"transcription.task.%1"_s.arg(index++));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *mark = new SymbolView(u"checklist"_s, 11, row);
        mark->setTone(SymbolView::Tone::Secondary);
        line->addWidget(mark);
        ShellLabel *text = P::text(item, P::body, row);
        text->setWordWrap(true);
        // Caps the text at two lines: a line spacing of 16 px gives 16 * 2 + 2 = 34 px.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
        line->addWidget(text, 1);
        line->addSpacing(4);
        // An added item shows a mark and no button, one being sent a disabled button, and any
        // other a live one. send() emits changed() before it returns, so a refresh can replace the
        // clicked button during its own click, which drop() allows for.
        if (m_sends.isAdded(item)) {
            auto *added = new SymbolView(u"checkmark.circle.fill"_s, 14, row);
            added->setObjectName(u"transcription.task.added"_s);
            added->setTint(ShellColors::green);
            line->addWidget(added);
        } else {
            auto *send = new QPushButton(localized(u"В напоминания", u"To reminders"), row);
            send->setObjectName(u"transcription.task.send"_s);
            send->setFont(small);
            send->setEnabled(!m_sends.isSending(item));
            connect(send, &QPushButton::clicked, this, [this, item] { m_sends.send(item); });
            line->addWidget(send);
        }
        m_tasksColumn->addWidget(row);
    }
}

void TranscriptReview::refreshRows()
{
    const quint64 key = rowsKey(m_transcriber);
    // m_rowsBuilt lets the first call through whatever the key is. Returning early keeps the row
    // widgets, and with them any text selected there.
    if (m_rowsBuilt && key == m_rowsKey)
        return;
    m_rowsBuilt = true;
    m_rowsKey = key;
    clear(m_rowsColumn, 0);
    int index = 0;
    for (const TranscriptionSegment &segment : m_transcriber.transcript().segments()) {
        auto *row = new QWidget(m_rows);
        row->setObjectName(u"transcription.row.%1"_s.arg(index++));
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        ShellLabel *speaker =
            P::text(m_transcriber.transcript().displayName(segment.speakerLabel), 12, row, 1.0, QFont::DemiBold);
        speaker->setObjectName(u"transcription.row.speaker"_s);
        speaker->setBaseColor(ShellColors::accent(palette()));
        line->addWidget(speaker);
        line->addWidget(P::text(formatMinutesSeconds(std::max(0.0, segment.startTime)), 11, row, P::tertiary));
        line->addStretch(1);
        column->addLayout(line);
        ShellLabel *text = P::text(segment.text, P::body, row);
        text->setObjectName(u"transcription.row.text"_s);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(text);
        m_rowsColumn->addWidget(row);
    }
}

// --- The footer ------------------------------------------------------------------------------

TranscriptReviewFooter::TranscriptReviewFooter(MeetingTranscriber &transcriber, QString eventTitle,
                                               std::function<void()> openNote, QWidget *parent)
    : QWidget(parent), m_transcriber(transcriber), m_eventTitle(std::move(eventTitle)), m_openNote(std::move(openNote))
{
    setObjectName(u"transcription.footer"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    m_summary = P::button(u"text.append"_s, localized(u"Саммари", u"Summary"), this);
    m_summary->setObjectName(u"transcription.footer.summary"_s);
    connect(m_summary, &QPushButton::clicked, this, [this] { m_transcriber.transcript().summarize(); });
    m_findTasks = P::button(u"checklist"_s, localized(u"Найти задачи", u"Find tasks"), this);
    m_findTasks->setObjectName(u"transcription.footer.findTasks"_s);
    connect(m_findTasks, &QPushButton::clicked, this, [this] { m_transcriber.transcript().findActionItems(); });
    first->addWidget(m_summary);
    first->addWidget(m_findTasks);
    first->addStretch(1);
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    second->addWidget(P::text(localized(u"Спикеров", u"Speakers"), P::callout, this));
    m_speakers = speakerCountMenu(this);
    m_speakers->setObjectName(u"transcription.footer.speakers"_s);
    // activated comes from the user's choice, not from setCurrentIndex(), so showSpeakerCount()
    // can move the index here and in refresh() without asking for another change. Index 0 becomes
    // no count, index 4 becomes 4.
    connect(m_speakers, &QComboBox::activated, this, [this](int index) {
        m_transcriber.transcript().changeSpeakerCount(index == 0 ? std::nullopt : std::optional<qint64>(index));
        // Without kept segments nothing changes, and the menu shows the old value again.
        showSpeakerCount(m_speakers, m_transcriber.transcript().speakerCount());
    });
    second->addWidget(m_speakers);
    QPushButton *again = P::button(u"arrow.clockwise"_s, localized(u"Записать ещё", u"Record again"), this);
    again->setObjectName(u"transcription.footer.again"_s);
    connect(again, &QPushButton::clicked, this, [this] { m_transcriber.startMeetingRecording(m_eventTitle); });
    second->addWidget(again);
    second->addStretch(1);
    column->addLayout(second);

    auto *third = new QHBoxLayout;
    third->setSpacing(8);
    m_saved = P::label(u"checkmark.circle.fill"_s, localized(u"Сохранено в заметку", u"Saved to note"), 11, this,
                       ShellLabel::secondary, std::nullopt, QFont::Normal, false);
    m_saved->setObjectName(u"transcription.footer.saved"_s);
    third->addWidget(m_saved);
    third->addStretch(1);
    m_open = P::button(u"note.text"_s, localized(u"Открыть заметку", u"Open note"), this, true);
    m_open->setObjectName(u"transcription.footer.open"_s);
    connect(m_open, &QPushButton::clicked, this, [this] {
        // Captures nothing and takes what it needs as parameters, which live in the coroutine's
        // frame; captures would be lost when this temporary lambda is destroyed, while the
        // coroutine may still be waiting. The returned task is discarded, and the coroutine runs
        // on without it.
        [](QPointer<TranscriptReviewFooter> self, MeetingTranscriber &transcriber) -> QCoro::Task<> {
            QCoro::Task<> opening = transcriber.transcript().openSavedNote();
            co_await opening;
            // The footer may be deleted while the note is opening, so the pointer is tested after
            // the wait and before m_openNote is read.
            if (self && self->m_openNote)
                self->m_openNote();
        }(QPointer<TranscriptReviewFooter>(this), m_transcriber);
    });
    third->addWidget(m_open);
    column->addLayout(third);
    refresh();
}

// Summary and Find tasks are held back separately: each is off while its own work is under way,
// and both are off without segments. The speaker menu is set back to the transcript's count on
// each call.
void TranscriptReviewFooter::refresh()
{
    const bool hasSegments = !m_transcriber.transcript().segments().isEmpty();
    const bool summarizing = m_transcriber.transcript().summaryInProgress();
    const bool finding = m_transcriber.transcript().actionItemsInProgress();
    m_summary->setEnabled(!summarizing && hasSegments);
    m_summary->setText(summarizing ? localized(u"Саммари…", u"Summary…") : localized(u"Саммари", u"Summary"));
    m_findTasks->setEnabled(!finding && hasSegments);
    m_findTasks->setText(finding ? localized(u"Ищу задачи…", u"Finding tasks…") : localized(u"Найти задачи", u"Find tasks"));
    showSpeakerCount(m_speakers, m_transcriber.transcript().speakerCount());
    // One condition drives both widgets: until the transcript has a saved note id the line is
    // hidden and Open note can't be clicked, so openSavedNote() isn't reached from here.
    const bool saved = m_transcriber.transcript().savedNoteID().has_value();
    m_saved->setVisible(saved);
    m_open->setEnabled(saved);
}

} // namespace talvor
