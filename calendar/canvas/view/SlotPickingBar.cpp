/*
 * Puts a hint and two buttons on a painted capsule and passes clicks on to the two callbacks. The
 * owner reports the number of windows through setCount, which sets the text and state of Done. The
 * bar neither counts windows nor hides itself after a click.
 */
#include "calendar/canvas/view/SlotPickingBar.h"

#include "core/LocalizedText.h"
#include "toolkit/Divider.h"
#include "toolkit/GlassSurface.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace talvor {

namespace {

constexpr int shadow = GlassSurface::capsuleShadowMargin;

} // namespace

SlotPickingBar::SlotPickingBar(std::function<void()> onCancel, std::function<void()> onDone, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("calendar.slotPickingBar"));
    auto *row = new QHBoxLayout(this);
    // The capsule is painted inside the shadow margin, so that margin is added here too: the
    // contents then lie 14 and 10 px within the capsule, not within the widget.
    row->setContentsMargins(shadow + 14, shadow + 10, shadow + 14, shadow + 10);
    row->setSpacing(12);
    auto *symbol = new SymbolView(QStringLiteral("hand.draw"), 15, this);
    symbol->setTone(SymbolView::Tone::Secondary);
    row->addWidget(symbol);
    auto *hint = new QLabel(localized(u"Протяните по дням, чтобы задать окна доступности",
                                      u"Drag across days to mark availability windows"),
                            this);
    QFont font = hint->font();
    font.setPixelSize(13);
    hint->setFont(font);
    row->addWidget(hint);
    auto *divider = new Divider(Qt::Vertical, 0.12, this);
    divider->setFixedHeight(18);
    row->addWidget(divider);
    m_cancel = new QPushButton(localized(u"Отмена", u"Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("calendar.slotPickingBar.cancel"));
    connect(m_cancel, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] {
        // Calling an empty std::function throws, so a missing callback makes the click do nothing.
        if (onCancel)
            onCancel();
    });
    row->addWidget(m_cancel);
    m_done = new QPushButton(this);
    m_done->setObjectName(QStringLiteral("calendar.slotPickingBar.done"));
    m_done->setDefault(true);
    QFont bold = m_done->font();
    bold.setWeight(QFont::DemiBold);
    m_done->setFont(bold);
    connect(m_done, &QPushButton::clicked, this, [onDone = std::move(onDone)] {
        if (onDone)
            onDone();
    });
    row->addWidget(m_done);
    // Gives Done its first text and its disabled state, so it has to come after the button is
    // made.
    setCount(0);
}

// 0 or less gives a plain "Done" that can't be pressed; 3 gives "Done (3)", enabled.
void SlotPickingBar::setCount(qsizetype count)
{
    m_done->setText(count < 1 ? localized(u"Готово", u"Done")
                              : localizedFormat(u"Готово (%d)", u"Done (%d)", {qint64(count)}));
    m_done->setEnabled(count > 0);
}

void SlotPickingBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shrunk by the margin the layout reserves, which leaves room around the capsule for its
    // shadow.
    GlassSurface::paintCapsule(painter, QRectF(rect()).adjusted(shadow, shadow, -shadow, -shadow), palette());
}

} // namespace talvor
