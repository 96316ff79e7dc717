/*
 * Builds the ready-styled widgets that the panel's views are put together from. Each function
 * returns a new widget owned by its Qt parent, and the text-bearing rows all go through `text`, so
 * the plain-text rule set there holds for them too. Nothing is kept between calls.
 */
#include "voice/view/PanelPieces.h"

#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

namespace talvor::PanelPieces {

ShellLabel *text(const QString &text, int pixelSize, QWidget *parent, qreal opacity, QFont::Weight weight)
{
    auto *label = new ShellLabel(text, pixelSize, weight, opacity, parent);
    // Plain text keeps a "<b>" in the content visible as typed; with automatic detection Qt could
    // read it as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

ShellLabel *centred(const QString &content, int pixelSize, qreal opacity, QWidget *parent)
{
    ShellLabel *label = text(content, pixelSize, parent, opacity);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// Takes over `content`: the holder gets its former parent, and `content` moves into the holder.
// With a maximum of 300, a 500 px holder leaves 100 px on either side, while a 200 px holder gives
// `content` all 200.
QWidget *bounded(QWidget *content, int maximumWidth)
{
    auto *holder = new QWidget(content->parentWidget());
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    content->setParent(holder);
    content->setMaximumWidth(maximumWidth);
    // Expanding makes the content claim the width up to its maximum instead of stopping at its
    // size hint; the vertical policy stays as it was.
    content->setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
    row->addStretch(0);
    row->addWidget(content, 1);
    row->addStretch(0);
    return holder;
}

QWidget *label(const QString &symbol, const QString &content, int pixelSize, QWidget *parent, qreal opacity,
               std::optional<QColor> color, QFont::Weight weight, bool wraps)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *mark = new SymbolView(symbol, pixelSize + 1, row);
    ShellLabel *words = text(content, pixelSize, row, opacity, weight);
    words->setWordWrap(wraps);
    // Eliding is for the single line only; a wrapping text grows downwards instead.
    if (!wraps)
        words->setElideMode(Qt::ElideRight);
    if (color) {
        mark->setTint(*color);
        words->setBaseColor(*color);
    } else {
        // Tinted at paint time, so that it follows the palette through light and dark.
        mark->setTone(opacity >= 1 ? SymbolView::Tone::Primary : SymbolView::Tone::Secondary);
    }
    // Beside several lines the mark stays at the first one; beside a single line it is centred.
    layout->addWidget(mark, 0, wraps ? Qt::AlignTop : Qt::AlignVCenter);
    layout->addWidget(words, 1);
    return row;
}

QProgressBar *spinner(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // An equal minimum and maximum of 0 is Qt's sign for a busy bar without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(72, 6);
    return bar;
}

QPushButton *button(const QString &symbol, const QString &title, QWidget *parent, bool prominent,
                    std::optional<QColor> tint)
{
    // "&" would mark a shortcut letter.
    auto *button = new QPushButton(QString(title).replace(u'&', QStringLiteral("&&")), parent);
    QColor iconColor = ShellColors::primary(parent ? parent->palette() : QPalette());
    if (tint) {
        QPalette palette = button->palette();
        // Dark enough for white text.
        palette.setColor(QPalette::Button, tint->darker(125));
        // Text and icon both turn white, since the primary colour chosen above belongs to an
        // untinted button.
        palette.setColor(QPalette::ButtonText, Qt::white);
        button->setPalette(palette);
        iconColor = Qt::white;
    }
    if (!symbol.isEmpty())
        button->setIcon(SymbolIcon::icon(symbol, iconColor));
    if (prominent) {
        button->setDefault(true);
        button->setMinimumHeight(30);
        QFont font = button->font();
        font.setWeight(QFont::DemiBold);
        button->setFont(font);
    }
    return button;
}

} // namespace talvor::PanelPieces
