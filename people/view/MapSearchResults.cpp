/*
 * Shows the people a search found as a column of clickable rows on a card, and keeps it in step
 * with the model. A content change of the model runs a rebuild, which replaces the rows unless the
 * hits equal those already shown. A row holds its own copies of the person and the photo, so
 * painting never goes back to the model. A click travels the other way: the row's person id goes
 * to the model, which is asked to jump there.
 */
#include "people/view/MapSearchResults.h"

#include "contacts/ContactsService.h"
#include "people/model/PeopleCanvasModel.h"
#include "people/view/PersonNodePainter.h"
#include "toolkit/FocusRing.h"
#include "toolkit/GlassSurface.h"
#include "toolkit/ShellColors.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// One hit: the avatar, the name and the role.
class HitRow : public QAbstractButton {
public:
    HitRow(PersonNode person, std::optional<QImage> photo, bool divider, QWidget *parent)
        : QAbstractButton(parent), m_person(std::move(person)), m_photo(std::move(photo)), m_divider(divider)
    {
        setObjectName(u"people.search.hit."_s + m_person.id);
        setAccessibleName(m_person.name);
        // Tab gives a row the focus but a click does not, so clicking leaves the keyboard where it
        // was.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        // Repainted as the pointer comes and goes.
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override { return {MapSearchResults::listWidth, 38}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A press from the keyboard sets isDown() while the pointer may be elsewhere, so both are
        // asked.
        if (isDown() || underMouse())
            painter.fillRect(rect(), ShellColors::primary(palette(), 0.06));
        const QRectF disc(10, (height() - 26) / 2.0, 26, 26);
        paintPersonAvatar(painter, disc, m_person.name, m_photo);
        const int left = 44;
        const int textWidth = width() - left - 10;
        QFont font = painter.font();
        font.setPixelSize(12);
        font.setWeight(QFont::Medium);
        const bool hasRole = m_person.role && !m_person.role->isEmpty();
        const QFontMetrics nameMetrics(font);
        // With a role the two lines start 5 pixels down; a name alone is centred in the row's
        // height.
        const int nameTop = hasRole ? 5 : (height() - nameMetrics.height()) / 2;
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(left, nameTop, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(m_person.name, Qt::ElideRight, textWidth));
        if (hasRole) {
            font.setPixelSize(10);
            font.setWeight(QFont::Normal);
            const QFontMetrics roleMetrics(font);
            painter.setFont(font);
            painter.setPen(ShellColors::secondaryText(palette()));
            painter.drawText(QRect(left, nameTop + nameMetrics.height() + 1, textWidth, roleMetrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             roleMetrics.elidedText(*m_person.role, Qt::ElideRight, textWidth));
        }
        if (m_divider)
            painter.fillRect(QRectF(0, height() - 1, width(), 1), ShellColors::primary(palette(), 0.1));
        if (hasFocus())
            FocusRing::paint(painter, *this, QRectF(rect()).adjusted(2, 2, -2, -2), 6);
    }


private:
    PersonNode m_person;
    std::optional<QImage> m_photo;
    bool m_divider;
};

} // namespace

MapSearchResults::MapSearchResults(PeopleCanvasModel &model, ContactsService *contacts, QWidget *parent)
    : QWidget(parent), m_model(model), m_contacts(contacts)
{
    setObjectName(u"people.search.results"_s);
    setFixedWidth(listWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    connect(&model, &PeopleCanvasModel::contentChanged, this, &MapSearchResults::rebuild);
    rebuild();
}

void MapSearchResults::rebuild()
{
    QList<PersonNode> hits = m_model.searchHits().mid(0, maximumRows);
    // An empty first result equals the empty m_shown, so without m_built the first run would
    // return here and never reach setVisible(false).
    if (hits == m_shown && m_built)
        return;
    m_built = true;
    m_shown = hits;
    for (QWidget *row : std::as_const(m_rows)) {
        // Hiding takes the old row out of the layout's sums at once. deleteLater() keeps the
        // object until control is back in the event loop, so a row whose click is still being
        // delivered is not destroyed under it.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (qsizetype at = 0; at < hits.size(); ++at) {
        const PersonNode &hit = hits.at(at);
        std::optional<QImage> photo = m_contacts && hit.contactID ? m_contacts->image(*hit.contactID) : std::nullopt;
        // The last row gets no divider: with three hits, at + 1 < 3 holds for rows 0 and 1 but not
        // for 2.
        auto *row = new HitRow(hit, std::move(photo), at + 1 < hits.size(), this);
        // Copied for the click handler, because `hit` refers into a local list that is gone by
        // then.
        const QString id = hit.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { m_model.jumpToPerson(id); });
        layout()->addWidget(row);
        m_rows.append(row);
    }
    setVisible(!hits.isEmpty());
    adjustSize();
}

void MapSearchResults::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    GlassSurface::paintCard(painter, QRectF(rect()), 12, palette(), 0.2, 14, 6);
}

} // namespace talvor
