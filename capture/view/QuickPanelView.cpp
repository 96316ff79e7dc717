/*
 * Builds the quick panel's card: a fixed input bar and, below it, one replaceable content block.
 * Input flows to the QuickPanelModel, whose state, hit and draft signals all lead to
 * rebuildContent; it asks the model which kind of content is due and calls the matching builder. A
 * selection change takes a lighter path, refreshSelection, which repaints the existing hit rows.
 * The builders return widgets without a parent, and rebuildContent takes ownership by placing them
 * in m_content. Pictures from the clipboard, a drop or the file dialog all end in the model's
 * recognizePhoto.
 */
#include "capture/view/QuickPanelView.h"

#include "voice/dictation/view/DictationEngineNote.h"
#include "calendar/model/SummaryCards.h"
#include "capture/view/DictationButton.h"
#include "capture/view/DraftCardView.h"
#include "core/LocalizedText.h"
#include "toolkit/DataLabel.h"
#include "toolkit/Divider.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvor {

namespace {

// One search hit: its colour dot, title and date line, and the kind's symbol.
class HitRow : public QWidget {
public:
    // Takes its behaviour as two callbacks, so the row knows nothing of the model or of its own
    // index: `hovered` runs when the pointer enters, `open` on a completed left click. Both are
    // called unchecked and must not be empty.
    HitRow(const SearchHit &hit, std::function<void()> hovered, std::function<void()> open, QWidget *parent)
        : QWidget(parent), m_hit(hit), m_hovered(std::move(hovered)), m_open(std::move(open))
    {
        setObjectName(QStringLiteral("capture.hit.%1").arg(hit.id));
        setAttribute(Qt::WA_Hover);
        auto *row = new QHBoxLayout(this);
        // The left margin leaves room for the dot that paintEvent draws: 12 before it, 10 for its
        // width and 12 after, so the texts start at x = 34. Change both places together.
        row->setContentsMargins(12 + 10 + 12, 9, 12, 9);
        row->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new DataLabel(hit.title, 15, QFont::Medium, 1.0, this);
        title->setElideMode(Qt::ElideRight);
        texts->addWidget(title);
        texts->addWidget(new ShellLabel(hit.dateText(localizedLocale()), 12, QFont::Normal, ShellLabel::secondary, this));
        row->addLayout(texts, 1);
        auto *kind = new SymbolView(hit.isReminder ? QStringLiteral("checklist") : QStringLiteral("calendar"), 12, this);
        kind->setTone(SymbolView::Tone::Secondary);
        row->addWidget(kind);
    }

    // refreshSelection calls this on all rows for each move; the early return limits repainting to
    // the row that loses the mark and the one that gains it.
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        update();
    }

protected:
    // Hovering moves the same selection as the arrow keys, so mouse and keyboard never show two
    // marked rows.
    void enterEvent(QEnterEvent *) override { m_hovered(); }
    // Opens on release, and only within the row: pressing here, dragging out and letting go
    // cancels the click.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_open();
    }
    // Draws the selection fill first and the dot over it. The labels are child widgets and paint
    // themselves on top.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_selected) {
            QPainterPath fill;
            fill.addRoundedRect(QRectF(rect()), 9, 9);
            painter.fillPath(fill, ShellColors::primary(palette(), 0.10));
        }
        // A hit without a colour, or with one that QColor cannot parse, gets a fallback: orange
        // for a reminder, the accent colour for anything else.
        QColor dot(m_hit.colorHex.value_or(QString()));
        if (!m_hit.colorHex || !dot.isValid())
            dot = m_hit.isReminder ? ShellColors::orange : ShellColors::accent(palette());
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        // Centred on the row's height: in a row 50 high the dot spans y = 20 to 30.
        painter.drawEllipse(QRectF(12, height() / 2.0 - 5, 10, 10));
    }

private:
    // A copy, so painting does not depend on the model's hit list, which may change while this row
    // is waiting to be deleted.
    SearchHit m_hit;
    std::function<void()> m_hovered;
    std::function<void()> m_open;
    bool m_selected = false;
};

// Wraps `content` in a frameless vertical scroll area that is as tall as its content up to
// `maximumHeight`. With a limit of 320, content of 130 gives 130, and content of 500 gives 320
// with scrolling. The area takes ownership of `content`. The height is fixed once, so the content
// must be complete before the call.
QScrollArea *scrolled(QWidget *content, int maximumHeight, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    // setWidget turns the content's background fill on, so this has to follow it for the card's
    // own background to show through.
    content->setAutoFillBackground(false);
    content->adjustSize();
    area->setFixedHeight(std::min(maximumHeight, content->sizeHint().height()));
    return area;
}

// Extracts a picture from clipboard or drag data; a null image means there is none. Direct image
// data is preferred. Otherwise the URLs are tried in order and the first local file that decodes
// wins: from a web link, a text file and a JPEG, the JPEG is returned. Null `data` is accepted.
QImage imageOf(const QMimeData *data)
{
    if (!data)
        return {};
    if (data->hasImage())
        return qvariant_cast<QImage>(data->imageData());
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile()) {
            QImageReader reader(url.toLocalFile());
            // Applies the orientation stored in the file, so a photo taken with the camera turned
            // is read upright.
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            if (!image.isNull())
                return image;
        }
    }
    return {};
}

} // namespace

QuickPanelView::QuickPanelView(QuickPanelModel &model, DraftCardRules rules, QWidget *parent)
    : QWidget(parent), m_model(model), m_rules(std::move(rules))
{
    setObjectName(QStringLiteral("capture.quickPanel"));
    setFixedWidth(cardWidth);
    // The mode is read once for the bar's icon, placeholder, photo button and drop support, so a
    // view belongs to the mode its model had at construction.
    const bool adding = m_model.mode() == QuickPanelMode::Add;
    setAcceptDrops(adding);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setMinimumHeight(60);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(20, 0, 20, 0);
    barRow->setSpacing(12);
    auto *icon = new SymbolView(adding ? QStringLiteral("sparkles") : QStringLiteral("magnifyingglass"), 18, bar);
    icon->setTone(SymbolView::Tone::Secondary);
    barRow->addWidget(icon);
    m_field = new QLineEdit(bar);
    m_field->setObjectName(QStringLiteral("capture.field"));
    m_field->setFrame(false);
    QFont fieldFont = m_field->font();
    fieldFont.setPixelSize(19);
    m_field->setFont(fieldFont);
    m_field->setPlaceholderText(adding ? localized(u"Продиктуйте или напишите дело…", u"Dictate or type a task…")
                                       : localized(u"Поиск…", u"Search…"));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Lets eventFilter see the keys before the line edit does; the edit would otherwise handle
    // paste itself.
    m_field->installEventFilter(this);
    barRow->addWidget(m_field, 1);
    // Without the Add mode m_photo stays null, so check it before use.
    if (adding) {
        m_photo = new SymbolButton(QStringLiteral("photo.on.rectangle"), 16, bar);
        m_photo->setObjectName(QStringLiteral("capture.photo"));
        m_photo->setToolTip(localized(u"Распознать задачи с фото ежедневника", u"Recognize tasks from a planner photo"));
        connect(m_photo, &QAbstractButton::clicked, this, &QuickPanelView::pickPhoto);
        barRow->addWidget(m_photo);
    }
    m_clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), 16, bar);
    m_clear->setObjectName(QStringLiteral("capture.clear"));
    m_clear->setToolTip(localized(u"Очистить", u"Clear"));
    m_clear->setVisible(false);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_model.clear(); });
    barRow->addWidget(m_clear);
    if (m_model.dictation().isAvailable())
        barRow->addWidget(new DictationButton(m_model.dictation(), DictationButton::Style::Circle, bar));
    column->addWidget(bar);

    m_contentLayout = new QVBoxLayout;
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_contentLayout);

    // textEdited reports the user's typing but not setText, so the queryChanged handler below can
    // write to the field without sending the text back to the model.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.setQuery(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_model.submit(); });
    connect(&m_model, &QuickPanelModel::queryChanged, this, [this] {
        // Skipping identical text keeps the cursor where the user is typing; setText would send it
        // to the end.
        if (m_field->text() != m_model.query())
            m_field->setText(m_model.query());
        m_clear->setVisible(!m_model.query().isEmpty());
    });
    connect(&m_model, &QuickPanelModel::stateChanged, this, &QuickPanelView::rebuildContent);
    connect(&m_model, &QuickPanelModel::hitsChanged, this, &QuickPanelView::rebuildContent);
    connect(&m_model, &QuickPanelModel::draftsChanged, this, &QuickPanelView::rebuildContent);
    // Kept apart from the rebuilds above: hovering a row changes the selection, and a rebuild
    // would then replace the row under the pointer and reset the scroll position.
    connect(&m_model, &QuickPanelModel::selectionChanged, this, &QuickPanelView::refreshSelection);
    rebuildContent();
}

void QuickPanelView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

// Sees the field's key presses first. Returning true consumes the key; whatever is not handled
// here goes on to the line edit as usual, including Escape while nothing is being recorded.
bool QuickPanelView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Escape while recording drops the recording and keeps the panel.
        if (key->key() == Qt::Key_Escape && m_model.dictation().isRecording()) {
            m_model.escape();
            return true;
        }
        // A single-line field has no use for Up and Down, so they move the selection by -1 or +1
        // and never reach it.
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            m_model.moveSelection(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        // Only a paste that yields a picture is taken over. With plain text on the clipboard
        // imageOf returns a null image and the line edit pastes the text normally.
        if (key->matches(QKeySequence::Paste) && m_model.mode() == QuickPanelMode::Add) {
            const QImage image = imageOf(QApplication::clipboard()->mimeData());
            if (!image.isNull()) {
                m_model.recognizePhoto(image);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Decides by the kind of data alone, without decoding files while the drag is still moving. URLs
// that hold no readable picture are therefore let in here and ignored in dropEvent. It is reached
// only in the Add mode, as the constructor enables drops for no other.
void QuickPanelView::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data->hasImage() || data->hasUrls())
        event->acceptProposedAction();
}

void QuickPanelView::dropEvent(QDropEvent *event)
{
    const QImage image = imageOf(event->mimeData());
    if (image.isNull())
        return;
    event->acceptProposedAction();
    m_model.recognizePhoto(image);
}

// Asks for a file in a modal dialog and sends the decoded picture down the same path as a paste or
// drop. An empty path means the user cancelled.
void QuickPanelView::pickPhoto()
{
    const QString path = QFileDialog::getOpenFileName(
        this, localized(u"Фото ежедневника", u"Planner photo"), QString(),
        localized(u"Изображения (*.png *.jpg *.jpeg *.webp *.bmp *.tif *.tiff)",
                  u"Images (*.png *.jpg *.jpeg *.webp *.bmp *.tif *.tiff)"));
    if (path.isEmpty())
        return;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // A file that is not a picture ends the flow without a word.
    if (!image.isNull())
        m_model.recognizePhoto(image);
}

// Throws away the current content block and builds the one the model now calls for. The input bar
// is not touched, so the field keeps its text, cursor and focus through a rebuild.
void QuickPanelView::rebuildContent()
{
    // This can run inside a callback of a row or button in the old block, for example when opening
    // a hit changes the model. Hiding removes the block from view and layout at once, while
    // deleteLater keeps the sender alive until its handler has returned.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    // These pointers belong to the block just discarded. They must go before hitsList appends new
    // rows, or refreshSelection would later reach deleted widgets.
    m_hitRows.clear();
    using Content = QuickPanelModel::Content;
    // Stays null for Content::Nothing, in which case no block or divider is made and the card
    // shrinks to the input bar.
    QWidget *body = nullptr;
    switch (m_model.content()) {
    case Content::Nothing:
        break;
    case Content::Searching:
        body = statusRow(localized(u"Ищу…", u"Searching…"), true);
        break;
    case Content::Hits:
        body = hitsList();
        break;
    case Content::NothingFound:
        body = statusRow(localized(u"Ничего не найдено", u"Nothing found"), false);
        break;
    case Content::Summary:
        body = summaryBlock();
        break;
    case Content::Busy:
        body = statusRow(m_model.isTranscribing() ? localized(u"Распознаю речь…", u"Transcribing…")
                                                  : localized(u"Разбираю…", u"Parsing…"),
                         true);
        break;
    case Content::DictationError:
        body = errorRow(m_model.dictation().lastError().value_or(QString()));
        break;
    case Content::Reviewing:
        body = draftList();
        break;
    case Content::Examples:
        body = examples();
        break;
    }
    if (body) {
        m_content = new QWidget(this);
        m_content->setObjectName(QStringLiteral("capture.content"));
        auto *stack = new QVBoxLayout(m_content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        stack->addWidget(new Divider(Qt::Horizontal, 0.12, m_content));
        // The builders return widgets without a parent; from here m_content owns the body and
        // deletes it along with itself.
        body->setParent(m_content);
        stack->addWidget(body);
        m_contentLayout->addWidget(m_content);
        // The panel is usually visible already when content changes, and a child added then does
        // not appear in the same pass unless shown.
        m_content->show();
    }
    // The card's height follows its content, so the layout around it must ask for the size hint
    // again.
    updateGeometry();
}

// Returns a centred one-line message without a parent; the caller must place it. `busy` adds a
// moving bar for work in progress, while a final result such as "Nothing found" goes without.
QWidget *QuickPanelView::statusRow(const QString &text, bool busy)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("capture.status"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(8);
    layout->addStretch();
    if (busy) {
        auto *spinner = new QProgressBar(row);
        // A range of 0 to 0 makes the bar run without a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(16, 6);
        layout->addWidget(spinner);
    }
    layout->addWidget(new ShellLabel(text, 13, QFont::Normal, ShellLabel::secondary, row));
    layout->addStretch();
    return row;
}

QWidget *QuickPanelView::errorRow(const QString &text)
{
    auto *label = new ShellLabel(text, 12, QFont::Normal, 1.0);
    label->setObjectName(QStringLiteral("capture.dictationError"));
    label->setBaseColor(ShellColors::red);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(20, 14, 20, 14);
    return label;
}

// Makes one row per hit and records it in m_hitRows in the same order, so a row's position there
// equals the hit's index in the model.
QWidget *QuickPanelView::hitsList()
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);
    const QList<SearchHit> &hits = m_model.hits();
    for (int i = 0; i < hits.size(); ++i) {
        // The callbacks hold the index, not the hit. That works because hitsChanged rebuilds the
        // list, so rows on screen match the model's current order.
        auto *row = new HitRow(
            hits.at(i), [this, i] { m_model.setSelection(i); }, [this, i] { m_model.openHit(i); }, list);
        column->addWidget(row);
        m_hitRows.append(row);
    }
    // Marks the model's present selection on the fresh rows; selectionChanged would report only
    // the next move.
    refreshSelection();
    return scrolled(list, 320, nullptr);
}

// Marks the row whose index equals the model's selection and clears the others. If the selection
// matches no index, no row is marked; with an empty m_hitRows it does nothing, so it may run while
// other content is shown.
void QuickPanelView::refreshSelection()
{
    // The cast holds because hitsList is the one place that fills m_hitRows, and it adds HitRow
    // objects alone. The list has the plain QWidget type since HitRow is local to this source
    // file.
    for (int i = 0; i < m_hitRows.size(); ++i)
        static_cast<HitRow *>(m_hitRows.at(i))->setSelected(i == m_model.selection());
}

QWidget *QuickPanelView::examples()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("capture.examples"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(6);
    column->addWidget(new ShellLabel(localized(u"Примеры:", u"Examples:"), 12, QFont::DemiBold, ShellLabel::secondary, block));
    auto *text = new ShellLabel(QuickPanelModel::examplesText(), 12, QFont::Normal, ShellLabel::secondary, block);
    text->setWordWrap(true);
    column->addWidget(text);
    auto *engine = new ShellLabel(m_model.parsingEngineLabel(), 10, QFont::Normal, 0.4, block);
    engine->setContentsMargins(0, 2, 0, 0);
    column->addWidget(engine);
    if (m_model.dictation().isAvailable()) {
        // The reference is to the model's own object, so the note may call it after this method
        // has returned.
        CaptureDictation &dictation = m_model.dictation();
        column->addWidget(new DictationEngineNote(
            {[&dictation] { return dictation.usesSpeechModel(); }, [this] { m_model.openSpeechModelSettings(); }}, block));
    }
    return block;
}

// Builds one card per draft, plus common buttons from two drafts on. Cards change nothing here:
// edits, adds and dismissals go to the model, and its draftsChanged brings back a new list.
QWidget *QuickPanelView::draftList()
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    // During an add, cards and buttons are built disabled so that a second click cannot start the
    // same work again.
    const bool adding = m_model.isAdding();
    for (const CaptureDraft &draft : m_model.drafts()) {
        auto *card = new DraftCardView(draft, m_rules, list);
        card->setEnabled(!adding);
        // Copied, because the loop's draft belongs to the model's list and may be gone when the
        // button is clicked.
        const QUuid id = draft.id;
        connect(card, &DraftCardView::edited, this, [this](const CaptureDraft &d) { m_model.updateDraft(d); });
        connect(card, &DraftCardView::addRequested, this, [this, id] { m_model.addDraft(id); });
        connect(card, &DraftCardView::dismissRequested, this, [this, id] { m_model.removeDraft(id); });
        column->addWidget(card);
    }
    if (m_model.drafts().size() >= 2) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        auto *dismissAll = new QPushButton(localized(u"Отклонить все", u"Dismiss all"), list);
        dismissAll->setObjectName(QStringLiteral("capture.dismissAll"));
        auto *addAll = new QPushButton(localized(u"Добавить все", u"Add all"), list);
        addAll->setObjectName(QStringLiteral("capture.addAll"));
        for (QPushButton *button : {dismissAll, addAll}) {
            button->setEnabled(!adding);
            // Return must stay with the input field, where it submits; in a dialog an auto-default
            // button could take it.
            button->setAutoDefault(false);
            QFont font = button->font();
            font.setPixelSize(13);
            font.setWeight(QFont::DemiBold);
            button->setFont(font);
            button->setMinimumHeight(32);
            // Equal stretch gives both buttons the same width, whatever the length of their
            // translated titles.
            buttons->addWidget(button, 1);
        }
        connect(dismissAll, &QAbstractButton::clicked, this, [this] { m_model.dismissAllDrafts(); });
        connect(addAll, &QAbstractButton::clicked, this, [this] { m_model.addAllDrafts(); });
        column->addLayout(buttons);
    }
    return scrolled(list, 380, nullptr);
}

// Shows a summary of one or more days with a button to open it. The summary is dereferenced
// unchecked, so the model must hold one; rebuildContent calls this for Content::Summary alone.
QWidget *QuickPanelView::summaryBlock()
{
    const PeriodSummary &summary = *m_model.periodSummary();
    const QLocale language = localizedLocale();
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("capture.summary"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(6);
    // The day card and the period card are different types. Both are reduced to these locals, so
    // the layout below is written once.
    QString heading;
    QString count;
    std::optional<QString> empty;
    QString open;
    QList<std::pair<QString, QList<SummaryRow>>> days;
    // Exactly one day uses the day card; any other number, zero included, uses the period card. A
    // summary of seven days thus gives one entry in `days` per day of that card, each under its
    // own label.
    if (summary.days.size() == 1) {
        const DaySummaryCard card = daySummaryCard(summary.days.first(), language);
        heading = card.heading;
        count = card.itemCountText;
        empty = card.emptyText;
        open = card.openButtonTitle;
        // A single day needs no date label, as the heading stands for it, so the all-day line
        // takes that place. If there is none the label is empty and is skipped below.
        days.append({card.allDayLine.value_or(QString()), card.rows});
    } else {
        const PeriodSummaryCard card = periodSummaryCard(summary, language);
        heading = card.heading;
        count = card.itemCountText;
        empty = card.emptyText;
        open = card.openButtonTitle;
        for (const PeriodSummaryCardDay &day : card.days)
            days.append({day.label, day.rows});
    }
    auto *top = new QHBoxLayout;
    top->addWidget(new ShellLabel(heading, 15, QFont::DemiBold, 1.0, block), 1);
    top->addWidget(new ShellLabel(count, 12, QFont::Normal, ShellLabel::secondary, block));
    column->addLayout(top);
    if (empty)
        column->addWidget(new ShellLabel(*empty, 13, QFont::Normal, ShellLabel::secondary, block));
    // as_const keeps the range loop from detaching the list, which would copy it.
    for (const auto &[label, rows] : std::as_const(days)) {
        if (!label.isEmpty())
            column->addWidget(new ShellLabel(label, 12, QFont::DemiBold, ShellLabel::secondary, block));
        for (const SummaryRow &row : rows) {
            // The two-argument form of arg fills both places in one pass, so a title that itself
            // contains "%1" or "%2" is shown as written.
            auto *line = new ShellLabel(QStringLiteral("%1  %2").arg(row.label, row.title), 13, QFont::Normal, 1.0, block);
            line->setElideMode(Qt::ElideRight);
            column->addWidget(line);
        }
    }
    auto *openButton = new QPushButton(open, block);
    openButton->setObjectName(QStringLiteral("capture.openSummary"));
    openButton->setAutoDefault(false);
    connect(openButton, &QAbstractButton::clicked, this, [this] { m_model.openSummary(); });
    column->addWidget(openButton, 0, Qt::AlignLeft);
    // The whole block scrolls, heading and button included, once it is taller than 440.
    return scrolled(block, 440, nullptr);
}

} // namespace talvor
