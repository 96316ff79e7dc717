#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace talvor {

// The reference card of the calendar screen's keyboard shortcuts: a heading and twelve rows
// of key caps and what they do, 280 px wide. It handles no key and changes nothing.
class ShortcutsCard : public QWidget {
    Q_OBJECT

public:
    struct Item {
        QStringList keys;
        QString title;
    };
    static constexpr int cardWidth = 280;

    // The twelve rows, their titles in the interface language.
    static QList<Item> items();

    explicit ShortcutsCard(QWidget *parent = nullptr);
};

} // namespace talvor
