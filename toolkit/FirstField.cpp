/*
 * Picks the widget that gets the keyboard by walking the window's focus chain, then hands the
 * focus over with the caller's reason. `focus` relies on `of` for the choice and has its own
 * fallbacks when that returns null.
 */
#include "toolkit/FirstField.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace talvor::FirstField {
namespace {

// Read-only fields do not count. The spin box test is on the base class, so date and time editors
// pass too.
bool takesText(const QWidget &widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(&widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(&widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(&widget))
        return !plain->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(&widget))
        return !spin->isReadOnly();
    return false;
}

} // namespace

QWidget *of(const QWidget &container)
{
    // The focus chain of the window, walked once round from the container.
    const QWidget *start = &container;
    // The chain is a ring through the whole window, so it also passes widgets outside the
    // container; coming back to the start ends the search.
    for (QWidget *candidate = start->nextInFocusChain(); candidate && candidate != start;
         candidate = candidate->nextInFocusChain()) {
        // Visibility is judged relative to the container, so this also works before the container
        // itself is shown.
        if (!container.isAncestorOf(candidate) || !candidate->isVisibleTo(&container) || !candidate->isEnabled()
            || !(candidate->focusPolicy() & Qt::TabFocus))
            continue;
        // A line edit inside an editable combo box answers for the box.
        QWidget *field = candidate->focusProxy() ? candidate->focusProxy() : candidate;
        // The proxy is tested but the candidate returned: `setFocus` on it forwards to the proxy.
        if (takesText(*field))
            return candidate;
    }
    return nullptr;
}

void focus(QWidget &container, Qt::FocusReason reason)
{
    if (QWidget *field = of(container)) {
        field->setFocus(reason);
        return;
    }
    // Focus already inside the container is left alone.
    const QWidget *focused = container.window()->focusWidget();
    if (!focused || !container.isAncestorOf(focused))
        container.setFocus(reason);
}

} // namespace talvor::FirstField
