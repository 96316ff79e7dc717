/*
 * Supplies the rows, lists, search fields and buttons that the notes browser and the event footer
 * are assembled from. HoverRow turns pointer events into hover, click and drag: a left press
 * stores its position, a long enough move uses it up for a drag, and a release that still finds it
 * becomes a click. The views put rows into the layout made by makeRowList and empty it with
 * clearRows before each refill. The search field and the tab chips take their colours from the
 * parent's palette when they are made.
 */
#include "context/view/ContextRows.h"

#include "core/LocalizedText.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"

#include <QApplication>
#include <QEnterEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

namespace talvor {

HoverRow::HoverRow(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    m_content = new QHBoxLayout(this);
    m_content->setContentsMargins(6, 4, 6, 4);
    m_content->setSpacing(9);
}

// Until this is called the payload is empty and mouseMoveEvent starts no drag, so the row answers
// clicks only.
void HoverRow::setDrag(ContextDrag payload, QString symbol, QString previewText)
{
    m_payload = std::move(payload);
    m_previewSymbol = std::move(symbol);
    m_previewText = std::move(previewText);
}

void HoverRow::setHovered(bool hovered)
{
    // A repeated state stops here, so hoveredChanged goes out only when the state really changes.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
    Q_EMIT hoveredChanged(hovered);
}

void HoverRow::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void HoverRow::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void HoverRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void HoverRow::mouseMoveEvent(QMouseEvent *event)
{
    // A drag needs a stored press, a payload, the left button still down and enough distance,
    // counted as horizontal plus vertical movement. With a start distance of 10, a move of 6 and 3
    // is too short, while 6 and 4 starts the drag.
    if (!m_pressedAt || !m_payload || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return QWidget::mouseMoveEvent(event);
    // Forgets the press before the drag begins, so that a release afterwards is no click and
    // further moves start no second drag.
    m_pressedAt.reset();
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    DragPayload::write(*data, *m_payload);
    drag->setMimeData(data);
    const QPixmap preview = contextDragPreview(m_previewSymbol, m_previewText, *this);
    drag->setPixmap(preview);
    drag->setHotSpot(QPoint(12, preview.height() / int(preview.devicePixelRatio()) / 2));
    // A target may copy or link, with copy as the default; move is not offered, so a drop never
    // asks for the original to be taken away.
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}

void HoverRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Worked out before the next line forgets the press. The release has to be inside the row, so
    // sliding off it cancels the click; a row without a payload still gets its click after a long
    // move that ends inside.
    const bool click = m_pressedAt && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressedAt.reset();
    QWidget::mouseReleaseEvent(event);
    // Sent last, because a slot may refill the list and take this very row out of it.
    if (click)
        Q_EMIT clicked();
}

void HoverRow::paintEvent(QPaintEvent *)
{
    if (!m_hovered)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ShellColors::primary(palette(), 0.06));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

QPixmap contextDragPreview(const QString &symbol, const QString &text, const QWidget &source)
{
    QFont font = source.font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    // The paddings, the icon and its gap leave 155 of the chip's greatest width of 190 for the
    // text. A text 100 wide gives a chip of 135; one 300 wide is elided to 155 and gives 190.
    const int textWidth = std::min(metrics.horizontalAdvance(text), 190 - 18 - 11 - 6);
    const QSize size(9 + 11 + 6 + textWidth + 9, std::max(metrics.height(), 11) + 10);
    const qreal ratio = source.devicePixelRatioF();
    // Allocated in device pixels and then told its ratio, so the drawing below stays in logical
    // units: a chip of 135 by 26 at ratio 2 takes 270 by 52 pixels.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ShellColors::withOpacity(ShellColors::accent(source.palette()), 0.95));
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 7, 7);
    const QIcon icon = SymbolIcon::icon(symbol, Qt::white);
    icon.paint(&painter, QRect(9, (size.height() - 11) / 2, 11, 11));
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(QRect(9 + 11 + 6, 0, textWidth, size.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(text, Qt::ElideRight, textWidth));
    return pixmap;
}

RowList makeRowList(QWidget *parent, const QMargins &padding, int spacing)
{
    RowList list;
    list.scroll = new QScrollArea(parent);
    list.scroll->setFrameShape(QFrame::NoFrame);
    list.scroll->setWidgetResizable(true);
    list.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.scroll->viewport()->setAutoFillBackground(false);
    list.list = new QWidget;
    list.list->setAutoFillBackground(false);
    list.rows = new QVBoxLayout(list.list);
    list.rows->setContentsMargins(padding);
    list.rows->setSpacing(spacing);
    // Keeps a few rows together at the top instead of spreading them over the whole height.
    list.rows->setAlignment(Qt::AlignTop);
    // Comes after the layout is installed, as QScrollArea requires, and hands the list over to the
    // scroll area.
    list.scroll->setWidget(list.list);
    return list;
}

SearchField makeSearchField(QWidget *parent, const QString &name, const QString &placeholder, int textSize,
                            int symbolSize, int radius, const QMargins &padding, bool outlined)
{
    SearchField search;
    auto *frame = new QFrame(parent);
    search.frame = frame;
    frame->setObjectName(name);
    // In a style sheet selector a dot begins a class name, so the dots of the object name are
    // escaped or the rule would not match the frame. Selecting by name also keeps the fill and
    // border off the frame's children.
    QString escaped = name;
    escaped.replace(u'.', QStringLiteral("\\."));
    const QString fill = ShellColors::primary(parent->palette(), 0.06).name(QColor::HexArgb);
    frame->setStyleSheet(QStringLiteral("#%1 { border-radius: %2px; background: %3; border: %4; }")
                             .arg(escaped)
                             .arg(radius)
                             .arg(fill, outlined ? QStringLiteral("1px solid ") + fill : QStringLiteral("none")));
    search.row = new QHBoxLayout(frame);
    search.row->setContentsMargins(padding);
    search.row->setSpacing(7);
    auto *glass = new SymbolView(QStringLiteral("magnifyingglass"), symbolSize, frame);
    glass->setTone(SymbolView::Tone::Secondary);
    search.row->addWidget(glass);
    search.field = new QLineEdit(frame);
    search.field->setObjectName(name + QStringLiteral(".field"));
    search.field->setFrame(false);
    search.field->setStyleSheet(QStringLiteral("background: transparent;"));
    search.field->setPlaceholderText(placeholder);
    QFont font = search.field->font();
    font.setPixelSize(textSize);
    search.field->setFont(font);
    search.row->addWidget(search.field, 1);
    return search;
}

void clearRows(QVBoxLayout &rows)
{
    while (QLayoutItem *item = rows.takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Detached at once, since the views' rows() looks for direct children of the list and
            // would still find rows that are waiting to be deleted.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt gives the item to the caller, and deleting it does not delete the widget it held.
        delete item;
    }
}

QPushButton *tabChip(const QString &symbol, const QString &title, QWidget *parent)
{
    auto *chip = new QPushButton(title, parent);
    chip->setCheckable(true);
    chip->setFlat(true);
    chip->setIconSize(QSize(10, 10));
    QFont font = chip->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    chip->setFont(font);
    const QPalette &palette = parent->palette();
    chip->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 10px; padding: 4px 8px; background: %1; color: %2; }"
                                       "QPushButton:checked { background: %3; color: white; }")
                            .arg(ShellColors::primary(palette, 0.07).name(QColor::HexArgb), ShellColors::primary(palette).name(QColor::HexArgb),
                                 ShellColors::accent(palette).name(QColor::HexArgb)));
    // The style sheet recolours only the text and the fill, so the icon is made again on every
    // toggle.
    const auto setIcon = [chip, symbol, palette] {
        chip->setIcon(SymbolIcon::icon(symbol, chip->isChecked() ? QColor(Qt::white) : ShellColors::primary(palette)));
    };
    QObject::connect(chip, &QPushButton::toggled, chip, setIcon);
    setIcon();
    return chip;
}

SymbolButton *symbolButton(const QString &symbol, int side, const QString &help, QWidget *parent)
{
    auto *button = new SymbolButton(symbol, side, parent);
    button->setTint(&ShellColors::secondaryText);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

SymbolButton *hidePanelButton(const std::function<void()> &hidePanel, QWidget *parent)
{
    using namespace Qt::StringLiterals;
    SymbolButton *hide = symbolButton(u"sidebar.trailing"_s, 14, localized(u"Скрыть панель", u"Hide the panel"), parent);
    hide->setObjectName(u"context.hide"_s);
    // The function is copied into the connection, so the caller's own need not live on. It is
    // tested because calling an empty std::function throws.
    QObject::connect(hide, &QAbstractButton::clicked, hide, [hidePanel] {
        if (hidePanel)
            hidePanel();
    });
    return hide;
}

} // namespace talvor
