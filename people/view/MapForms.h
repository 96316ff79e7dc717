#pragma once

#include "people/graph/PeopleRecords.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace talvor {

class ColorPresetPicker;

// The form that completes a new link between the two people picked on the map: an org link
// (the first manages the second) or a free link with an optional label.
class LinkForm : public QWidget {
    Q_OBJECT

public:
    using Create = std::function<void(LinkKind kind, std::optional<QString> label)>;

    LinkForm(const QString &fromName, const QString &toName, Create onCreate, std::function<void()> onCancel,
             QWidget *parent = nullptr);

    // The label handed on: only for a free link, trimmed of spaces and tabs, none when blank.
    static std::optional<QString> labelFor(LinkKind kind, const QString &typed);
    void setKind(LinkKind kind);
    QLineEdit *labelField() const { return m_label; }
    QSize sizeHint() const override;

private:
    void create();

    Create m_onCreate;
    LinkKind m_kind = LinkKind::Reports;
    QPushButton *m_reports = nullptr;
    QPushButton *m_custom = nullptr;
    QWidget *m_sentence = nullptr;
    QLineEdit *m_label = nullptr;
};

// The form of a group: a new one named after a frame was drawn, or an existing one renamed,
// recoloured or deleted.
class GroupForm : public QWidget {
    Q_OBJECT

public:
    using Save = std::function<void(QString name, QString colorHex)>;

    // A new group.
    GroupForm(Save onCreate, std::function<void()> onCancel, QWidget *parent = nullptr);
    // An existing group; a blank name keeps the group's name.
    GroupForm(const Cluster &cluster, Save onSave, std::function<void()> onDelete, std::function<void()> onCancel,
              QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    ColorPresetPicker *colors() const { return m_colors; }
    QPushButton *saveButton() const { return m_save; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build(const QString &title, const QString &name, const QString &colorHex, const std::optional<Cluster> &editing,
               std::function<void()> onDelete, std::function<void()> onCancel);
    void save();

    Save m_onSave;
    std::optional<QString> m_keptName;
    QLineEdit *m_name = nullptr;
    ColorPresetPicker *m_colors = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace talvor
