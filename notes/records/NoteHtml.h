#pragma once

#include <QString>

namespace talvor {

// The text of a note body: head, script and style blocks and comments dropped, a line feed
// for each <br> and each closing block tag (div, p, li, tr, h1 to h6, ul, ol, blockquote),
// every other tag a space, named and numeric character references decoded, no-break spaces
// made spaces, runs of spaces and tabs collapsed, the spaces around line feeds and runs of
// line feeds collapsed to one line feed, and the ends trimmed.
QString plainTextFromHTML(const QString &html);

// Plain text as one body block: "<div>" + the text with & < > " ' written as references and
// each line break (CR LF, CR or LF) as "<br>" and a line feed + "</div>".
QString htmlFromPlainText(const QString &text);

// Text for inside an element: "&", "<" and ">" written as references, all else unchanged.
QString escapedHtmlText(QString text);

} // namespace talvor
