/*
 * Lists contacts for linking to one task and paints their rows with a delegate. Search text goes
 * to the model, whose rowsChanged leads to showRows(), which refills the list and updates the
 * access note together. Each item carries its contact id and linked flag as data roles; the
 * delegate, the pick handler and the drag payload read these instead of going back to the model. A
 * pick changes nothing in the list by itself: the checkmark appears when the model next delivers
 * rows with that contact linked.
 */
#include "contacts/view/TaskContactPicker.h"

#include "core/LocalizedText.h"
#include "links/drag/DragPayloads.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"

#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

constexpr int rowPadding = 8;
constexpr int symbolSide = 16;
constexpr int rowSpacing = 4;

// Paints a row: the person symbol, the name on one line, the checkmark of a linked contact.
class PickerRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Depends on the font and the offered width, never on the row's contents, which the list's
    // uniform item sizes rely on. A font 16 px high gives 16 + 16 + 4 = 36.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), option.fontMetrics.height() + 2 * rowPadding + rowSpacing};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view paints its rows with a shared painter, so pen, font and render hints must be
        // put back before returning.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPalette &colors = option.palette;
        const bool linked = index.data(TaskContactPickerList::linkedRole).toBool();
        // The bottom 4 px of each item stay unpainted and form the gap between rows.
        const QRect row = option.rect.adjusted(0, 0, 0, -rowSpacing);
        // A linked row gets no hover background, as clicking it does nothing.
        if (!linked && (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)))
            painter->fillRect(row, ShellColors::primary(colors, 0.06));
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(colors.color(QPalette::Active, QPalette::Highlight), 2));
            painter->drawRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), 5, 5);
        }
        // The symbols are requested at the device's pixel ratio so that they stay sharp on
        // high-density screens.
        const qreal ratio = painter->device()->devicePixelRatioF();
        const QColor ink = ShellColors::primary(colors, linked ? 0.55 : 1.0);
        const int middle = row.center().y();
        painter->drawPixmap(row.left() + rowPadding, middle - symbolSide / 2,
                            SymbolIcon::pixmap(u"person.crop.circle"_s, QSize(symbolSide, symbolSide), ratio, ink));
        // The right edge of the name. In a row 240 wide starting at 0 it is 239 - 8 = 231; a
        // checkmark takes 16 and a gap of 6, leaving 209. The name starts at 8 + 16 + 6 = 30, so
        // it gets 201 px, or 179 when linked.
        int right = row.right() - rowPadding;
        if (linked) {
            right -= symbolSide;
            painter->drawPixmap(right, middle - symbolSide / 2,
                                SymbolIcon::pixmap(u"checkmark"_s, QSize(symbolSide, symbolSide), ratio,
                                                   colors.color(QPalette::Active, QPalette::Highlight)));
            right -= 6;
        }
        const int left = row.left() + rowPadding + symbolSide + 6;
        painter->setFont(option.font);
        painter->setPen(ink);
        // Measured with the metrics of the same font the painter was given above; a different font
        // would cut the name too early or let it run past its edge.
        const QString name = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                           right - left);
        painter->drawText(QRect(left, row.top(), right - left, row.height()),
                          Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
        painter->restore();
    }
};

} // namespace

TaskContactPickerList::TaskContactPickerList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(u"contacts.picker.list"_s);
    setFrameShape(QFrame::NoFrame);
    // The view may measure one item and apply its size to the rest, which keeps the layout of long
    // lists cheap.
    setUniformItemSizes(true);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    // A permanent scroll bar keeps the row width the same when a search makes the list short
    // enough to fit.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The view does not take ownership of a delegate; the parent deletes it.
    setItemDelegate(new PickerRowDelegate(this));
    // The delegate receives this font in its option, so the size set here also decides the row
    // height.
    QFont rows = font();
    rows.setPixelSize(13);
    setFont(rows);
}

// Rebuilds the list in the order given. Items obtained earlier from item() are deleted by clear(),
// so callers must not hold them across this call.
void TaskContactPickerList::setRows(const QList<TaskContactPickerModel::Row> &rows)
{
    clear();
    for (const TaskContactPickerModel::Row &row : rows) {
        auto *item = new QListWidgetItem(row.contact.name, this);
        item->setData(contactIDRole, row.contact.id);
        item->setData(linkedRole, row.linked);
        // A linked row lacks ItemIsEnabled but keeps its drag flag.
        item->setFlags(row.linked ? Qt::ItemIsDragEnabled : Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    }
}

// A linear search by id. This overload hides the base one taking an index, hence the qualified
// calls.
QListWidgetItem *TaskContactPickerList::item(const QString &contactID) const
{
    for (int i = 0; i < count(); ++i) {
        if (QListWidget::item(i)->data(contactIDRole).toString() == contactID)
            return QListWidget::item(i);
    }
    return nullptr;
}

QStringList TaskContactPickerList::mimeTypes() const
{
    return {ContextDrag::contentType};
}

// The data has no parent, so it belongs to the caller. The payload is built from the id role and
// the item's text alone.
QMimeData *TaskContactPickerList::dragData(const QListWidgetItem &item)
{
    auto *data = new QMimeData;
    DragPayload::write(*data, ContextDrag{ContextDrag::Contact{item.data(contactIDRole).toString(), item.text()}});
    return data;
}

// Only the first item is carried; null for an empty list means there is nothing to drag.
QMimeData *TaskContactPickerList::mimeData(const QList<QListWidgetItem *> &items) const
{
    return items.isEmpty() ? nullptr : dragData(*items.constFirst());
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
    m_list = new TaskContactPickerList(this);
    layout->addWidget(m_list, 1);
    m_noAccess = new ShellLabel(localized(u"Нет доступа к Контактам. Разрешите его в настройках Talvor.",
                                          u"No access to Contacts. Allow it in the Talvor settings."),
                                12, QFont::Normal, ShellLabel::secondary, this);
    m_noAccess->setObjectName(u"contacts.picker.noAccess"_s);
    m_noAccess->setTextFormat(Qt::PlainText);
    m_noAccess->setWordWrap(true);
    layout->addWidget(m_noAccess);

    connect(m_search, &QLineEdit::textChanged, &m_model, &TaskContactPickerModel::setSearchText);
    connect(&m_model, &TaskContactPickerModel::rowsChanged, this, &TaskContactPicker::showRows);
    // The pick runs on its own; the picker stays open and shows the link once it is saved.
    const auto pick = [this](QListWidgetItem *item) {
        // Linked rows are turned away by their role here, so picking does not depend on the item
        // flags alone.
        if (item && !item->data(TaskContactPickerList::linkedRole).toBool())
            std::ignore = m_model.pick(item->data(TaskContactPickerList::contactIDRole).toString());
    };
    connect(m_list, &QListWidget::itemClicked, this, pick);
    connect(m_list, &QListWidget::itemActivated, this, pick);
    // Sets the first rows and the note's visibility, as rowsChanged reports only later changes.
    showRows();
}

void TaskContactPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Unlike the sidebar there is no first-time flag, so a reopened picker asks for the contacts
    // again.
    std::ignore = m_model.load();
}

void TaskContactPicker::showRows()
{
    m_list->setRows(m_model.rows());
    m_noAccess->setVisible(m_model.showsNoAccess());
}

} // namespace talvor
