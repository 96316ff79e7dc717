/*
 * Shows a search hit as a small column: a heading with the kind's symbol, an excerpt with the
 * query's words marked, and the folder name, the last two left out when empty. The excerpt is laid
 * out by hand with QTextLayout, through one helper for both measuring and painting. It reads its
 * colours from the palette at paint time, so setSelected recolours it by changing the palette of
 * the row, which the excerpt inherits.
 */
#include "notes/view/NoteResultRow.h"

#include "core/LocalizedText.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolLabel.h"

#include <QPainter>
#include <QtMath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace talvor {
namespace {

constexpr int excerptPixelSize = 11;

QFont excerptFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(excerptPixelSize);
    return font;
}

// Lays the text out in lines of `width`, at most `maximumLines`; the height taken.
int layOut(QTextLayout &layout, int width, int maximumLines)
{
    layout.beginLayout();
    qreal y = 0;
    // Stops at the line limit or when createLine finds no more text. Lines past the limit are
    // never created, so draw leaves their text out.
    for (int count = 0; count < maximumLines; ++count) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // Rounded up so that a fraction is not cut off: two lines of 13.2 take 26.4 and give 27.
    return qCeil(y);
}

} // namespace

HighlightedExcerpt::HighlightedExcerpt(QString text, QList<TextRange> marked, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_marked(std::move(marked))
{
    setFont(excerptFont(font()));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int HighlightedExcerpt::heightForWidth(int width) const
{
    QTextLayout layout(m_text, font());
    return layOut(layout, std::max(width, 1), maximumLines);
}

QSize HighlightedExcerpt::sizeHint() const
{
    return QSize(200, heightForWidth(200));
}

void HighlightedExcerpt::paintEvent(QPaintEvent *)
{
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor window = palette().color(QPalette::Window);
    QColor accent = palette().color(QPalette::Highlight);
    accent.setAlphaF(0.28f);
    QTextCharFormat strong;
    strong.setFontWeight(QFont::Bold);
    // The painter's pen colours the unmarked text; a format's own foreground overrides it, so the
    // marked text gets its colour here.
    strong.setForeground(primary);
    strong.setBackground(accent);
    QList<QTextLayout::FormatRange> formats;
    for (const TextRange &range : m_marked)
        formats.append({int(range.start), int(range.length), strong});

    QTextLayout layout(m_text, font());
    layout.setFormats(formats);
    layOut(layout, width(), maximumLines);
    QPainter painter(this);
    painter.setPen(ShellLabel::readableColor(primary, ShellLabel::secondary, window));
    painter.setClipRect(rect());
    layout.draw(&painter, QPointF(0, 0));
}

NoteResultRow::NoteResultRow(const NoteSearchHit &hit, NoteKind kind, const QString &query, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notes.sidebar.result.") + hit.noteID);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(2);
    const QString title = hit.title.isEmpty() ? localized(u"Без названия", u"Untitled") : hit.title;
    auto *heading = new SymbolLabel(kind == NoteKind::Transcript ? QStringLiteral("waveform")
                                                                  : QStringLiteral("note.text"),
                                    title, 13, QFont::DemiBold, 1.0, this);
    heading->setObjectName(QStringLiteral("notes.sidebar.result.title"));
    // The symbol tells the kind to the eye alone, so the accessible name puts it before the title.
    heading->setAccessibleName(noteKindTitle(kind) + QStringLiteral(": ") + title);
    column->addWidget(heading);
    if (!hit.snippet.isEmpty()) {
        // The ranges are offsets into this very snippet, so both arguments must be the same
        // string.
        auto *excerpt = new HighlightedExcerpt(hit.snippet, queryWordRanges(hit.snippet, query), this);
        excerpt->setObjectName(QStringLiteral("notes.sidebar.result.excerpt"));
        column->addWidget(excerpt);
    }
    if (!hit.folderName.isEmpty()) {
        auto *folder = new ShellLabel(hit.folderName, 9, QFont::Normal, 0.4, this);
        folder->setObjectName(QStringLiteral("notes.sidebar.result.folder"));
        folder->setTextFormat(Qt::PlainText);
        folder->setElideMode(Qt::ElideRight);
        column->addWidget(folder);
    }
}

int NoteResultRow::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

void NoteResultRow::setSelected(bool selected)
{
    // Starts from the parent's palette and not from the row's own, which an earlier selection may
    // have changed; deselecting thus restores the plain colours.
    QPalette shown = parentWidget() ? parentWidget()->palette() : QPalette();
    if (selected) {
        shown.setColor(QPalette::Window, shown.color(QPalette::Highlight));
        shown.setColor(QPalette::WindowText, shown.color(QPalette::HighlightedText));
    }
    setPalette(shown);
}

} // namespace talvor
