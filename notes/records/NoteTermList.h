#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>

namespace talvor {

// Every piece of text (NoteWords) that indexed texts hold, each once, so that the pieces
// holding a piece of a query, or ending with one, are found without reading the texts.
class NoteTermList {
public:
    // Follows a term where terms are kept one after the other: a byte no UTF-8 text holds.
    static constexpr char termEnd = '\xff';

    // Adds `term`; true when it was not known.
    bool add(QByteArrayView term);
    bool contains(QByteArrayView term) const;
    void clear();
    qsizetype size() const { return m_known.size(); }

    // The terms that hold `piece`, each once, in the order they were added.
    QList<QByteArray> containing(QByteArrayView piece) const;
    // The terms that end with `piece`.
    QList<QByteArray> endingWith(QByteArrayView piece) const;

private:
    QList<QByteArray> found(QByteArrayView needle, bool atEnd) const;

    // Every term followed by termEnd, searched as one text.
    QByteArray m_all = QByteArray(1, '\xff');
    QSet<QByteArray> m_known;
};

} // namespace talvor
