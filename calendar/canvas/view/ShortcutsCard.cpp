/*
 * Lays out a fixed table of shortcuts as a card of key caps and titles. The constructor reads the
 * table once, makes a row for each entry, and only then evens out the width of the key column,
 * since the widest row is not known before. The texts are taken at that moment and nothing here
 * renews them, so another interface language needs a new card.
 */
#include "calendar/canvas/view/ShortcutsCard.h"

#include "core/LocalizedText.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvor {

namespace {

constexpr int keyColumnWidth = 86;

// One key cap: the text at 11 px semibold, at least 18 px wide, in a faint rounded frame.
class KeyCap : public QWidget {
public:
    KeyCap(QString text, QWidget *parent) : QWidget(parent), m_text(std::move(text))
    {
        QFont font = this->font();
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        // Set on the widget itself, so that sizeHint measures with the font paintEvent draws with.
        setFont(font);
        // Fixed both ways, the layout gives the cap exactly its sizeHint and never stretches it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The floor of 18 holds for the text, before the padding: a letter 8 wide gives a cap of
        // 28, the same as other narrow letters, and a text 24 wide gives 34.
        return QSize(std::max(metrics.horizontalAdvance(m_text), 18) + 10, metrics.height() + 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The 1 px outline is centred on the path, so half a pixel inwards keeps it on whole
        // pixels and inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.fillPath(shape, ShellColors::primary(palette(), 0.08));
        painter.setPen(QPen(ShellColors::primary(palette(), 0.12), 1));
        painter.drawPath(shape);
        // Without a new pen the text would come out in the faint colour of the frame.
        painter.setPen(ShellColors::primary(palette()));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

// The entries appear on the card in this order. Each string in a key list becomes a cap of its
// own: the two arrows make two caps, while the range of digits is one string and so one cap.
QList<ShortcutsCard::Item> ShortcutsCard::items()
{
    // Command is Ctrl on this desktop; the cap says so. Only keys that do something are listed:
    // search and dictation join when their panels do.
    const QString command = QStringLiteral("Ctrl");
    const QString shift = QStringLiteral("\u21E7");
    return {
        {{QStringLiteral("D")}, localized(u"День", u"Day")},
        {{QStringLiteral("W")}, localized(u"Неделя", u"Week")},
        {{QStringLiteral("M")}, localized(u"Месяц", u"Month")},
        {{QStringLiteral("1\u20136")}, localized(u"Число дней", u"Number of days")},
        {{QStringLiteral("T")}, localized(u"Сегодня", u"Today")},
        {{QStringLiteral("\u2190"), QStringLiteral("\u2192")}, localized(u"Назад / вперёд", u"Previous / next")},
        {{command, QStringLiteral("N")}, localized(u"Новое напоминание", u"New reminder")},
        {{command, QStringLiteral(",")}, localized(u"Настройки", u"Settings")},
        {{command, QStringLiteral("[")}, localized(u"Свернуть списки", u"Collapse lists")},
        {{command, QStringLiteral("]")}, localized(u"Раскрыть списки", u"Expand lists")},
        {{command, shift, QStringLiteral("T")}, localized(u"Напоминания на сегодня", u"Today\u2019s reminders")},
        {{QStringLiteral("\u232B")}, localized(u"Удалить выбранный блок", u"Delete selected block")},
    };
}

ShortcutsCard::ShortcutsCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("calendar.shortcutsCard"));
    setFixedWidth(cardWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addWidget(new ShellLabel(localized(u"Горячие клавиши", u"Keyboard shortcuts"), 12, QFont::DemiBold,
                                     ShellLabel::secondary, this));
    QList<QWidget *> keyColumn;
    for (const Item &item : items()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        // The caps of a row share a holder, so that their width can be measured and fixed as one.
        auto *caps = new QWidget(this);
        keyColumn.append(caps);
        auto *capRow = new QHBoxLayout(caps);
        capRow->setContentsMargins(0, 0, 0, 0);
        capRow->setSpacing(3);
        for (const QString &key : item.keys)
            capRow->addWidget(new KeyCap(key, caps));
        // Takes up the spare room when the holder is made wider than its caps, which keeps them at
        // the left.
        capRow->addStretch(1);
        row->addWidget(caps);
        auto *title = new ShellLabel(item.title, 12, QFont::Normal, 1.0, this);
        // The card can't grow sideways: 280 less the margins of 28, a key column of 86 and the gap
        // of 8 leaves 158 for a title, and a longer one has to wrap.
        title->setWordWrap(true);
        row->addWidget(title, 1);
        column->addLayout(row);
    }
    // Every title starts at one x: the key column is as wide as its widest row, at least 86.
    int keysWidth = keyColumnWidth;
    // Holders asking for 28 and 59 all become 86 wide; if one asks for 102, all become 102.
    for (const QWidget *caps : std::as_const(keyColumn))
        keysWidth = std::max(keysWidth, caps->sizeHint().width());
    for (QWidget *caps : std::as_const(keyColumn))
        caps->setFixedWidth(keysWidth);
}

} // namespace talvor
