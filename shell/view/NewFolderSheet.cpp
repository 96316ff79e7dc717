/*
 * Asks for a folder name and hands it to a creator function that works asynchronously. m_creating
 * marks a request in progress: updateButtons() derives the state of the field and the create
 * button from it, and create() refuses to start a second one. finished() follows both a cancel and
 * a successful creation, while a failure shows its text and keeps the sheet open with the typed
 * name.
 */
#include "shell/view/NewFolderSheet.h"

#include "core/LocalizedText.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvor {

NewFolderSheet::NewFolderSheet(Creator creator, QWidget *parent) : QWidget(parent), m_creator(std::move(creator))
{
    setObjectName(QStringLiteral("shell.newFolderSheet"));
    setMinimumWidth(340);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 18);
    column->setSpacing(12);
    column->addWidget(new ShellLabel(localized(u"Новая папка", u"New folder"), 15, QFont::DemiBold, 1.0, this));

    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(localized(u"Название папки", u"Folder name"));
    column->addWidget(m_name);

    auto *error = new ShellLabel(QString(), 11, QFont::Normal, 1.0, this);
    error->setBaseColor(ShellColors::red);
    error->setWordWrap(true);
    error->hide();
    m_error = error;
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(localized(u"Отмена", u"Cancel"), this);
    m_create = new QPushButton(localized(u"Создать", u"Create"), this);
    m_create->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);
    column->addLayout(buttons);

    setFocusProxy(m_name);
    connect(m_name, &QLineEdit::textChanged, this, &NewFolderSheet::updateButtons);
    connect(m_cancel, &QPushButton::clicked, this, &NewFolderSheet::finished);
    connect(m_create, &QPushButton::clicked, this, [this] { create(); });
    // Disables the create button from the start, as the field is still empty and textChanged has
    // not fired.
    updateButtons();
}

QString NewFolderSheet::errorText() const
{
    // isHidden() looks at the label's own flag; isVisible() would also be false whenever the sheet
    // itself is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

void NewFolderSheet::updateButtons()
{
    // A name of only spaces trims to nothing and counts as empty.
    m_create->setEnabled(!m_creating && !m_name->text().trimmed().isEmpty());
    m_name->setReadOnly(m_creating);
}

QCoro::Task<> NewFolderSheet::create()
{
    if (m_creating || m_name->text().trimmed().isEmpty())
        co_return;
    m_creating = true;
    updateButtons();
    // The sheet may be destroyed while the coroutine waits. The QPointer is then null, and no
    // member may be touched after the co_await.
    QPointer<NewFolderSheet> self(this);
    QCoro::Task<std::optional<QString>> creating = m_creator(m_name->text());
    const std::optional<QString> error = co_await creating;
    if (!self)
        co_return;
    m_creating = false;
    updateButtons();
    // A value means failure and holds the text to show; an empty optional means the folder was
    // created.
    if (error) {
        m_error->setText(*error);
        m_error->show();
        m_name->setFocus();
        co_return;
    }
    Q_EMIT finished();
}

void NewFolderSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() does nothing on a disabled button, so Return is swallowed without effect while
        // the name is empty or a creation is running.
        m_create->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace talvor
