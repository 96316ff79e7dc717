#pragma once

#include "people/graph/PeopleRecords.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace talvor {

class PeopleCanvasModel;

// One tab of the familiarity filter: an optional emoji and a title on a capsule, outlined in
// the accent while selected.
class FilterTab : public QAbstractButton {
    Q_OBJECT

public:
    FilterTab(std::optional<QString> emoji, QString title, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label() const;

    std::optional<QString> m_emoji;
    QString m_title;
    bool m_selected = false;
};

// The row of filter tabs under the map's header: everybody, the four built-in levels, the
// user's categories (with a menu to rename or delete them) and the new-category button.
class FamiliarityTabBar : public QWidget {
    Q_OBJECT

public:
    // Asks before a category is deleted; true deletes.
    using ConfirmDeletion = std::function<bool(const FamiliarityTag &tag)>;

    // `model` outlives the bar.
    FamiliarityTabBar(PeopleCanvasModel &model, ConfirmDeletion confirm, QWidget *parent = nullptr);

    FilterTab *tab(const FamiliarityFilter &filter) const;
    // The question before a category goes, in the interface language.
    static QString deletionTitle(const FamiliarityTag &tag);

private:
    void rebuild();
    void followFilter();
    void showCategoryMenu(const FamiliarityTag &tag, QPoint globalPos);

    PeopleCanvasModel &m_model;
    ConfirmDeletion m_confirm;
    QHBoxLayout *m_row = nullptr;
    QList<std::pair<FamiliarityFilter, FilterTab *>> m_tabs;
    QList<FamiliarityTag> m_shownTags;
};

} // namespace talvor
