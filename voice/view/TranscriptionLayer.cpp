#include "voice/view/TranscriptionLayer.h"

#include "voice/meeting/MeetingTranscriber.h"
#include "voice/view/RecordingOverlays.h"
#include "toolkit/FirstField.h"
#include "toolkit/GlassSurface.h"
#include "toolkit/Motion.h"

#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

constexpr int shadow = GlassSurface::panelShadowMargin;
constexpr int capsuleShadow = GlassSurface::capsuleShadowMargin;

// The floating card the panel sits on; Escape inside it puts the panel away.
class PanelCard : public QWidget {
public:
    PanelCard(std::function<void()> onEscape, QWidget *parent) : QWidget(parent), m_onEscape(std::move(onEscape))
    {
        setObjectName(u"transcription.card"_s);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(shadow, shadow, shadow, shadow);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(shadow, shadow, -shadow, -shadow);
        GlassSurface::paintPanel(painter, card, palette());
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            m_onEscape();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_onEscape;
};

// Draws the card faded and scaled about its centre while it comes and goes.
class ScaleFade : public QGraphicsEffect {
public:
    static constexpr qreal smallest = 0.96;

    explicit ScaleFade(QObject *parent) : QGraphicsEffect(parent) {}

    qreal presence() const { return m_presence; }
    void setPresence(qreal presence)
    {
        m_presence = presence;
        update();
    }

    // The movement under way, stopped before another starts.
    QPointer<QVariantAnimation> movement;

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (picture.isNull())
            return;
        const QRectF area(offset, picture.deviceIndependentSize());
        const qreal scale = smallest + (1 - smallest) * m_presence;
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(painter->opacity() * std::clamp(m_presence, 0.0, 1.0));
        painter->translate(area.center());
        painter->scale(scale, scale);
        painter->translate(-area.center());
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    qreal m_presence = 0;
};

constexpr int cardMilliseconds = 340;

ScaleFade *scaleFade(QWidget *card)
{
    return card ? dynamic_cast<ScaleFade *>(card->graphicsEffect()) : nullptr;
}

// Runs `card`'s presence to `to`, then `done`; the effect goes once the card is in place.
void moveCard(QWidget *card, const Motion &motion, qreal to, std::function<void()> done = {})
{
    ScaleFade *effect = scaleFade(card);
    if (!effect) {
        effect = new ScaleFade(card);
        effect->setPresence(to > 0 ? 0 : 1);
        card->setGraphicsEffect(effect);
    }
    if (effect->movement)
        effect->movement->stop();
    const QPointer<QWidget> owner(card);
    const QPointer<ScaleFade> kept(effect);
    // The card owns the movement: the effect goes as the movement ends.
    QVariantAnimation *movement = motion.animate(
        card, effect->presence(), to, cardMilliseconds, Motion::spring(),
        [effect](const QVariant &value) { effect->setPresence(value.toReal()); },
        [owner, to, done = std::move(done)] {
            // In place it is drawn as it is, sharp and without the effect's cost.
            if (owner && to >= 1)
                owner->setGraphicsEffect(nullptr);
            if (done)
                done();
        });
    // Without motion the movement has ended already, and the effect may have gone with it.
    if (kept)
        kept->movement = movement;
}

} // namespace

TranscriptionLayer::TranscriptionLayer(MeetingTranscriber &transcriber, MLJobQueue &jobs,
                                       TranscriptionPanelServices services, Host host, Motion &motion, QWidget *parent)
    : QWidget(parent), m_transcriber(transcriber), m_services(std::move(services)), m_host(std::move(host)),
      m_motion(motion)
{
    setObjectName(u"transcription.layer"_s);
    m_indicator = new RecordingIndicator(m_transcriber, motion, this);
    m_indicator->hide();
    connect(m_indicator, &QAbstractButton::clicked, this, &TranscriptionLayer::openPanel);
    connect(m_indicator, &OverlayCapsule::presenceChanged, this, &TranscriptionLayer::place);
    m_pills = new MLJobPills(jobs, [this] { openPanel(); }, motion, this);
    connect(&m_transcriber, &MeetingTranscriber::changed, this, &TranscriptionLayer::place);
    connect(m_pills, &MLJobPills::pillsChanged, this, &TranscriptionLayer::place);
    refresh();
}

void TranscriptionLayer::hidePanel()
{
    if (m_host.shown && m_host.shown() && m_host.setShown)
        m_host.setShown(false);
}

void TranscriptionLayer::openPanel()
{
    if (m_host.shown && !m_host.shown() && m_host.setShown)
        m_host.setShown(true);
}

void TranscriptionLayer::refresh()
{
    const bool shown = m_host.shown && m_host.shown();
    if (shown && !m_panel)
        enterCard();
    else if (!shown && m_card)
        leaveCard();
    place();
}

qreal TranscriptionLayer::cardPresence() const
{
    QWidget *card = m_card ? m_card.data() : m_leavingCard.data();
    if (!card)
        return 0;
    const ScaleFade *effect = scaleFade(card);
    return effect ? effect->presence() : 1;
}

void TranscriptionLayer::enterCard()
{
    // A card still going out makes way at once for the fresh one.
    if (m_leavingCard) {
        m_leavingCard->hide();
        m_leavingCard->deleteLater();
    }
    // Escape minimises, as the panel's own button does: a recording and its texts stay.
    m_card = new PanelCard([this] { hidePanel(); }, this);
    m_panel = new TranscriptionPanel(
        m_transcriber, m_services, m_host.eventTitle ? m_host.eventTitle() : QString(), [this] { hidePanel(); },
        [this] { hidePanel(); }, m_card);
    m_card->layout()->addWidget(m_panel);
    place();
    m_card->show();
    FirstField::focus(*m_card, Qt::PopupFocusReason);
    moveCard(m_card, m_motion, 1);
}

void TranscriptionLayer::leaveCard()
{
    // The panel's own click may be what hid it: it goes once that click has returned, and it
    // takes no more clicks while it goes.
    m_leavingCard = m_card;
    m_card = nullptr;
    m_panel = nullptr;
    m_leavingCard->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPointer<QWidget> leaving = m_leavingCard;
    moveCard(leaving, m_motion, 0, [this, leaving] {
        if (!leaving)
            return;
        leaving->hide();
        leaving->deleteLater();
        place();
    });
}

void TranscriptionLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void TranscriptionLayer::followIndicator()
{
    const bool wanted = !(m_card && m_host.shown && m_host.shown())
                        && m_transcriber.state() == MeetingTranscriber::State::Recording;
    if (wanted && (m_indicator->isHidden() || m_indicator->isLeaving())) {
        m_indicator->show();
        m_indicator->enter();
    } else if (!wanted && !m_indicator->isHidden() && !m_indicator->isLeaving()) {
        m_indicator->leave([this] {
            m_indicator->hide();
            place();
        });
    }
}

void TranscriptionLayer::place()
{
    // The indicator's coming and going is placed again as it moves, not followed again.
    if (!m_followingIndicator) {
        m_followingIndicator = true;
        followIndicator();
        m_followingIndicator = false;
    }
    // 14 px below the top and 18 px in from the trailing edge, measured to the capsules; the
    // indicator comes down from above the top edge.
    QList<QWidget *> corner;
    if (!m_indicator->isHidden())
        corner.append(m_indicator);
    if (!m_pills->drawnPills().isEmpty())
        corner.append(m_pills);
    MLJobPills::stack(corner, width() - 18 + capsuleShadow, 14 - capsuleShadow);
    if (!m_indicator->isHidden())
        m_indicator->move(m_indicator->x(),
                          m_indicator->y() - qRound((1 - m_indicator->presence()) * (14 + m_indicator->height() - capsuleShadow)));
    QRegion region;
    if (!m_indicator->isHidden())
        region += m_indicator->geometry();
    for (MLJobPill *pill : m_pills->drawnPills())
        region += QRect(pill->mapTo(this, QPoint(0, 0)), pill->size());
    const bool panelShown = m_card && m_host.shown && m_host.shown();
    if (panelShown) {
        const QSize panel = TranscriptionPanelRules::panelSize(size());
        // Centred across, and in the height above a 24 px bottom padding.
        const QRect card((width() - panel.width()) / 2, std::max(0, (height() - 24 - panel.height()) / 2), panel.width(),
                         panel.height());
        m_card->setGeometry(card.adjusted(-shadow, -shadow, shadow, shadow));
        m_card->raise();
        // With its shadow, which the mask would cut off.
        region += m_card->geometry();
    }
    if (m_leavingCard && !m_leavingCard->isHidden())
        region += m_leavingCard->geometry();
    m_indicator->raise();
    m_pills->raise();
    setVisible(!region.isEmpty());
    setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
}

} // namespace talvor
