#pragma once

#include <QWidget>

class QVBoxLayout;

namespace talvor {

class ShellLabel;

// A pane's grouped form: sections one under another, each a header in capitals (or none) over a
// rounded, lightly tinted group of rows.
class SettingsForm : public QWidget {
    Q_OBJECT

public:
    explicit SettingsForm(QWidget *parent = nullptr);

    // Adds a section holding `content`; an empty header adds none. Returns the group.
    QWidget *addSection(const QString &header, QWidget *content, const QString &name = QString());
};

// A rounded group of rows, tinted with the text colour at a low opacity.
class SettingsGroup : public QWidget {
    Q_OBJECT

public:
    explicit SettingsGroup(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A note under a control: size 11, secondary colour, wrapping.
ShellLabel *settingsNote(const QString &text, QWidget *parent, int pixelSize = 11);

} // namespace talvor
