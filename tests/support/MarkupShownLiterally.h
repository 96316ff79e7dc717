#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

namespace talvor::test {

// A text from the user's data that a label reading markup would restyle and that would make
// it load a local file.
inline const QString markupTitle = QStringLiteral("<b>Bold</b><img src=\"file:/etc/passwd\">");

// What is wrong with how `root` shows `text`: empty when a label under it shows the text as
// written and no label shows it read as markup.
inline QString markupShownLiterally(const QWidget &root, const QString &text = markupTitle)
{
    bool shown = false;
    QStringList readingMarkup;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if (!label->text().contains(text))
            continue;
        shown = true;
        if (label->textFormat() != Qt::PlainText)
            readingMarkup.append(label->objectName().isEmpty() ? QStringLiteral("a label") : label->objectName());
    }
    if (!shown)
        return QStringLiteral("no label shows the text");
    if (!readingMarkup.isEmpty())
        return readingMarkup.join(QStringLiteral(", ")) + QStringLiteral(" read it as markup");
    return {};
}

// The text a tooltip shows: Qt takes a tooltip that looks like markup for rich text.
inline QString shownToolTip(const QString &toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

} // namespace talvor::test
