#pragma once

#include <QString>
#include <QTextDocument>

namespace talvor {

// A tooltip that shows `text` as it is written. Qt shows a tooltip that looks like markup as
// rich text, so such a text is handed over as an escaped paragraph.
inline QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

} // namespace talvor
