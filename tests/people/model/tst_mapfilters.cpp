/*
 * Checks the rules that decide which people the map fades, and how a category form is read.
 * Searches and filters walk the member ids and resolve each through a lookup that may return null.
 * A search first cleans the typed text, then collects hits, and the fading is worked out from
 * those hits.
 */
#include "people/model/MapFilters.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

PersonNode person(const QString &id, const QString &name, std::optional<QString> role = std::nullopt,
                  Familiarity familiarity = Familiarity::Stranger, std::optional<QString> tag = std::nullopt)
{
    // The fields are filled by position, so their order has to follow the declaration of
    // PersonNode.
    return PersonNode{id, std::nullopt, name, std::move(role), std::nullopt, familiarity, std::move(tag), std::nullopt};
}

const QList<PersonNode> people{
    person(u"1"_s, u"Анна Петрова"_s, u"CTO"_s, Familiarity::Friend),
    person(u"2"_s, u"Boris"_s, u"Product lead"_s, Familiarity::Friend, u"t"_s),
    person(u"3"_s, u"Céline"_s, std::nullopt, Familiarity::Close),
};

const PersonNode *lookup(const QString &id)
{
    // The pointer leads into the constant list above, so it stays valid for the whole run; an
    // unknown id such as ghost gives nullptr.
    for (const PersonNode &p : people)
        if (p.id == id)
            return &p;
    return nullptr;
}

QStringList ids(const QList<PersonNode> &hits)
{
    QStringList result;
    for (const PersonNode &hit : hits)
        result.append(hit.id);
    return result;
}

// ghost has no person behind it, and the order differs from that of people so that the order of
// hits can be checked.
const QStringList members{u"3"_s, u"ghost"_s, u"2"_s, u"1"_s};

} // namespace

class MapFiltersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("hits");
        QTest::newRow("blank") << u"  \n"_s << QStringList();
        QTest::newRow("trimmed and folded") << u"  АННА \n"_s << QStringList{u"1"_s};
        QTest::newRow("role only") << u"lead"_s << QStringList{u"2"_s};
        // The letter is in Boris and, once case is folded, in Anna's role CTO. Hits come as 2, 1,
        // as in members.
        QTest::newRow("member order") << u"o"_s << QStringList{u"2"_s, u"1"_s};
        // The typed e with a combining accent finds the é of Céline, although the code points
        // differ.
        QTest::newRow("canonically equivalent") << u"ce\u0301l"_s << QStringList{u"3"_s};
        QTest::newRow("nobody") << u"zzz"_s << QStringList();
    }
    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, hits);
        QCOMPARE(ids(searchHits(members, lookup, searchQuery(typed))), hits);
    }

    void searchFadesWhatItDidNotFind()
    {
        const QString query = searchQuery(u"boris"_s);
        const QList<PersonNode> hits = searchHits(members, lookup, query);
        // The unresolvable ghost is no hit, so it fades too.
        QCOMPARE(searchDimmedIDs(members, hits, true, query), (QSet<QString>{u"3"_s, u"ghost"_s, u"1"_s}));
        // No hits alone must not fade the map: it also takes a true flag and a query that is not
        // empty.
        QCOMPARE(searchDimmedIDs(members, hits, false, query), QSet<QString>());
        QCOMPARE(searchDimmedIDs(members, {}, true, QString()), QSet<QString>());
        QCOMPARE(searchDimmedIDs(members, {}, true, u"zzz"_s), QSet<QString>(members.cbegin(), members.cend()));
    }

    void familiarityFilter()
    {
        QCOMPARE(familiarityDimmedIDs(members, lookup, FamiliarityFilter::all()), QSet<QString>());
        // Boris is a friend but has a custom category, so the friends tab fades him.
        QCOMPARE(familiarityDimmedIDs(members, lookup, FamiliarityFilter::familiarity(Familiarity::Friend)),
                 (QSet<QString>{u"3"_s, u"ghost"_s, u"2"_s}));
        QCOMPARE(familiarityDimmedIDs(members, lookup, FamiliarityFilter::tag(u"t"_s)),
                 (QSet<QString>{u"3"_s, u"ghost"_s, u"1"_s}));
    }

    void categoryForm()
    {
        QCOMPARE(categoryFromForm(u"id"_s, u" \t "_s, u"x"_s), std::nullopt);
        // Of the name's outer whitespace the leading space goes and the newline stays, while a
        // blank emoji is replaced by the default one.
        QCOMPARE(categoryFromForm(u"id"_s, u" Partners\n"_s, u"  "_s),
                 (FamiliarityTag{u"id"_s, u"Partners\n"_s, u"\U0001F3F7\uFE0F"_s}));
        QCOMPARE(limitEmoji(u"ab"_s), u"ab"_s);
        // The last two characters win, so a newly typed one pushes out the oldest.
        QCOMPARE(limitEmoji(u"abc"_s), u"bc"_s);
        // A flag and a skin-toned hand count once each.
        QCOMPARE(limitEmoji(u"\U0001F1E9\U0001F1EA\U0001F44B\U0001F3FDz"_s), u"\U0001F44B\U0001F3FDz"_s);
    }
};

TALVOR_TEST_MAIN(MapFiltersTest)
#include "tst_mapfilters.moc"
