/*
 * Loads the shipped translation sub-tables from the program's resources and joins them into one
 * table of plain texts and one of format strings. build() does the whole work, and the static in
 * builtIn() keeps its result for the two accessors, which hand out references into it. A problem
 * in the data does not stop the load: it is collected, logged as a warning and kept for the
 * caller.
 */
#include "localization/BuiltInTranslations.h"

#include "localization/LocalizationLog.h"
#include "localization/PatternMessages.h"
#include "localization/TranslationSubTable.h"

#include <QFile>

using namespace Qt::StringLiterals;

// Resources of a static library are registered only when something references them.
static void registerTranslationResources()
{
    // The macro declares a function of the global namespace, so it has to be used outside
    // namespace talvor.
    Q_INIT_RESOURCE(talvor_translations);
}

namespace talvor {

namespace {

struct BuiltIn {
    Localization::TranslationTables tables;
    QStringList problems;
};

TranslationSubTable readSubTable(const QString &name, TranslationSubTable::Kind kind)
{
    QFile file(u":/talvor/translations/%1.tsv"_s.arg(name));
    // A missing file yields an empty sub-table with one problem, so the others still load.
    if (!file.open(QIODevice::ReadOnly))
        return {name, {}, {u"%1: the data file is missing"_s.arg(name)}};
    return TranslationSubTable::parse(name, kind, file.readAll());
}

// Joins the sub-tables in order; an earlier row stays whole.
Localization::TranslationTable joined(const QStringList &names, TranslationSubTable::Kind kind, QStringList &problems,
                                      QHash<QString, QString> &owners)
{
    QList<Localization::TranslationTable> subTables;
    for (const QString &name : names) {
        TranslationSubTable subTable = readSubTable(name, kind);
        problems += subTable.problems;
        for (auto row = subTable.rows.cbegin(); row != subTable.rows.cend(); ++row) {
            // `owners` is shared by both calls from build(), so a text listed as a plain text and
            // again as a format string is reported too, although each of the two tables then keeps
            // its own row.
            const auto owner = owners.constFind(row.key());
            if (owner != owners.cend())
                problems.append(u"\"%1\" stands in %2 and in %3"_s.arg(row.key(), *owner, name));
            else
                owners.insert(row.key(), name);
        }
        subTables.append(std::move(subTable.rows));
    }
    return Localization::mergeSubTables(subTables);
}

BuiltIn build()
{
    // Has to come before the first readSubTable(), which opens its files under the resource path.
    registerTranslationResources();
    BuiltIn builtIn;
    QHash<QString, QString> owners;
    builtIn.tables.texts = joined(builtInTextSubTables(), TranslationSubTable::Kind::Texts, builtIn.problems, owners);
    builtIn.tables.formats =
        joined(builtInFormatSubTables(), TranslationSubTable::Kind::Formats, builtIn.problems, owners);
    for (const QString &piece : patternMessagePieces()) {
        if (!builtIn.tables.texts.contains(piece))
            builtIn.problems.append(u"the message piece \"%1\" has no row"_s.arg(piece));
    }
    // The translator holds its own copy of the table rather than a reference into `builtIn`, so it
    // stays valid when the result is moved out. QHash shares its data implicitly, which keeps the
    // copy cheap.
    builtIn.tables.translatePatternMessage = [texts = builtIn.tables.texts](const QString &english,
                                                                             Localization::Language language) {
        return translatePatternMessage(texts, english, language);
    };
    for (const QString &problem : std::as_const(builtIn.problems))
        qCWarning(localizationLog, "translation data: %s", qUtf8Printable(problem));
    return builtIn;
}

const BuiltIn &builtIn()
{
    static const BuiltIn instance = build();
    return instance;
}

} // namespace

const Localization::TranslationTables &builtInTranslationTables()
{
    return builtIn().tables;
}

const QStringList &builtInTranslationProblems()
{
    return builtIn().problems;
}

QStringList builtInTextSubTables()
{
    // Each name is the stem of a .tsv resource. Moving a name changes which row wins when a text
    // stands in two sub-tables.
    return {
        u"settings-and-general"_s,
        u"people-and-planning"_s,
        u"changes-and-local-data"_s,
        u"invite-accounts"_s,
        u"links-and-contacts"_s,
        u"notes-and-sharing"_s,
        u"recording-recovery"_s,
        u"invite-outbox"_s,
        u"guest-meetings"_s,
        u"restore"_s,
        u"text-ai"_s,
        u"onboarding-tour"_s,
        u"local-models"_s,
        u"privacy-and-diagnostics"_s,
        u"notes"_s,
        u"invitation-and-storage"_s,
        u"task-entry"_s,
        u"occurrence-and-sync"_s,
        u"sync-server"_s,
    };
}

QStringList builtInFormatSubTables()
{
    return {u"formats"_s, u"invitation-formats"_s};
}

} // namespace talvor
