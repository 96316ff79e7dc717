/*
 * Paints and animates the capsules that stand over the shell: one for the meeting recording and
 * one for each queued job. The base capsule owns the outline, the fade, the hover and the spinner,
 * and asks its subclass for a content size and for the painting inside the padding. Both
 * subclasses follow a model's signal or a new job value, then update their size hint and repaint.
 * The column of job pills compares the queue with its own pills, lets removed ones fade out before
 * dropping them, and restacks after each change.
 */
#include "voice/view/RecordingOverlays.h"

#include "voice/meeting/MeetingTranscriber.h"
#include "audio/speech/TranscriptionSegment.h"
#include "core/LocalizedText.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/GlassSurface.h"
#include "toolkit/Motion.h"
#include "toolkit/ShellColors.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

// The size hint adds this shadow margin and the padding around the content, and painting takes
// them off again; both sides have to use the same constants or the content no longer fits its
// outline.
constexpr int margin = GlassSurface::capsuleShadowMargin;
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 8;
constexpr int spacing = 8;

QFont sized(QFont font, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Where a capsule's content stands within its outline.
QRect contentOf(const QRectF &capsule)
{
    return capsule.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding).toAlignedRect();
}

// The whole pixels `text` takes, its fraction rounded up, so that a width made from it holds
// the text without eliding it.
int widthOf(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// Digits of equal width keep the elapsed time from changing width each second. The style hint lets
// Qt pick another fixed-width font when the family is not found.
QFont monospaced(QFont font, int pixelSize)
{
    font.setFamilies({u"monospace"_s});
    font.setStyleHint(QFont::Monospace);
    return sized(font, pixelSize, QFont::DemiBold);
}

void paintSymbol(QPainter &painter, const QString &symbol, const QRectF &square, const QColor &color)
{
    SymbolIcon::icon(symbol, color).paint(&painter, square.toAlignedRect());
}

} // namespace

// --- The capsule ------------------------------------------------------------------------------

OverlayCapsule::OverlayCapsule(Motion &motion, QWidget *parent) : QAbstractButton(parent), m_motion(motion)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

// Content of 100 × 16 gives a capsule of 124 × 32, and the widget is larger by the shadow margin
// on every side.
QSize OverlayCapsule::sizeHint() const
{
    const QSize content = contentSize();
    return {content.width() + 2 * horizontalPadding + 2 * margin, content.height() + 2 * verticalPadding + 2 * margin};
}

void OverlayCapsule::enter()
{
    // One going out turns back from where it is.
    const qreal from = m_leaving ? m_presence : 0.0;
    m_leaving = false;
    if (m_presenceAnimation)
        m_presenceAnimation->stop();
    // Applied before the animation starts, because a new capsule has a presence of 1 and could
    // otherwise be painted once in full before fading in.
    setPresence(from);
    m_presenceAnimation = m_motion.animate(this, from, 1.0, presenceMilliseconds, Motion::spring(),
                                           [this](const QVariant &value) { setPresence(value.toReal()); });
}

void OverlayCapsule::leave(std::function<void()> gone)
{
    // Set before anything else, since `setPresence` gives the mouse back to a capsule that is not
    // leaving. The fade starts from the current presence, so a capsule caught halfway in goes out
    // from there without a jump.
    m_leaving = true;
    if (m_presenceAnimation)
        m_presenceAnimation->stop();
    // A capsule on its way out takes no more clicks or hovering; they go to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_presenceAnimation = m_motion.animate(
        this, m_presence, 0.0, presenceMilliseconds, Motion::spring(),
        [this](const QVariant &value) { setPresence(value.toReal()); }, std::move(gone));
}

// Each step of the fade passes through here. The signal lets a host move a capsule that does not
// scale by itself, such as the recording indicator.
void OverlayCapsule::setPresence(qreal presence)
{
    m_presence = presence;
    if (!m_leaving)
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    update();
    Q_EMIT presenceChanged();
}

void OverlayCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_presence);
    QRectF capsule = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    if (scalesWithPresence() && m_presence < 1) {
        // From 0.9 about the top-trailing corner; coming in, from a little above as well.
        const QPointF corner = capsule.topRight();
        const qreal scale = 0.9 + 0.1 * m_presence;
        // Moves the origin to the corner, scales, and moves back, so the corner stays fixed while
        // the rest shrinks towards it. At a presence of 0.5 the scale is 0.95, and an entering
        // capsule stands half of `margin - 2` px higher.
        painter.translate(corner.x(), corner.y() - (m_leaving ? 0.0 : (1 - m_presence) * (margin - 2)));
        painter.scale(scale, scale);
        painter.translate(-corner);
    }
    if (growsOnHover() && m_hover > 0) {
        // Up to 1.06 about the top-trailing corner.
        const qreal grow = 0.06 * m_hover;
        // Only the painted outline grows, into the shadow margin to the left and below; the widget
        // keeps its geometry, so its neighbours do not move. A 200 × 32 capsule fully hovered
        // gains 12 px on the left and about 2 px at the bottom.
        capsule.setLeft(capsule.left() - capsule.width() * grow);
        capsule.setBottom(capsule.bottom() + capsule.height() * grow);
    }
    GlassSurface::paintCard(painter, capsule, capsule.height() / 2, palette(), 0.12 + 0.10 * m_hover,
                            qRound(9 + 7 * m_hover), 4);
    // The content follows the grown outline, so while hovered it is wider than `restingContent`
    // and begins further left.
    paintContent(painter, contentOf(capsule));
}

QRect OverlayCapsule::restingContent() const
{
    return contentOf(QRectF(rect()).adjusted(margin, margin, -margin, -margin));
}

void OverlayCapsule::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void OverlayCapsule::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

// Starts from the present hover value, so a pointer that leaves midway eases back from there. A
// repeated report of the same state returns early and does not restart the spring.
void OverlayCapsule::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    if (m_hoverAnimation)
        m_hoverAnimation->stop();
    m_hoverAnimation = m_motion.animate(this, m_hover, hovered ? 1.0 : 0.0, hoverMilliseconds, Motion::bouncySpring(),
                                        [this](const QVariant &value) {
                                            m_hover = value.toReal();
                                            update();
                                        });
}

// The timer is made on the first spin, so capsules that never spin have none. Each tick turns the
// arc by 30°, which makes a full turn in 12 ticks or 960 ms.
void OverlayCapsule::setSpinning(bool spinning)
{
    if (spinning && !m_spin) {
        m_spin = new QTimer(this);
        m_spin->setInterval(80);
        connect(m_spin, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }
    if (m_spin)
        spinning ? m_spin->start() : m_spin->stop();
}

void OverlayCapsule::paintSpinner(QPainter &painter, const QRectF &square) const
{
    QPen pen(ShellColors::secondaryText(palette()), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = square.adjusted(1.5, 1.5, -1.5, -1.5);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise; the minus sign makes the
    // growing angle turn clockwise. The arc spans 270°, leaving a quarter open so that the turning
    // can be seen.
    painter.drawArc(ring, -m_angle * 16, 270 * 16);
}

// --- The recording indicator -------------------------------------------------------------------

RecordingIndicator::RecordingIndicator(MeetingTranscriber &transcriber, Motion &motion, QWidget *parent)
    : OverlayCapsule(motion, parent), m_transcriber(transcriber)
{
    setObjectName(u"transcription.indicator"_s);
    setToolTip(localized(u"Открыть запись встречи", u"Open meeting recording"));
    setAccessibleName(toolTip());
    // The texts and the elapsed time are read from the transcriber whenever they are needed, so a
    // change only has to set the spinner, announce the new size hint and repaint.
    connect(&m_transcriber, &MeetingTranscriber::changed, this, [this] {
        using State = MeetingTranscriber::State;
        const State state = m_transcriber.state();
        setSpinning(state == State::Preparing || state == State::Transcribing);
        updateGeometry();
        update();
    });
}

// A negative, infinite or undefined time is shown as zero rather than handed to the formatter.
QString RecordingIndicator::elapsedText(double seconds)
{
    return formatMinutesSeconds(std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0);
}

QString RecordingIndicator::stateText() const
{
    switch (m_transcriber.state()) {
    case MeetingTranscriber::State::Idle:
        return {};
    case MeetingTranscriber::State::Preparing:
        return localized(u"Подготовка записи…", u"Preparing recording…");
    case MeetingTranscriber::State::Recording:
        return localized(u"Запись", u"Recording");
    case MeetingTranscriber::State::Transcribing:
        return localized(u"Транскрипция…", u"Transcribing…");
    }
    return {};
}

// Safe to call whether or not the pulse is running: it is stopped first, so its loop count begins
// at 0 again and the first round grows. With reduced motion the dot stays at its full size and
// strength, and no animation runs.
void RecordingIndicator::restartPulse()
{
    if (m_pulse)
        m_pulse->stop();
    m_pulseValue = 0;
    if (motion().reduceMotion()) {
        m_pulseValue = 1;
        update();
        return;
    }
    if (!m_pulse) {
        m_pulse = new QVariantAnimation(this);
        m_pulse->setStartValue(0.0);
        m_pulse->setEndValue(1.0);
        m_pulse->setDuration(850);
        m_pulse->setEasingCurve(QEasingCurve::InOutSine);
        // Loops without end until `hideEvent` stops it. Two rounds of 850 ms make one beat, out
        // and back.
        m_pulse->setLoopCount(-1);
        connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            // Growing on even rounds, shrinking on odd ones.
            const double t = value.toDouble();
            m_pulseValue = m_pulse->currentLoop() % 2 == 0 ? t : 1 - t;
            update();
        });
    }
    m_pulse->start();
}

void RecordingIndicator::showEvent(QShowEvent *event)
{
    OverlayCapsule::showEvent(event);
    restartPulse();
}

void RecordingIndicator::hideEvent(QHideEvent *event)
{
    // No repaints are asked for while the indicator is hidden; `showEvent` starts the pulse anew.
    if (m_pulse)
        m_pulse->stop();
    OverlayCapsule::hideEvent(event);
}

// Mirrors the steps of `paintContent`, so a change to a gap, font or mark there has to be made
// here too. With an elapsed time of 40 px and a text of 50 px, recording takes 9 + 8 + 40 + 8 + 50
// + 8 = 123 px, and the chevron's 9 px make it 132.
QSize RecordingIndicator::contentSize() const
{
    const QString text = stateText();
    int width = 0;
    switch (m_transcriber.state()) {
    case MeetingTranscriber::State::Idle:
        break;
    case MeetingTranscriber::State::Recording:
        width = 9 + spacing + widthOf(monospaced(font(), 13), elapsedText(m_transcriber.elapsed()))
                + spacing + widthOf(sized(font(), 12), text) + spacing;
        break;
    case MeetingTranscriber::State::Preparing:
    case MeetingTranscriber::State::Transcribing:
        width = 13 + spacing + widthOf(sized(font(), 12, QFont::Medium), text) + spacing;
        break;
    }
    // The height is at least 16 px and grows with the monospaced font; it is the same in every
    // state, so the capsule does not change height between them.
    return {width + 9, std::max(16, QFontMetrics(monospaced(font(), 13)).height())};
}

void RecordingIndicator::paintContent(QPainter &painter, const QRect &content)
{
    int x = content.left();
    const int middle = content.center().y();
    const QString text = stateText();
    const MeetingTranscriber::State state = m_transcriber.state();
    if (state == MeetingTranscriber::State::Recording) {
        // The dot goes from about 5 px at 45% opacity to 9 px at full opacity. It shrinks about
        // its own centre within a fixed 9 px slot, so the time beside it stays put.
        const qreal scale = 0.55 + 0.45 * m_pulseValue;
        const qreal side = 9 * scale;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellColors::withOpacity(ShellColors::red, 0.45 + 0.55 * m_pulseValue));
        painter.drawEllipse(QRectF(x + (9 - side) / 2, middle - side / 2, side, side));
        x += 9 + spacing;
        painter.setFont(monospaced(font(), 13));
        painter.setPen(ShellColors::primary(palette()));
        const QString elapsed = elapsedText(m_transcriber.elapsed());
        painter.drawText(QRect(x, content.top(), content.width(), content.height()), Qt::AlignVCenter, elapsed);
        // Measured with the font still set on the painter, so it has to come before the change to
        // the smaller font.
        x += painter.fontMetrics().horizontalAdvance(elapsed) + spacing;
        painter.setFont(sized(font(), 12));
        painter.setPen(ShellColors::secondaryText(palette()));
        painter.drawText(QRect(x, content.top(), content.width(), content.height()), Qt::AlignVCenter, text);
        x += painter.fontMetrics().horizontalAdvance(text) + spacing;
    } else if (!text.isEmpty()) {
        paintSpinner(painter, QRectF(x, middle - 6.5, 13, 13));
        x += 13 + spacing;
        painter.setFont(sized(font(), 12, QFont::Medium));
        painter.setPen(ShellColors::primary(palette()));
        painter.drawText(QRect(x, content.top(), content.width(), content.height()), Qt::AlignVCenter, text);
        x += painter.fontMetrics().horizontalAdvance(text) + spacing;
    }
    paintSymbol(painter, u"chevron.up"_s, QRectF(x, middle - 4.5, 9, 9), ShellColors::primary(palette(), 0.4));
}

// --- Job pills -------------------------------------------------------------------------------

MLJobPill::MLJobPill(MLJobQueue::Job job, std::function<void()> open, Motion &motion, QWidget *parent)
    : OverlayCapsule(motion, parent), m_job(std::move(job))
{
    setObjectName(u"transcription.job."_s + m_job.id.toString(QUuid::WithoutBraces));
    setAccessibleName(m_job.title);
    // The kind is looked up at the click, from the job the pill holds by then. An empty `open` is
    // allowed and makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [this, open = std::move(open)] {
        if (m_job.kind == MLJobQueue::Kind::Transcription && open)
            open();
    });
    setSpinning(m_job.state == MLJobQueue::JobState::Running);
    if (m_job.kind != MLJobQueue::Kind::Transcription)
        setCursor(Qt::ArrowCursor);
}

void MLJobPill::setJob(const MLJobQueue::Job &job)
{
    if (job == m_job)
        return;
    // Compared before `m_job` is overwritten, because the old state is needed to see the change. A
    // pill created for an already finished job has its check mark in place at once, as `m_check`
    // starts at 1.
    const bool finishes = job.state == MLJobQueue::JobState::Finished && m_job.state != MLJobQueue::JobState::Finished;
    m_job = job;
    setSpinning(m_job.state == MLJobQueue::JobState::Running);
    if (finishes) {
        if (m_checkAnimation)
            m_checkAnimation->stop();
        m_check = 0;
        m_checkAnimation = motion().animate(this, 0.0, 1.0, presenceMilliseconds, Motion::bouncySpring(),
                                            [this](const QVariant &value) {
                                                m_check = value.toReal();
                                                update();
                                            });
    }
    // The title or the "queued" text may have changed, and with them the width.
    updateGeometry();
    update();
}

QString MLJobPill::queuedText() const
{
    return localized(u"в очереди", u"queued");
}

// Capped at 320 px in all, mark included. A running job thus has 320 - 13 - 8 = 299 px for its
// title, and a longer one is elided by `titleIn`.
QSize MLJobPill::contentSize() const
{
    int width = 13 + spacing + widthOf(sized(font(), 12, QFont::Medium), m_job.title);
    if (m_job.state == MLJobQueue::JobState::Queued)
        width += spacing + widthOf(sized(font(), 11), queuedText());
    return {std::min(width, 320), 16};
}

// Takes the room of the mark and, while the job waits, of the "queued" text off first, so a long
// title is shortened and "queued" stays whole. In 320 px with a "queued" of 50 px, the title gets
// 320 - 21 - 58 = 241 px. Content too narrow for these gives a width of 0, not a negative one.
QString MLJobPill::titleIn(const QFontMetricsF &metrics, const QRect &content) const
{
    const int queuedWidth = m_job.state == MLJobQueue::JobState::Queued
                                ? spacing + widthOf(sized(font(), 11), queuedText())
                                : 0;
    return metrics.elidedText(m_job.title, Qt::ElideRight, std::max(0, content.width() - 13 - spacing - queuedWidth));
}

QString MLJobPill::shownTitle() const
{
    return titleIn(QFontMetricsF(sized(font(), 12, QFont::Medium)), restingContent());
}

void MLJobPill::paintContent(QPainter &painter, const QRect &content)
{
    int x = content.left();
    const int middle = content.center().y();
    const QRectF mark(x, middle - 6.5, 13, 13);
    switch (m_job.state) {
    case MLJobQueue::JobState::Queued:
        paintSymbol(painter, u"clock"_s, mark.adjusted(0.5, 0.5, -0.5, -0.5), ShellColors::secondaryText(palette()));
        break;
    case MLJobQueue::JobState::Running:
        paintSpinner(painter, mark);
        break;
    case MLJobQueue::JobState::Finished: {
        // Fading in as it grows from 0.4 about its centre.
        const qreal side = 13 * (0.4 + 0.6 * m_check);
        QRectF check(0, 0, side, side);
        check.moveCenter(mark.center());
        const qreal opacity = painter.opacity();
        // `setOpacity` replaces the painter's value, so the capsule's own fade is multiplied in
        // here and restored afterwards for the title.
        painter.setOpacity(opacity * std::clamp(m_check, 0.0, 1.0));
        paintSymbol(painter, u"checkmark.circle.fill"_s, check, ShellColors::green);
        painter.setOpacity(opacity);
        break;
    }
    }
    x += 13 + spacing;
    painter.setFont(sized(font(), 12, QFont::Medium));
    painter.setPen(ShellColors::primary(palette()));
    const QString title = titleIn(QFontMetricsF(painter.font(), painter.device()), content);
    painter.drawText(QRect(x, content.top(), content.width(), content.height()), Qt::AlignVCenter, title);
    if (m_job.state == MLJobQueue::JobState::Queued) {
        // Advances by the elided title rather than the full one, and before the font changes.
        x += painter.fontMetrics().horizontalAdvance(title) + spacing;
        painter.setFont(sized(font(), 11));
        painter.setPen(ShellColors::primary(palette(), 0.4));
        painter.drawText(QRect(x, content.top(), content.width(), content.height()), Qt::AlignVCenter, queuedText());
    }
}

MLJobPills::MLJobPills(MLJobQueue &jobs, std::function<void()> open, Motion &motion, QWidget *parent)
    : QWidget(parent), m_jobs(jobs), m_open(std::move(open)), m_motion(motion)
{
    setObjectName(u"transcription.jobs"_s);
    connect(&m_jobs, &MLJobQueue::jobsChanged, this, &MLJobPills::follow);
    // Jobs already in the queue get their pills now; the signal only tells of later changes.
    follow();
}

// Pills on their way out are missing here, as they have already left `m_pills`; `drawnPills` still
// has them.
QList<MLJobPill *> MLJobPills::pills() const
{
    QList<MLJobPill *> shown;
    for (const MLJobQueue::Job &job : m_jobs.jobs()) {
        if (MLJobPill *pill = m_pills.value(job.id))
            shown.append(pill);
    }
    return shown;
}

QList<MLJobPill *> MLJobPills::drawnPills() const
{
    QList<MLJobPill *> drawn;
    for (const QPointer<MLJobPill> &pill : m_drawn) {
        if (pill)
            drawn.append(pill);
    }
    return drawn;
}

namespace {

// A capsule's wish, or the fixed size of a column of them.
QSize stackedSize(const QWidget *widget)
{
    const QSize hint = widget->sizeHint();
    return hint.isValid() ? hint : widget->size();
}

} // namespace

// The gap is negative, 8 - 32 = -24, and is added from the second capsule on. Two capsules of 64
// px give 64 + 64 - 24 = 104; an empty list gives 0.
int MLJobPills::stackedHeight(const QList<QWidget *> &capsules)
{
    int height = 0;
    for (QWidget *capsule : capsules)
        height += stackedSize(capsule).height() + (height ? capsuleGap : 0);
    return height;
}

// Uses the same sizes and gap as `stackedHeight`, so a host sized by that holds the column
// exactly. From a top of 0, capsules 64 px high start at 0, 40 and 80.
void MLJobPills::stack(const QList<QWidget *> &capsules, int right, int top)
{
    // The capsules' shadow margins overlap: `gap` px between the capsules themselves.
    int y = top;
    for (QWidget *capsule : capsules) {
        const QSize size = stackedSize(capsule);
        capsule->setGeometry(right - size.width(), y, size.width(), size.height());
        y += size.height() + capsuleGap;
    }
}

// Brings the pills in line with the queue in two passes: the first adds and updates, the second
// sends away those whose job is gone. `m_pills` knows only jobs still in the queue, while
// `m_drawn` also keeps the pills fading out. A job that returns during its old pill's fade
// therefore gets a new pill.
void MLJobPills::follow()
{
    QSet<QUuid> present;
    for (const MLJobQueue::Job &job : m_jobs.jobs()) {
        present.insert(job.id);
        MLJobPill *pill = m_pills.value(job.id);
        if (!pill) {
            pill = new MLJobPill(job, m_open, m_motion, this);
            m_pills.insert(job.id, pill);
            m_drawn.append(pill);
            // Qt does not show a child added to an already visible parent by itself.
            pill->show();
            pill->enter();
        }
        pill->setJob(job);
    }
    for (auto it = m_pills.begin(); it != m_pills.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // Copied before the erase, which destroys the stored entry. The erase returns the next
        // entry, so the loop goes on from there without a step of its own.
        const QPointer<MLJobPill> pill = it.value();
        it = m_pills.erase(it);
        if (!pill)
            continue;
        // It goes out in its place; the others close up once it has gone. Its own animation
        // may be what reports that: it is deleted afterwards.
        pill->leave([this, pill] {
            // Taken out of the drawn list before `restack`, so the others close the gap now rather
            // than when the deferred deletion happens.
            m_drawn.removeAll(pill);
            if (pill) {
                pill->hide();
                pill->deleteLater();
            }
            restack();
        });
    }
    restack();
}

// Pills deleted elsewhere have turned into null pointers and are dropped first. The column then
// takes the width of its widest pill and the others align to its right edge; without pills it
// shrinks to 0 × 0.
void MLJobPills::restack()
{
    m_drawn.removeAll(QPointer<MLJobPill>());
    QList<QWidget *> capsules;
    int width = 0;
    for (MLJobPill *pill : drawnPills()) {
        capsules.append(pill);
        width = std::max(width, pill->sizeHint().width());
    }
    setFixedSize(width, stackedHeight(capsules));
    stack(capsules, width, 0);
    // Sent last, when the column's size and the pills' places are final, so a host can lay itself
    // out from them.
    Q_EMIT pillsChanged();
}

} // namespace talvor
