#include "shell/chrome/EmptyState.h"

#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace talvor {

EmptyState::EmptyState(const QString &symbol, const QString &title, const QString &message, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    // The column takes the width there is, up to its own, and the two stretches beside it
    // share what is left, so it stays in the middle (a layout puts an item without alignment at
    // the row's left, and an aligned one at its size hint). Its wrapped texts take the height
    // they need at that width in the same layout pass.
    auto *column = new QWidget(this);
    column->setMaximumWidth(maximumColumnWidth);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(column, std::numeric_limits<short>::max());
    row->addStretch(1);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(18);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    auto *icon = new SymbolView(symbol, 38, column);
    icon->setTone(SymbolView::Tone::Secondary);
    m_column->addWidget(icon, 0, Qt::AlignHCenter);

    m_title = new ShellLabel(title, 20, QFont::DemiBold, 1.0, column);
    m_title->setObjectName(QStringLiteral("emptyState.title"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    m_column->addWidget(m_title);

    m_message = new ShellLabel(message, QFontInfo(font()).pixelSize(), QFont::Normal, ShellLabel::secondary, column);
    m_message->setObjectName(QStringLiteral("emptyState.message"));
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    m_message->setVisible(!message.isEmpty());
    m_column->addWidget(m_message);
}

QString EmptyState::title() const
{
    return m_title->text();
}

void EmptyState::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString EmptyState::message() const
{
    return m_message->text();
}

void EmptyState::setMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

QPushButton *EmptyState::addButton(const QString &text, bool prominent)
{
    auto *button = new QPushButton(text, m_column->parentWidget());
    if (prominent) {
        button->setDefault(true);
        button->setAutoDefault(true);
        button->setMinimumHeight(32);
        QFont font = button->font();
        font.setWeight(QFont::DemiBold);
        button->setFont(font);
    }
    m_column->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

void EmptyState::setPaintsBackground(bool paints)
{
    m_paintsBackground = paints;
    update();
}

void EmptyState::paintEvent(QPaintEvent *)
{
    if (!m_paintsBackground)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace talvor
