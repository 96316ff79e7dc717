#pragma once

#include "calendar/model/TextWords.h"
#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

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

// One searchable item: the fields of its hit and the text searched beside its title.
struct SearchDoc {
    QString id;
    QString title;
    // The title with the notes (and an event's location), joined by ". ".
    QString text;
    Date date;
    std::optional<QString> colorHex;
    bool isReminder = false;

    // The words of a query: folded without case, diacritics and width, of two characters or
    // more. No word: nothing to search for.
    static QList<TextWord> queryWords(const QString &query);

    // How well the document matches a folded, trimmed query and its words; 0 for no match.
    // The whole query as the title 1000, inside the title 200, inside the text 90; then for
    // each word 30 for a title word equal to it, else 18 for one beginning with it, else (for
    // words of more than three characters) 8 for one a single edit away, else 6 when the text
    // holds it.
    int score(const QString &foldedQuery, const QList<TextWord> &words) const;

    // The `limit` best documents for the query as hits: one per id (a later document taking
    // an earlier one's place), best score first, then nearest to `reference`.
    static QList<SearchHit> search(const QString &query, const QList<SearchDoc> &documents, Date reference, int limit);

    SearchHit hit() const { return {id, title, date, colorHex, isReminder}; }

    friend bool operator==(const SearchDoc &, const SearchDoc &) = default;
};

} // namespace talvor
