#include "contacts/view/TaskContactPicker.h"

#include "core/LocalizedText.h"
#include "links/drag/DragPayloads.h"
#include "platform/symbols/SymbolIcon.h"
#include "shell/toolkit/ShellColors.h"
#include "shell/toolkit/ShellLabel.h"

#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

constexpr int rowPadding = 8;
constexpr int symbolSide = 16;

} // namespace

TaskContactPickerRow::TaskContactPickerRow(const TaskContactPickerModel::Row &row, QWidget *parent)
    : QPushButton(parent), m_contact(row.contact), m_linked(row.linked)
{
    setObjectName(u"contacts.picker.row."_s + m_contact.id);
    setFlat(true);
    setEnabled(!m_linked);
    setAccessibleName(m_contact.name);
    setFocusPolicy(Qt::StrongFocus);
    QFont font = this->font();
    font.setPixelSize(13);
    setFont(font);
    setMinimumHeight(fontMetrics().height() + 2 * rowPadding);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TaskContactPickerRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    if (isDown() || (underMouse() && isEnabled()))
        painter.fillRect(rect(), ShellColors::primary(colors, 0.06));
    if (hasFocus()) {
        painter.setPen(QPen(ShellColors::accent(colors), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
    const QColor ink = ShellColors::primary(colors, isEnabled() ? 1.0 : 0.55);
    const int middle = height() / 2;
    painter.drawPixmap(rowPadding, middle - symbolSide / 2,
                       SymbolIcon::pixmap(u"person.crop.circle"_s, QSize(symbolSide, symbolSide), devicePixelRatioF(), ink));
    int right = width() - rowPadding;
    if (m_linked) {
        right -= symbolSide;
        painter.drawPixmap(right, middle - symbolSide / 2,
                           SymbolIcon::pixmap(u"checkmark"_s, QSize(symbolSide, symbolSide), devicePixelRatioF(),
                                              colors.color(QPalette::Active, QPalette::Highlight)));
        right -= 6;
    }
    const int left = rowPadding + symbolSide + 6;
    painter.setPen(ink);
    const QString name = fontMetrics().elidedText(m_contact.name, Qt::ElideRight, right - left);
    painter.drawText(QRect(left, 0, right - left, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
}

void TaskContactPickerRow::mousePressEvent(QMouseEvent *event)
{
    m_pressPosition = event->position().toPoint();
    QPushButton::mousePressEvent(event);
}

void TaskContactPickerRow::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance()) {
        QPushButton::mouseMoveEvent(event);
        return;
    }
    setDown(false);
    auto *data = new QMimeData;
    DragPayload::write(*data, ContextDrag{ContextDrag::Contact{m_contact.id, m_contact.name}});
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(grab());
    drag->exec(Qt::CopyAction | Qt::LinkAction);
}

TaskContactPicker::TaskContactPicker(ContactsService &service, const LinksViewModel &links, QString reminderID,
                                     TaskContactPickerModel::LinkToReminder linkToReminder, QWidget *parent)
    : QWidget(parent), m_model(service, links, std::move(reminderID), std::move(linkToReminder))
{
    setObjectName(u"contacts.picker"_s);
    setFixedSize(300, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"contacts.picker.search"_s);
    m_search->setPlaceholderText(localized(u"Поиск контактов", u"Search contacts"));
    layout->addWidget(m_search);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    column->addLayout(m_rows);
    m_noAccess = new ShellLabel(localized(u"Нет доступа к Контактам. Разрешите его в настройках Talvor.",
                                          u"No access to Contacts. Allow it in the Talvor settings."),
                                12, QFont::Normal, ShellLabel::secondary, content);
    m_noAccess->setObjectName(u"contacts.picker.noAccess"_s);
    m_noAccess->setWordWrap(true);
    column->addWidget(m_noAccess);
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    connect(m_search, &QLineEdit::textChanged, &m_model, &TaskContactPickerModel::setSearchText);
    connect(&m_model, &TaskContactPickerModel::rowsChanged, this, &TaskContactPicker::showRows);
    showRows();
}

void TaskContactPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    std::ignore = m_model.load();
}

void TaskContactPicker::showRows()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const TaskContactPickerModel::Row &row : m_model.rows()) {
        auto *button = new TaskContactPickerRow(row, this);
        // The pick runs on its own; the picker stays open and shows the link once it is saved.
        connect(button, &QPushButton::clicked, this, [this, id = row.contact.id] { std::ignore = m_model.pick(id); });
        m_rows->addWidget(button);
    }
    m_noAccess->setVisible(m_model.showsNoAccess());
}

} // namespace talvor
