#pragma once

#include "core/TextFolding.h"
#include "notes/records/NoteKind.h"
#include "notes/records/NotesSearchIndex.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace talvor {

class ShellLabel;
class SymbolLabel;

// A plain text of at most two lines with some of its ranges marked: the marked characters
// bold in the primary colour on a tint of the accent, the rest in the secondary colour. The
// text is never read as markup.
class HighlightedExcerpt : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumLines = 2;

    HighlightedExcerpt(QString text, QList<TextRange> marked, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    const QList<TextRange> &marked() const { return m_marked; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QList<TextRange> m_marked;
};

// One search result of the notes sidebar: the note's kind and title, the excerpt with the
// query's words marked, and the note's folder.
class NoteResultRow : public QWidget {
    Q_OBJECT

public:
    NoteResultRow(const NoteSearchHit &hit, NoteKind kind, const QString &query, QWidget *parent = nullptr);

    // The row's height at `width`.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    // A selected row lies on the list's selection fill: its texts take the colours that read
    // on it.
    void setSelected(bool selected);
};

} // namespace talvor
