/*
 * Builds the card for one fixed step of the tour and passes its buttons' clicks on to the tour
 * object. All texts, the symbol and the set of buttons are chosen once in the constructor from the
 * step; nothing here changes them when the tour moves on. The card keeps no progress of its own,
 * and Return takes the same path as a click on the next button.
 */
#include "shell/view/LiveOnboardingCard.h"

#include "core/LocalizedText.h"
#include "shell/model/LiveOnboarding.h"
#include "toolkit/Divider.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvor {
namespace {

// The step's symbol centred on a 42 px square of the accent at 12 %.
class StepBadge : public QWidget {
public:
    StepBadge(const QString &symbol, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(42, 42);
        auto *icon = new SymbolView(symbol, 24, this);
        icon->setTone(SymbolView::Tone::Accent);
        // Centres the 24 px symbol by hand, as the badge has no layout: (42 - 24) / 2 = 9.
        icon->setGeometry(9, 9, 24, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(square, ShellColors::withOpacity(ShellColors::accent(palette()), 0.12));
    }
};

} // namespace

LiveOnboardingCard::LiveOnboardingCard(LiveOnboarding &tour, LiveOnboardingStep step, QWidget *parent)
    : QWidget(parent), m_tour(tour), m_step(step)
{
    setObjectName(QStringLiteral("shell.onboardingCard"));
    setFixedWidth(width);
    // Lets the card itself take the focus by Tab or click, so that keyPressEvent() gets Return
    // even when no button is focused.
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    const QString stepLine = LiveOnboardingSteps::stepLine(step);
    const QString title = LiveOnboardingSteps::title(step);
    const QString body = LiveOnboardingSteps::body(step);
    column->addWidget(new ShellLabel(stepLine, 11, QFont::DemiBold, ShellLabel::secondary, this));

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new StepBadge(LiveOnboardingSteps::symbol(step), this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(7);
    auto *titleLabel = new ShellLabel(title, 15, QFont::DemiBold, 1.0, this);
    titleLabel->setWordWrap(true);
    auto *bodyLabel = new ShellLabel(body, 13, QFont::Normal, ShellLabel::secondary, this);
    bodyLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(bodyLabel);
    // The stretch gives the texts the rest of the row: 350 px less 40 of margins, 42 of badge and
    // 12 of spacing leaves 256 px to wrap in.
    row->addLayout(texts, 1);
    column->addLayout(row);

    column->addWidget(new Divider(Qt::Horizontal, 0.12, this));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_skip = new QPushButton(localized(u"Пропустить", u"Skip tour"), this);
    buttons->addWidget(m_skip);
    buttons->addSpacing(12);
    buttons->addStretch(1);
    const bool first = step == LiveOnboardingStep::TaskLists;
    // Raw values count from 0, so among five steps the last one has the value 4.
    const bool last = LiveOnboardingSteps::rawValue(step) == LiveOnboardingSteps::count - 1;
    // On the first step m_back keeps its null default, which backButton() hands to callers.
    if (!first) {
        m_back = new QPushButton(localized(u"Назад", u"Back"), this);
        buttons->addWidget(m_back);
        connect(m_back, &QPushButton::clicked, this, [this] { m_tour.previousStep(); });
    }
    m_next = new QPushButton(last ? localized(u"Готово", u"Finish") : localized(u"Далее", u"Next"), this);
    m_next->setDefault(true);
    buttons->addWidget(m_next);
    column->addLayout(buttons);

    connect(m_skip, &QPushButton::clicked, this,
            [this] { m_tour.endOnboarding(AppSettings::OnboardingStatus::Skipped); });
    connect(m_next, &QPushButton::clicked, this, [this] { m_tour.nextStep(); });

    // Joins the three texts into one name, so a screen reader can read the whole card when it gets
    // the focus.
    setAccessibleName(QStringList{stepLine, title, body}.join(QStringLiteral(". ")));
}

void LiveOnboardingCard::keyPressEvent(QKeyEvent *event)
{
    // Qt's own handling of Return for a default button belongs to QDialog, and this is a plain
    // QWidget, so the key is passed to the button here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_next->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace talvor
