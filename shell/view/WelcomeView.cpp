/*
 * Builds the welcome screen from labels and buttons in nested layouts, and paints the backdrop,
 * the mark and the card's veil itself behind them. Three methods set the variable parts again from
 * scratch: updateColors() after a palette change, updateBusy() when a start begins or ends,
 * resizeEvent() for a new size. A click on either start button goes through choose(), which holds
 * both buttons off until the caller's task has ended. The illustration is kept as a pixmap between
 * paints and drawn anew only when its size or its light or dark scheme changes.
 */
#include "shell/view/WelcomeView.h"

#include "core/LocalizedText.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <cmath>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

QColor foreground(bool dark)
{
    return dark ? QColor(Qt::white) : QColor(Qt::black);
}

// A ridge of hills across the bottom of `size`: its base height, its swell and its phase.
QPainterPath ridge(QSizeF size, qreal base, qreal swell, qreal phase)
{
    QPainterPath path;
    path.moveTo(0, size.height());
    const int steps = 48;
    // The loop includes its end, so it places 49 points and the last one falls exactly on the
    // right edge (x = width * 48 / 48). Stopping one earlier would leave a slanting cut there.
    for (int step = 0; step <= steps; ++step) {
        const qreal x = size.width() * step / steps;
        const qreal t = qreal(step) / steps;
        // The weights 0.55 and 0.45 add up to 1, so the wave stays within one swell of the base. A
        // base of 0.36 and a swell of 0.07 keep the crest between 0.57 and 0.71 of the height,
        // measured from the top.
        const qreal y = size.height() * (1.0 - base)
            - swell * size.height() * (0.55 * std::sin(t * 5.1 + phase) + 0.45 * std::sin(t * 11.3 + phase * 1.7));
        path.lineTo(x, y);
    }
    path.lineTo(size.width(), size.height());
    path.closeSubpath();
    return path;
}

// The program's mark: a rounded square in the accent's hues with a white check and a bar.
void paintLogo(QPainter &painter, const QRectF &rect)
{
    // The pen, the hint and the translation set below must not reach the caller, which goes on
    // drawing the card in widget coordinates with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(rect.topLeft(), rect.bottomRight());
    fill.setColorAt(0, WelcomeView::accent.lighter(112));
    fill.setColorAt(1, QColor(118, 86, 196));
    QPainterPath square;
    square.addRoundedRect(rect, rect.width() * 0.23, rect.width() * 0.23);
    painter.fillPath(square, fill);
    // The strokes are laid out on a grid of 24 units across the square, so they scale with it: at
    // a width of 144 a unit is 6 px and the pen 14.4 px wide.
    const qreal unit = rect.width() / 24.0;
    QPen pen(Qt::white, 2.4 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Only the strokes need the shifted origin. The square above was filled in the coordinates of
    // `rect`, so it has to be painted before this.
    painter.translate(rect.topLeft());
    painter.drawLine(QPointF(6 * unit, 7.5 * unit), QPointF(18 * unit, 7.5 * unit));
    QPainterPath check;
    check.moveTo(7 * unit, 13.5 * unit);
    check.lineTo(10.5 * unit, 17 * unit);
    check.lineTo(17.5 * unit, 11 * unit);
    painter.drawPath(check);
    painter.restore();
}

} // namespace

const QString WelcomeView::poem = u"露の世は\n露の世ながら\nさりながら"_s;
const QColor WelcomeView::accent = QColor::fromRgbF(0.93f, 0.45f, 0.55f, 1.0f);

WelcomeView::WelcomeView(StartAction onStart, QWidget *parent) : QWidget(parent), m_onStart(std::move(onStart))
{
    setObjectName(u"shell.welcome"_s);
    // The column at the leading edge, centred in the height; its width follows the window.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(this);
    // This stretch and the equal one after the column share the spare height, which keeps the
    // column in the middle.
    outer->addStretch(1);
    // No alignment here or below: an aligned item loses its height for width.
    outer->addWidget(m_column);
    outer->addStretch(1);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(26);

    m_poem = new ShellLabel(poem, 26, QFont::Normal, 1.0, m_column);
    m_poem->setObjectName(u"shell.welcome.poem"_s);
    // A changed copy of the label's own font keeps the weight it was created with. The size of 26
    // holds only until resizeEvent() fits it to the window.
    QFont serif = m_poem->font();
    serif.setStyleHint(QFont::Serif);
    serif.setFamilies({u"Noto Serif CJK JP"_s, u"Noto Serif"_s, u"DejaVu Serif"_s, u"serif"_s});
    m_poem->setFont(serif);
    m_poem->setAlignment(Qt::AlignHCenter);
    // The opacity is stored beside the label because updateColors() sets colour and opacity
    // together. A label left out of this list would not follow a change between light and dark.
    m_tintedLabels.append({m_poem, 1.0});
    column->addWidget(m_poem);

    auto *attribution = new ShellLabel(
        localized(u"— Кобаяси Исса (1763–1828)", u"— Kobayashi Issa (1763–1828)"), 13, QFont::Normal, 0.6, m_column);
    attribution->setAlignment(Qt::AlignHCenter);
    m_tintedLabels.append({attribution, 0.6});
    column->addWidget(attribution);

    // A plain widget that only gives the card its place and layout. Its background and outline are
    // painted by paintEvent() at this widget's position.
    m_card = new QWidget(m_column);
    m_card->setObjectName(u"shell.welcome.card"_s);
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(16, 16, 16, 16);
    card->setSpacing(12);
    m_cardSymbol = new SymbolView(u"sparkles.rectangle.stack"_s, 24, m_card);
    card->addWidget(m_cardSymbol, 0, Qt::AlignHCenter);
    // Texts enter the card's layout in the order of the calls, so moving a call moves the text on
    // screen. Word wrap lets them grow in height when resizeEvent() narrows the card.
    const auto addText = [&](const QString &text, int size, QFont::Weight weight, qreal opacity) {
        auto *label = new ShellLabel(text, size, weight, opacity, m_card);
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        m_tintedLabels.append({label, opacity});
        card->addWidget(label);
        return label;
    };
    addText(localized(u"Короткий тур по Talvor", u"A quick tour of Talvor"), 16, QFont::DemiBold, 0.94);
    addText(localized(u"Покажем главное прямо на вашем календаре. 5 шагов, меньше минуты.",
                      u"We’ll show you the essentials right on your calendar. 5 steps, less than a minute."),
            11, QFont::Normal, 0.68);
    // Reserves a strip 1 px high in the layout. paintEvent() looks the divider up by its object
    // name to draw the line, so the name has to be the same in both places.
    auto *divider = new QFrame(m_card);
    divider->setObjectName(u"shell.welcome.divider"_s);
    divider->setFixedHeight(1);
    card->addWidget(divider);
    addText(localized(u"Разрешения под вашим контролем", u"Permissions stay under your control"), 13, QFont::DemiBold,
            0.9);
    addText(localized(u"Для тура нужен доступ к календарям и напоминаниям. Можно выбрать «Открыть без тура» и сразу "
                      u"пользоваться заметками без этих разрешений. Доступ к микрофону понадобится только при записи "
                      u"или диктовке.",
                      u"The tour needs access to your calendars and reminders. Choose “Open without tour” to start "
                      u"using notes without these permissions. Microphone access is only needed for recording or "
                      u"dictation."),
            12, QFont::Normal, 0.68);

    // Created without a text: updateBusy(), called at the end of the constructor, gives it the
    // label and icon for the current state.
    m_start = new QPushButton(m_card);
    m_start->setObjectName(u"shell.welcome.start"_s);
    m_start->setMinimumSize(210, 34);
    QFont startFont = m_start->font();
    startFont.setPixelSize(13);
    startFont.setWeight(QFont::DemiBold);
    m_start->setFont(startFont);
    m_start->setDefault(true);
    m_start->setIconSize(QSize(13, 13));
    card->addWidget(m_start, 0, Qt::AlignHCenter);

    m_withoutTour = new QPushButton(localized(u"Открыть без тура", u"Open without tour"), m_card);
    m_withoutTour->setObjectName(u"shell.welcome.withoutTour"_s);
    m_withoutTour->setMinimumSize(160, 28);
    card->addWidget(m_withoutTour, 0, Qt::AlignHCenter);

    m_privacy = new QPushButton(localized(u"Политика конфиденциальности", u"Privacy Policy"), m_card);
    m_privacy->setObjectName(u"shell.welcome.privacy"_s);
    m_privacy->setFlat(true);
    m_privacy->setCursor(Qt::PointingHandCursor);
    QFont linkFont = m_privacy->font();
    linkFont.setPixelSize(11);
    linkFont.setUnderline(true);
    m_privacy->setFont(linkFont);
    card->addWidget(m_privacy, 0, Qt::AlignHCenter);

    // The spacer is 6 - 26 = -20 px, which takes back most of the column's regular spacing and
    // brings the card closer to the attribution than the attribution is to the poem.
    column->addSpacing(6 - column->spacing());
    auto *cardRow = new QHBoxLayout;
    cardRow->addStretch(1);
    cardRow->addWidget(m_card);
    cardRow->addStretch(1);
    column->addLayout(cardRow);

    // The returned task is dropped on purpose. A QCoro task starts at once and runs on without its
    // handle, so the slot returns at the first real wait.
    connect(m_start, &QPushButton::clicked, this, [this] { choose(true); });
    connect(m_withoutTour, &QPushButton::clicked, this, [this] { choose(false); });
    // Does not go through choose(), and updateBusy() leaves this button alone, so the policy can
    // still be opened while a start is running.
    connect(m_privacy, &QPushButton::clicked, this,
            [] { DesktopServices::openBundledResource(u"PrivacyPolicy"_s, u"html"_s); });
    // Both calls touch labels and buttons made above, so they have to come after the last of them.
    updateColors();
    updateBusy();
}

// Kept apart from m_starting, so that the end of one start does not enable the buttons while the
// other is still running.
void WelcomeView::setBootstrapping(bool bootstrapping)
{
    m_bootstrapping = bootstrapping;
    updateBusy();
}

// Runs the caller's action for one choice and keeps the view busy meanwhile. A second call during
// that time returns without effect, even if it does not come from a button.
QCoro::Task<> WelcomeView::choose(bool startTour)
{
    if (isBusy())
        co_return;
    // Set before the action is called, because the action's task begins to run inside that call
    // and could lead back here before it first waits.
    m_starting = true;
    updateBusy();
    // The view may be deleted while the task is awaited, for instance when the action replaces the
    // screen. After the wait no member may be touched until this pointer has been checked.
    QPointer<WelcomeView> self(this);
    QCoro::Task<> starting = m_onStart(startTour);
    co_await starting;
    if (!self)
        co_return;
    m_starting = false;
    // The buttons come back only if no start is announced through setBootstrapping() either, since
    // isBusy() joins both flags.
    updateBusy();
}

void WelcomeView::updateBusy()
{
    const bool busy = isBusy();
    m_start->setEnabled(!busy);
    m_withoutTour->setEnabled(!busy);
    m_start->setIcon(busy ? SymbolIcon::icon(u"clock"_s, Qt::white) : QIcon());
    m_start->setText(busy ? localized(u"Ждём вашего ответа о доступе…", u"Waiting for your answer about access…")
                          : localized(u"Начать тур", u"Start tour"));
}

// The start button's colours come from its style sheet, where the disabled state needs the
// #AARRGGBB form: the plain name() of a colour leaves out its alpha. Palette and style changes
// here are made on children, so they do not bring a palette change back to this view and start the
// method again.
void WelcomeView::updateColors()
{
    const bool dark = ShellColors::isDark(palette());
    const QColor fg = foreground(dark);
    for (const auto &[label, opacity] : std::as_const(m_tintedLabels)) {
        label->setBaseColor(fg);
        label->setOpacity(opacity);
    }
    m_cardSymbol->setTint(ShellColors::withOpacity(fg, 0.8));
    // The prominent button in the accent, whatever the desktop's button style.
    m_start->setStyleSheet(u"QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                           u" padding: 7px 18px; }"
                           u" QPushButton:hover { background: %2; }"
                           u" QPushButton:disabled { background: %3; color: rgba(255, 255, 255, 210); }"_s
                               .arg(accent.darker(112).name(), accent.darker(122).name(),
                                    ShellColors::withOpacity(accent, 0.6).name(QColor::HexArgb)));
    // Changing a copy of the button's palette leaves its other roles as they are.
    QPalette link = m_privacy->palette();
    link.setColor(QPalette::ButtonText, ShellColors::withOpacity(fg, 0.75));
    m_privacy->setPalette(link);
    // The illustration, the veil and the divider are painted by this view and depend on the scheme
    // too, so it has to repaint along with its children.
    update();
}

void WelcomeView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateColors();
}

// 2.2 % of the width, at most 26: a width of 1000 gives 22, and 1180 gives 25.96, rounded to 26.
// There is no lower bound here; resizeEvent() applies one of 10 when it sets the font.
int WelcomeView::poemPixelSize() const
{
    return std::min(int(std::lround(0.022 * width())), 26);
}

// The column is a direct child, so its geometry is already in this view's coordinates.
QRect WelcomeView::columnRect() const
{
    return m_column->geometry();
}

// Derives the measures from the new size. At 1180 × 770 the mark is 142 px wide at (59, 46), the
// column 625 px and the card 390 px. The card shrinks with the column once the column is narrower
// than 390.
void WelcomeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int logoWidth = std::min(int(std::lround(0.12 * w)), 150);
    m_logo = QRect(int(std::lround(0.05 * w)), int(std::lround(0.06 * h)), logoWidth, logoWidth);

    QFont serif = m_poem->font();
    // The lower bound keeps the poem legible, and keeps the size above 0, which QFont requires, in
    // a very narrow window.
    serif.setPixelSize(std::max(10, poemPixelSize()));
    m_poem->setFont(serif);

    const int columnWidth = int(std::lround(0.53 * w));
    m_column->setFixedWidth(columnWidth);
    m_card->setFixedWidth(std::min(390, columnWidth));
}

QPixmap WelcomeView::banner() const
{
    const bool dark = ShellColors::isDark(palette());
    // The cache is compared in device pixels, so a move to a screen with another scale renders the
    // picture again: 1180 × 770 at a ratio of 2 needs 2360 × 1540 pixels.
    const QSize pixels = size() * devicePixelRatioF();
    if (!m_banner.isNull() && m_banner.size() == pixels && m_bannerDark == dark)
        return m_banner;
    QPixmap pixmap(pixels);
    // Has to be set before the painter is opened; everything below is then drawn in logical
    // coordinates at the full resolution.
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF area = size();
    QLinearGradient sky(0, 0, 0, area.height());
    sky.setColorAt(0, dark ? QColor(17, 22, 46) : QColor(247, 240, 232));
    sky.setColorAt(0.65, dark ? QColor(44, 32, 66) : QColor(244, 222, 224));
    sky.setColorAt(1, dark ? QColor(60, 36, 70) : QColor(232, 236, 246));
    painter.fillRect(QRectF(QPointF(0, 0), area), sky);

    // A low moon (a pale sun in the light picture) with its glow, on the right.
    const QPointF moon(area.width() * 0.76, area.height() * 0.34);
    const qreal radius = std::min(area.width(), area.height()) * 0.09;
    // Past its radius the gradient goes on with its last colour, which is transparent, so filling
    // the whole area changes only the surroundings of the moon.
    QRadialGradient glow(moon, radius * 4.5);
    glow.setColorAt(0, dark ? QColor(255, 214, 228, 90) : QColor(255, 190, 196, 120));
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(QRectF(QPointF(0, 0), area), glow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor(250, 232, 238) : QColor(246, 154, 168));
    painter.drawEllipse(moon, radius, radius);

    const QColor far = dark ? QColor(52, 44, 86) : QColor(226, 202, 214);
    const QColor middle = dark ? QColor(36, 30, 62) : QColor(206, 180, 200);
    const QColor near = dark ? QColor(20, 18, 38) : QColor(184, 160, 186);
    // Painted from back to front. The ridges reach down to the bottom edge, so a nearer, lower one
    // covers the foot of the one behind it.
    painter.fillPath(ridge(area, 0.36, 0.07, 0.4), far);
    painter.fillPath(ridge(area, 0.24, 0.06, 2.1), middle);
    painter.fillPath(ridge(area, 0.11, 0.05, 4.0), near);
    // Ended before the assignment, so that the cache can share the finished pixels instead of
    // copying a pixmap that is still being painted on.
    painter.end();
    m_banner = pixmap;
    m_bannerDark = dark;
    return m_banner;
}

// The illustration covers the whole view, so it has to come first. Child widgets paint after this
// method and therefore appear on top of the card's veil.
void WelcomeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, banner());
    paintLogo(painter, QRectF(m_logo));

    // The card: a thin veil of the window colour in a rounded rectangle, outlined faintly.
    const bool dark = ShellColors::isDark(palette());
    // The card lies inside the column, so its own geometry is relative to the column and has to be
    // mapped into this view.
    const QRectF card(m_card->mapTo(this, QPoint(0, 0)), m_card->size());
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(card, 14, 14);
    painter.fillPath(shape, dark ? QColor(24, 22, 40, 150) : QColor(255, 255, 255, 150));
    painter.setPen(QPen(ShellColors::withOpacity(foreground(dark), 0.10), 1));
    painter.drawPath(shape);
    const QWidget *divider = m_card->findChild<QWidget *>(u"shell.welcome.divider"_s);
    if (divider)
        painter.fillRect(QRect(divider->mapTo(this, QPoint(0, 0)), divider->size()),
                         ShellColors::withOpacity(foreground(dark), 0.5 * 0.2));
}

} // namespace talvor
