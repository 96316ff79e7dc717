#pragma once

#include "people/graph/PeopleRecords.h"

#include <QWidget>

namespace talvor {

class ContactsService;
class PeopleCanvasModel;

// The floating list of the first eight search hits over the map; a row jumps to its person.
// Hidden while there is nothing to list.
class MapSearchResults : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumRows = 8;
    static constexpr int listWidth = 240;

    // Both outlive the list; `contacts` may be null.
    MapSearchResults(PeopleCanvasModel &model, ContactsService *contacts, QWidget *parent = nullptr);

    QList<QWidget *> rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    PeopleCanvasModel &m_model;
    ContactsService *m_contacts;
    QList<QWidget *> m_rows;
    QList<PersonNode> m_shown;
    bool m_built = false;
};

} // namespace talvor
