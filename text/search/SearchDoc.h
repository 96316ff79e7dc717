#pragma once

#include "text/TextWords.h"
#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QtCore/qxpfunctional.h>

#include <optional>

namespace talvor {

// One result of a calendar search.
struct SearchHit {
    // The item's PlannedItem id.
    QString id;
    QString title;
    // An event's start; a reminder's due date, or the time of the search without one.
    Date date;
    // "#RRGGBB" of the item's calendar or list.
    std::optional<QString> colorHex;
    bool isReminder = false;

    // The date line under the hit: "EEE, d MMM yyyy · HH:mm" in the interface language.
    QString dateText(const QLocale &language, const CivilCalendar &calendar = CivilCalendar()) const;

    friend bool operator==(const SearchHit &, const SearchHit &) = default;
};

struct PreparedSearchDoc;

// One searchable calendar item or note, and the one rule by which documents are scored
// against a typed query. Texts are compared prepared: folded without case, diacritics and
// width, and trimmed. The functions are pure and may run on any thread.
struct SearchDoc {
    QString id;
    QString title;
    // The title with the notes (and an event's location), joined by ". "; a note's plain text.
    QString text;
    Date date;
    std::optional<QString> colorHex;
    bool isReminder = false;

    // Folded without case, diacritics and width, then trimmed.
    static QString prepared(QStringView text);
    // The words of a prepared query of two characters or more; a repeated word counts twice.
    static QList<TextWord> queryTerms(const QString &preparedQuery);

    // How well the document matches: the whole query as the title 1000, inside the title 200,
    // inside the text 90; then for each term 30 for a title word equal to it, else 18 for one
    // beginning with it, else (for terms of four characters or more) 8 for a title word one
    // edit away, else 6 when the text holds it. 0 for no match.
    static double score(const SearchDoc &document, const QString &preparedQuery, const QList<TextWord> &terms);
    static double score(const PreparedSearchDoc &document, const QString &preparedQuery, const QList<TextWord> &terms);
    // The same score for a document known by its prepared title and the title's words, whose
    // text is not at hand: `textHoldsTerm(i)` tells whether the prepared text holds terms[i],
    // `textHoldsQuery()` whether it holds the whole prepared query; each is asked only when
    // the score depends on it.
    static double score(const QString &preparedTitle, const QList<TextWord> &titleWords, const QString &preparedQuery,
                        const QList<TextWord> &terms, qxp::function_ref<bool(qsizetype)> textHoldsTerm,
                        qxp::function_ref<bool()> textHoldsQuery);

    // The `limit` best documents as hits: one per id (the last document with an id taking its
    // place, with its own score), best score first, then nearest to `now` either way.
    static QList<SearchHit> rankCalendarHits(QStringView query, const QList<SearchDoc> &documents, Date now, int limit);
    // The ids of the `limit` best documents, best first; equal scores keep the given order.
    static QStringList rankNoteIDs(QStringView query, const QList<SearchDoc> &documents, int limit);
    static QStringList rankNoteIDs(QStringView query, const QList<PreparedSearchDoc> &documents, int limit);

    SearchHit hit() const { return {id, title, date, colorHex, isReminder}; }

    friend bool operator==(const SearchDoc &, const SearchDoc &) = default;
};

// A document's title and text prepared once, with the title's words, for documents that are
// scored against many queries (each keystroke of a search): scoring it folds nothing.
struct PreparedSearchDoc {
    QString id;
    // SearchDoc::prepared of the title, and of the text in UTF-8 (half the size of a long
    // text in UTF-16, and searched as bytes).
    QString title;
    QByteArray text;
    QList<TextWord> titleWords;

    static PreparedSearchDoc of(const SearchDoc &document);

    friend bool operator==(const PreparedSearchDoc &, const PreparedSearchDoc &) = default;
};

} // namespace talvor
