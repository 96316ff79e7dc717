/*
 * Checks the text on every change and shows or hides a warning row under the field. `refresh` is
 * the one place that sets the row's visibility, and it takes its answer from the static
 * `hasNonLatinLetters`, which needs no widget.
 */
#include "toolkit/LatinPasswordField.h"

#include "core/LocalizedText.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace talvor {

LatinPasswordField::LatinPasswordField(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)),
      m_warning(new ShellLabel(localized(u"В пароле есть нелатинские буквы — проверьте раскладку клавиатуры.",
                                         u"The password holds letters that are not Latin — check the keyboard layout."),
                               11, QFont::Normal, 1.0, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    m_edit->setEchoMode(QLineEdit::Password);
    column->addWidget(m_edit);
    m_warning->setObjectName(QStringLiteral("passwordField.nonLatin"));
    m_warning->setBaseColor(ShellColors::orange);
    m_warning->setWordWrap(true);
    column->addWidget(m_warning);
    connect(m_edit, &QLineEdit::textChanged, this, &LatinPasswordField::refresh);
    // No change has been signalled yet, so this first call hides the row for the empty field.
    refresh();
}

bool LatinPasswordField::hasNonLatinLetters(const QString &text)
{
    for (auto i = text.cbegin(); i != text.cend(); ++i) {
        char32_t code = i->unicode();
        // A character beyond the 16-bit range takes two units; they are joined and the second one
        // skipped. An unpaired surrogate keeps its own code, which is not a letter.
        if (i->isHighSurrogate() && i + 1 != text.cend() && (i + 1)->isLowSurrogate()) {
            code = QChar::surrogateToUcs4(*i, *(i + 1));
            ++i;
        }
        // "é1!" passes, since é is Latin and the rest are not letters; one Cyrillic letter ends
        // the search.
        if (QChar::isLetter(code) && QChar::script(code) != QChar::Script_Latin)
            return true;
    }
    return false;
}

void LatinPasswordField::refresh()
{
    m_warning->setVisible(hasNonLatinLetters(m_edit->text()));
}

} // namespace talvor
