#pragma once

#include <QAccessible>
#include <QWidget>

namespace talvor::test {

// A block's description as assistive tools read it, from its accessible interface.
inline QString accessibleDescription(QWidget *block)
{
    return QAccessible::queryAccessibleInterface(block)->text(QAccessible::Description);
}

} // namespace talvor::test
