/*
 * Shows the review model's current phase as a replaceable body under a lasting header: a status
 * text while loading, after a failure or when nothing was found, and otherwise a list of findings
 * to pick with Cancel and Apply. The view keeps no picks of its own. A click goes to the model,
 * and each state change the model signals queues a rebuild, which deletes the old body and makes a
 * new one from what the model then holds. The first show starts the analysis, so its outcome comes
 * in by that same path.
 */
#include "people/view/AIReviewSheet.h"

#include "core/LocalizedText.h"
#include "people/graph/PeopleViewModel.h"
#include "people/model/AIReviewModel.h"
#include "people/view/PeoplePanelPieces.h"
#include "people/view/PersonNodePainter.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

constexpr int sheetWidth = 520;
constexpr int reviewListHeight = 380;

// A stance badge: the title on a capsule of the stance colour.
class StatusBadge : public QWidget {
public:
    // The size is fixed from the title as measured in the small font, which paintEvent() also
    // draws with. The 12 extra pixels leave 6 on each side of the text, and the 4 leave 2 above
    // and 2 below.
    StatusBadge(AgreeStatus status, bool proposed, QWidget *parent)
        : QWidget(parent), m_status(status), m_proposed(proposed)
    {
        QFont small = font();
        small.setPixelSize(10);
        small.setWeight(QFont::Medium);
        setFont(small);
        setFixedSize(QFontMetrics(small).horizontalAdvance(title(status)) + 12, QFontMetrics(small).height() + 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // A proposed stance gets twice the fill opacity, 0.3 against 0.15, and primary text, so
        // the new stance stands out from the one it would replace.
        painter.setBrush(ShellColors::withOpacity(stanceColor(m_status), m_proposed ? 0.3 : 0.15));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setPen(m_proposed ? ShellColors::primary(palette()) : ShellColors::secondaryText(palette()));
        painter.drawText(rect(), Qt::AlignCenter, title(m_status));
    }

private:
    AgreeStatus m_status;
    bool m_proposed;
};

// A finding: a whole-row toggle on a light rounded fill.
class FindingRow : public QAbstractButton {
public:
    // The picked state is set for the life of the row. A click does not change it here: the sheet
    // passes the click to the model, and a row made by a later rebuild carries the new state.
    explicit FindingRow(bool picked, QWidget *parent) : QAbstractButton(parent), m_picked(picked)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    // The three size functions hand the question to the row's layout, so wrapped text can make a
    // row taller when it is narrow. Without a layout they answer with an invalid size, false and
    // -1, which Qt takes as no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout() ? layout()->totalHeightForWidth(width) : -1; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(hasFocus() ? QPen(ShellColors::accent(palette()), 1.5) : Qt::NoPen);
        painter.setBrush(ShellColors::primary(palette(), m_picked ? 0.06 : 0.03));
        // The inset of 0.75 is half the 1.5 focus pen, so the outline falls inside the widget and
        // is not clipped at its edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    }

private:
    bool m_picked;
};

SymbolView *pickMark(bool picked, QWidget *parent)
{
    auto *mark = new SymbolView(picked ? u"checkmark.circle.fill"_s : u"circle"_s, 14, parent);
    mark->setTone(picked ? SymbolView::Tone::Accent : SymbolView::Tone::Secondary);
    return mark;
}

ShellLabel *reviewSectionTitle(const QString &text, QWidget *parent)
{
    return PeoplePanelPieces::text(text, 11, parent, ShellLabel::secondary, QFont::DemiBold);
}

} // namespace

// Just the header is built for good here; rebuild() appends the body below it in the same column.
// Both models are held by reference and must outlive the sheet.
AIReviewSheet::AIReviewSheet(AIReviewModel &model, PeopleViewModel &people, QWidget *parent)
    : QWidget(parent), m_model(model), m_people(people)
{
    setObjectName(u"people.review"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(18, 18, 18, 18);
    m_column->setSpacing(14);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *sparkles = new SymbolView(u"sparkles"_s, 14, this);
    sparkles->setTone(SymbolView::Tone::Accent);
    header->addWidget(sparkles);
    header->addWidget(PeoplePanelPieces::text(localized(u"Обновление по заметкам", u"Update from notes"), 15, this, 1.0,
                                       QFont::DemiBold),
                      1);
    SymbolButton *close = PeoplePanelPieces::symbolButton(u"xmark"_s, 11, localized(u"Закрыть", u"Close"), this);
    close->setObjectName(u"people.review.close"_s);
    connect(close, &QAbstractButton::clicked, this, [this] { m_model.close(); });
    header->addWidget(close);
    m_column->addLayout(header);
    // The signal may come from the click of a row or button inside the body, which rebuild()
    // deletes. The zero timer lets that click return to the event loop first. With the sheet as
    // its context, a rebuild still waiting when the sheet is destroyed is dropped.
    connect(&m_model, &AIReviewModel::stateChanged, this, [this] { QTimer::singleShot(0, this, &AIReviewSheet::rebuild); });
    rebuild();
}

QSize AIReviewSheet::sizeHint() const
{
    return {sheetWidth, QWidget::sizeHint().height()};
}

void AIReviewSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown again after it was hidden, but the analysis is started by the first
    // show alone. The flag is set before the call, so a show arriving during it would not start a
    // second run.
    if (m_started)
        return;
    m_started = true;
    std::ignore = m_model.runAnalysis(); // its result arrives as a state change
}

void AIReviewSheet::rebuild()
{
    // On the first call the body is null and the delete does nothing. Later it also takes the body
    // out of the column. The apply button was a child of that body, so its pointer is cleared with
    // it, and applyButton() returns null until a Review body is made.
    delete m_body;
    m_apply = nullptr;
    const AIReviewModel::Phase phase = m_model.phase();
    if (phase == AIReviewModel::Phase::Review) {
        m_body = makeReview();
    } else {
        m_body = new QWidget(this);
        auto *column = new QVBoxLayout(m_body);
        column->setContentsMargins(0, phase == AIReviewModel::Phase::Loading ? 28 : 24, 0,
                                   phase == AIReviewModel::Phase::Loading ? 28 : 24);
        column->setSpacing(phase == AIReviewModel::Phase::Loading ? 10 : 8);
        column->setAlignment(Qt::AlignHCenter);
        // Loading gets no symbol; it has the first-run hint under its text instead.
        if (phase == AIReviewModel::Phase::Failed || phase == AIReviewModel::Phase::NothingFound) {
            auto *symbol = new SymbolView(phase == AIReviewModel::Phase::Failed ? u"exclamationmark.triangle"_s
                                                                                : u"checkmark.circle"_s,
                                          20, m_body);
            symbol->setTint(phase == AIReviewModel::Phase::Failed ? ShellColors::orange : ShellColors::green);
            column->addWidget(symbol, 0, Qt::AlignHCenter);
        }
        ShellLabel *text = PeoplePanelPieces::text(m_model.phaseText(), 12, m_body, ShellLabel::secondary);
        text->setObjectName(u"people.review.phase"_s);
        text->setAlignment(Qt::AlignHCenter);
        text->setWordWrap(true);
        column->addWidget(text);
        if (phase == AIReviewModel::Phase::Loading) {
            ShellLabel *first = PeoplePanelPieces::text(
                localized(u"Первый запуск грузит модель — до минуты.", u"First run loads the model — up to a minute."),
                11, m_body, 0.45);
            first->setAlignment(Qt::AlignHCenter);
            column->addWidget(first);
        }
    }
    m_column->addWidget(m_body);
    updateGeometry();
    // The size hint changed with the body, so the widget holding the sheet is told to lay itself
    // out afresh too. A sheet without a parent skips this.
    if (QWidget *card = parentWidget())
        card->updateGeometry();
}

// Builds the Review body from the model's state at this moment and sets m_apply on the way. A
// group with no findings leaves out its title as well.
QWidget *AIReviewSheet::makeReview()
{
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(u"people.review.findings"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);
    const PeopleAI::Analysis &analysis = m_model.analysis();
    if (!analysis.statusChanges.isEmpty())
        rows->addWidget(reviewSectionTitle(localized(u"Статусы участников", u"Member statuses"), list));
    for (const PeopleAI::StatusChange &change : analysis.statusChanges) {
        const bool picked = m_model.isStatusPicked(change.personID);
        auto *row = new FindingRow(picked, list);
        row->setObjectName(u"people.review.status."_s + change.personID);
        row->setAccessibleName(change.name);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(10);
        layout->setAlignment(Qt::AlignTop);
        layout->addWidget(pickMark(picked, row), 0, Qt::AlignTop);
        // The avatar appears when the people model can find the person; the finding is listed and
        // can be picked either way.
        if (m_people.person(change.personID))
            layout->addWidget(new PersonAvatarView(change.name, 28, row), 0, Qt::AlignTop);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(3);
        auto *top = new QHBoxLayout;
        top->setSpacing(6);
        top->addWidget(PeoplePanelPieces::text(change.name, 12, row, 1.0, QFont::Medium));
        top->addWidget(new StatusBadge(change.from, false, row));
        auto *arrow = new SymbolView(u"arrow.right"_s, 9, row);
        arrow->setTone(SymbolView::Tone::Secondary);
        top->addWidget(arrow);
        top->addWidget(new StatusBadge(change.to, true, row));
        top->addStretch(1);
        lines->addLayout(top);
        // The quote can be absent or present but empty. Both cases leave the line out, so no bare
        // «» appears.
        if (change.quote && !change.quote->isEmpty()) {
            ShellLabel *quote = PeoplePanelPieces::text(u"«"_s + *change.quote + u"»"_s, 11, row, ShellLabel::secondary);
            QFont italic = quote->font();
            italic.setItalic(true);
            quote->setFont(italic);
            quote->setWordWrap(true);
            lines->addWidget(quote);
        }
        layout->addLayout(lines, 1);
        // The handler outlives this loop and may run after the analysis has been replaced, so it
        // holds a copy of the ID and not a reference to the change.
        const QString id = change.personID;
        connect(row, &QAbstractButton::clicked, this, [this, id] { m_model.toggleStatus(id); });
        rows->addWidget(row);
    }
    if (!analysis.barriers.isEmpty())
        rows->addWidget(reviewSectionTitle(localized(u"Стопоры и барьеры", u"Blockers & barriers"), list));
    for (const PeopleAI::FoundBarrier &barrier : analysis.barriers) {
        const bool picked = m_model.isBarrierPicked(barrier.id);
        auto *row = new FindingRow(picked, list);
        row->setObjectName(u"people.review.barrier."_s + barrier.id.toString(QUuid::WithoutBraces));
        row->setAccessibleName(barrier.text);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(10);
        layout->addWidget(pickMark(picked, row), 0, Qt::AlignTop);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(3);
        ShellLabel *text = PeoplePanelPieces::text(barrier.text, 12, row);
        text->setWordWrap(true);
        lines->addWidget(text);
        if (barrier.note && !barrier.note->isEmpty())
            lines->addWidget(PeoplePanelPieces::text(*barrier.note, 10, row, 0.45));
        layout->addLayout(lines, 1);
        const QUuid id = barrier.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { m_model.toggleBarrier(id); });
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    // 520 less the sheet's two side margins of 18 gives 484, the width the column leaves for the
    // list.
    list->setFixedWidth(sheetWidth - 36);
    // Measured after the rows are in, as the hint counts them. A hint of 200 gives an area 200
    // high; a hint of 900 is cut to 380 and the rest scrolls.
    scroll->setFixedHeight(qMin(reviewListHeight, list->sizeHint().height()));
    column->addWidget(scroll);

    ShellLabel *titles = PeoplePanelPieces::text(m_model.noteTitlesLine(), 10, body, 0.45);
    titles->setObjectName(u"people.review.notes"_s);
    titles->setElideMode(Qt::ElideRight);
    column->addWidget(titles);

    auto *footer = new QHBoxLayout;
    auto *cancel = new QPushButton(localized(u"Отмена", u"Cancel"), body);
    cancel->setObjectName(u"people.review.cancel"_s);
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    // The title and the enabled state are read once, so a later pick or the start of saving shows
    // on the button after the next rebuild.
    m_apply = new QPushButton(m_model.isApplying() ? localized(u"Сохраняем…", u"Saving…") : m_model.applyTitle(), body);
    m_apply->setObjectName(u"people.review.apply"_s);
    m_apply->setDefault(true);
    m_apply->setEnabled(m_model.canApply());
    footer->addWidget(cancel);
    footer->addStretch(1);
    footer->addWidget(m_apply);
    column->addLayout(footer);
    connect(cancel, &QPushButton::clicked, this, [this] { m_model.close(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { m_model.applySelected(); });
    return body;
}

} // namespace talvor
