#include "audio/view/TranscriptionLayer.h"

#include "audio/meeting/MeetingTranscriber.h"
#include "audio/view/RecordingOverlays.h"
#include "shell/toolkit/GlassSurface.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

constexpr int shadow = GlassSurface::panelShadowMargin;
constexpr int capsuleShadow = GlassSurface::capsuleShadowMargin;

// The floating card the panel sits on.
class PanelCard : public QWidget {
public:
    explicit PanelCard(QWidget *parent) : QWidget(parent)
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
        // Opaque: nothing of the window shows through the panel's texts.
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), 17, 17);
    }
};

} // namespace

TranscriptionLayer::TranscriptionLayer(MeetingTranscriber &transcriber, MLJobQueue &jobs,
                                       TranscriptionPanelServices services, Host host, Motion &motion, QWidget *parent)
    : QWidget(parent), m_transcriber(transcriber), m_services(std::move(services)), m_host(std::move(host))
{
    setObjectName(u"transcription.layer"_s);
    m_indicator = new RecordingIndicator(m_transcriber, motion, this);
    connect(m_indicator, &QAbstractButton::clicked, this, &TranscriptionLayer::openPanel);
    m_pills = new MLJobPills(jobs, [this] { openPanel(); }, this);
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
    if (shown && !m_panel) {
        m_card = new PanelCard(this);
        m_panel = new TranscriptionPanel(
            m_transcriber, m_services, m_host.eventTitle ? m_host.eventTitle() : QString(), [this] { hidePanel(); },
            [this] { hidePanel(); }, m_card);
        m_card->layout()->addWidget(m_panel);
        m_card->show();
    } else if (!shown && m_card) {
        // The panel's own click may be what hid it: it goes once that click has returned.
        m_card->hide();
        m_card->deleteLater();
        m_card = nullptr;
        m_panel = nullptr;
    }
    place();
}

void TranscriptionLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void TranscriptionLayer::place()
{
    const bool panelShown = m_card && m_host.shown && m_host.shown();
    m_indicator->setVisible(!panelShown && m_transcriber.state() == MeetingTranscriber::State::Recording);
    // 14 px below the top and 18 px in from the trailing edge, measured to the capsules.
    QList<QWidget *> corner;
    if (!m_indicator->isHidden())
        corner.append(m_indicator);
    if (!m_pills->pills().isEmpty())
        corner.append(m_pills);
    MLJobPills::stack(corner, width() - 18 + capsuleShadow, 14 - capsuleShadow);
    QRegion region;
    if (!m_indicator->isHidden())
        region += m_indicator->geometry();
    for (MLJobPill *pill : m_pills->pills())
        region += QRect(pill->mapTo(this, QPoint(0, 0)), pill->size());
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
    m_indicator->raise();
    m_pills->raise();
    setVisible(!region.isEmpty());
    setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
}

} // namespace talvor
