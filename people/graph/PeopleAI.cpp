/*
 * Asks a local model about the people of a project and turns its answer into proposals. analyze()
 * finds the members, picks the notes that mention them unless notes were chosen, builds the
 * request and sends it through ask(); readAnswer() then decodes the JSON and compares it with the
 * project. Nothing here changes the project: the result is a list of status changes and barriers.
 * The chat side shares ask() and adds a system prompt that describes the project in plain text.
 * ask() runs the model as a queued job and reports the outcome to diagnostics.
 */
#include "people/graph/PeopleAI.h"

#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/StrictJson.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "ai/jobs/MLJobQueue.h"

#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

constexpr int analysisTokens = 800;
// Applies to the model calls made through ask(), whereas analysisTokens bounds only the answer
// that analyze() asks for.
constexpr double modelTimeout = 120;

// The first `count` user-perceived characters.
QString firstCharacters(const QString &text, int count)
{
    // A character takes at least one UTF-16 unit, so a text of at most `count` units fits without
    // looking for boundaries.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // Cuts on a grapheme boundary, so an accent or a joined emoji is not torn off. For "e" with a
    // combining accent followed by "x", a count of 1 gives a boundary at 2, and both units of the
    // accented letter are kept.
    for (int taken = 0; taken < count && end >= 0 && end < text.size(); ++taken)
        end = graphemes.toNextBoundary();
    return end < 0 ? text : text.first(end);
}

// User-perceived characters, counted up to `cap`.
int characterCount(const QString &text, int cap)
{
    if (text.size() <= 1)
        return int(text.size());
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Stops as soon as the cap is reached, so asking whether a long text has 8 characters looks
    // only at its start. The result is the smaller of the cap and the true count.
    for (qsizetype at = 0; count < cap && at >= 0 && at < text.size(); at = graphemes.toNextBoundary())
        ++count;
    return count;
}


// A member's lower-case name and name words, as indexes of the texts searched for.
struct MemberNames {
    int name = 0;
    QList<int> words;
};

// Name and status are required, the quote is not. The status stays a plain string here, so that an
// unknown word costs only its own entry later in statusChanges() and does not make the whole
// answer unreadable.
Result<PeopleAI::Answer::Status, JsonDecodeError> decodeStatus(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    PeopleAI::Answer::Status status;
    status.name = reader.string("name"_L1);
    status.status = reader.string("status"_L1);
    status.quote = reader.optionalString("quote"_L1);
    return reader.result(status);
}

Result<PeopleAI::Answer::Blocker, JsonDecodeError> decodeBlocker(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    PeopleAI::Answer::Blocker blocker;
    blocker.text = reader.string("text"_L1);
    blocker.note = reader.optionalString("note"_L1);
    return reader.result(blocker);
}

const PersonNode *personWithID(const QList<PersonNode> &people, const QString &id)
{
    return findByID(people, id);
}

} // namespace

// The keys named in this text are the ones decodeAnswer(), decodeStatus() and decodeBlocker()
// read, so the two sides must change together. The limits of 140 and 200 characters are only
// requested from the model; the reading code does not cut quotes or texts to them.
const QString PeopleAI::analysisInstructions = QStringLiteral(
    u"Ты аналитик стейкхолдеров. По заметкам встреч оцени отношение участников к проекту и найди стопоры.\n"
    u"Верни ТОЛЬКО JSON без пояснений, ровно такой формы:\n"
    u"{\"statuses\":[{\"name\":\"Имя Фамилия\",\"status\":\"agree\",\"quote\":\"краткая цитата\"}],\"barriers\":[{\"text\":\"конкретный стопор\",\"note\":\"заголовок заметки\"}]}\n"
    u"Правила:\n"
    u"- name — строго из списка участников, буква в букву.\n"
    u"- Включай человека ТОЛЬКО если в заметках есть явный сигнал его отношения; не выдумывай. Если позиция неясна — пропусти.\n"
    u"- status: agree (поддерживает), neutral (нейтрален), against (возражает), hostile (настроен плохо, саботирует).\n"
    u"- quote — короткая цитата-обоснование из заметок, до 140 символов.\n"
    u"- barriers — конкретные препятствия/риски/блокеры проекта (до 8), text до 200 символов, note — заголовок заметки-источника.\n"
    u"- Пустые массивы допустимы. Никакого текста вне JSON.");

// Ends with a heading and a line break because chatSystemPrompt() appends the project description
// directly to it.
const QString PeopleAI::chatPreamble = QStringLiteral(
    u"Ты — ассистент по стейкхолдерам проекта (приложение Talvor, раздел «Люди»).\n"
    u"Ниже — карта проекта: участники, их отношение (согласен/нейтрален/не знает/против/плохо настроен), связи, группы и стопоры.\n"
    u"Отвечай по-русски, кратко и предметно. Опирайся ТОЛЬКО на карту, приложенную заметку и диалог; не выдумывай людей и факты — если данных нет, скажи прямо.\n"
    u"Рекомендации давай практичные: с кем поговорить, кого подключить, что снять с блока.\n"
    u"\n"
    u"=== КАРТА ПРОЕКТА ===\n");

QList<PersonNode> PeopleAI::members(const PeopleProject &project, const QList<PersonNode> &people)
{
    // The hash holds pointers into `people`, which stays untouched while they are in use. When two
    // people share an id the first one wins.
    QHash<QString, const PersonNode *> byID;
    byID.reserve(people.size());
    for (const PersonNode &person : people)
        if (!byID.contains(person.id))
            byID.insert(person.id, &person);
    QList<PersonNode> found;
    // The result follows the order of project.members. value() gives a null pointer for an id
    // without a person, and such ids are skipped.
    for (const QString &id : project.members)
        if (const PersonNode *person = byID.value(id))
            found.append(*person);
    return found;
}

// Makes one sortable number out of a stamp with four numbers. "2024-3-5-3600" gives ((2024 * 12 +
// 3) * 31 + 5) * 86400 + 3600 = 65061450000. Keys sort like the numbers read from left to right as
// long as the second is 1 to 12, the third 1 to 31 and the fourth 0 to 86399. A stamp that does
// not fit gives 0.
qint64 PeopleAI::recencyKey(const QString &modStamp)
{
    QList<qint64> numbers;
    for (const QString &piece : modStamp.split(u'-', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok, 10);
        // toLongLong() accepts white space around a number, so pieces that begin or end with it
        // are turned away here. A piece that is no number is passed over, and only the count of
        // four decides. Empty pieces were skipped by split(), which makes at(0) and back() valid.
        if (ok && !piece.at(0).isSpace() && !piece.back().isSpace())
            numbers.append(number);
    }
    if (numbers.size() != 4)
        return 0;
    qint64 key = 0;
    // Each step is checked because signed overflow is undefined in C++. A stamp with huge numbers
    // ends as 0 instead of a wrapped key that might sort as the newest.
    if (__builtin_mul_overflow(numbers.at(0), qint64(12), &key) || __builtin_add_overflow(key, numbers.at(1), &key)
        || __builtin_mul_overflow(key, qint64(31), &key) || __builtin_add_overflow(key, numbers.at(2), &key)
        || __builtin_mul_overflow(key, qint64(86400), &key) || __builtin_add_overflow(key, numbers.at(3), &key))
        return 0;
    return key;
}

// Ranks notes by how many members they mention, then by recency, and takes them from the top until
// a limit is met. The search is for substrings of lower-cased text, so a name also matches inside
// a longer word. Notes that mention nobody are left out.
QList<StakeholderNote> PeopleAI::relevantNotes(const QList<PersonNode> &members, const QList<StakeholderNote> &allNotes)
{
    // Members often share name words: each distinct text is searched once per note.
    QStringList needles;
    QHash<QString, int> needleIndex;
    // Gives equal texts the same index, so two members who share a surname share one search result
    // per note.
    const auto needle = [&](const QString &text) {
        const auto found = needleIndex.constFind(text);
        if (found != needleIndex.cend())
            return *found;
        needles.append(text);
        return needleIndex[text] = int(needles.size() - 1);
    };
    QList<MemberNames> names;
    names.reserve(members.size());
    for (const PersonNode &member : members) {
        const QString lower = member.name.toLower();
        QStringList words = lower.split(u' ', Qt::SkipEmptyParts);
        // Words of up to three characters would match inside too many other words. Counting up to
        // 4 is enough to tell. For "Anna Li" the needles are "anna li" and "anna"; "li" is dropped
        // as a word, though a full name is kept however short it is.
        words.removeIf([](const QString &word) { return characterCount(word, 4) <= 3; });
        MemberNames entry{needle(lower), {}};
        for (const QString &word : std::as_const(words))
            entry.words.append(needle(word));
        names.append(entry);
    }

    struct Scored {
        // An index into allNotes, so that sorting does not move whole notes around.
        qsizetype index;
        int mentions;
        qint64 recency;
    };
    QList<Scored> scored;
    // Per needle of the current note: 0 not searched yet, 1 found, 2 absent.
    QList<char> found(needles.size());
    for (qsizetype i = 0; i < allNotes.size(); ++i) {
        const StakeholderNote &note = allNotes.at(i);
        if (note.plaintext.isEmpty())
            continue;
        const QString text = note.plaintext.toLower();
        std::fill(found.begin(), found.end(), char(0));
        const auto contains = [&](int at) {
            // A needle is searched only when a member first asks for it. The test for an empty
            // needle is needed because contains() is true for an empty string, and a member
            // without a name would otherwise be found in every note.
            if (found[at] == 0)
                found[at] = !needles.at(at).isEmpty() && text.contains(needles.at(at)) ? 1 : 2;
            return found[at] == 1;
        };
        int mentions = 0;
        for (const MemberNames &member : std::as_const(names)) {
            // Counts members and not occurrences: a note that names one person ten times scores 1,
            // a note that names two people once scores 2.
            if (contains(member.name) || std::any_of(member.words.cbegin(), member.words.cend(), contains))
                ++mentions;
        }
        if (mentions > 0)
            scored.append({i, mentions, recencyKey(note.modStamp)});
    }
    // Notes with equal mentions and equal recency keep their order from allNotes, since the sort
    // is stable.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &left, const Scored &right) {
        if (left.mentions != right.mentions)
            return left.mentions > right.mentions;
        return left.recency > right.recency;
    });

    QList<StakeholderNote> chosen;
    int total = 0;
    for (const Scored &candidate : std::as_const(scored)) {
        if (chosen.size() >= maxNotes)
            break;
        const StakeholderNote &note = allNotes.at(candidate.index);
        // A note counts for at most noteCharacters, because requestText() sends no more of it than
        // that. The first note that would pass the total ends the choice: with room for 100 left,
        // a note counting 150 stops it even if one of 50 follows.
        total += characterCount(note.plaintext, noteCharacters);
        if (total > totalCharacters)
            break;
        chosen.append(note);
    }
    return chosen;
}

// Lists the member names as stored, since the instructions tell the model to repeat them letter by
// letter and statusChanges() looks people up by name. The cut per note also applies to notes that
// did not pass through relevantNotes().
QString PeopleAI::requestText(const QString &projectName, const QList<PersonNode> &members,
                              const QList<StakeholderNote> &notes)
{
    QStringList memberLines;
    for (const PersonNode &member : members)
        memberLines.append(u"- "_s + member.name);
    QString text = u"Проект: "_s + projectName + u"\nУчастники:\n"_s + memberLines.join(u'\n')
                   + u"\n\nЗаметки встреч:\n"_s;
    for (const StakeholderNote &note : notes)
        text += u"=== "_s + note.title + u" ===\n"_s + firstCharacters(note.plaintext, noteCharacters) + u"\n\n"_s;
    return text;
}

// Gives nullopt when no valid JSON object can be read or when one entry is malformed. An object
// without either list is a valid, empty answer.
std::optional<PeopleAI::Answer> PeopleAI::decodeAnswer(const QString &text)
{
    // Models often put words around the JSON, so the text from the first opening to the last
    // closing brace is taken. In Ok {"statuses":[]} done the braces are at 3 and 17, which gives
    // 15 characters. A stray brace in the surrounding words makes the parse fail.
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.lastIndexOf(u'}');
    if (open < 0 || close < 0 || close < open)
        return std::nullopt;
    const Result<QJsonValue, JsonDecodeError> parsed = parseStrictJson(text.sliced(open, close - open + 1).toUtf8());
    if (!parsed)
        return std::nullopt;
    JsonObjectReader reader(parsed.value());
    const QJsonObject object = parsed.value().toObject();
    Answer answer;
    const auto present = [&object](QLatin1StringView key) {
        return object.contains(key) && !object.value(key).isNull();
    };
    if (present("statuses"_L1))
        answer.statuses = reader.values<Answer::Status>("statuses"_L1, decodeStatus);
    if (present("barriers"_L1))
        answer.barriers = reader.values<Answer::Blocker>("barriers"_L1, decodeBlocker);
    if (reader.error())
        return std::nullopt;
    return answer;
}

// Proposes at most one change per member, in the order of the answer, and leaves the project as it
// is. Entries with an unknown name or status are skipped one by one.
QList<PeopleAI::StatusChange> PeopleAI::statusChanges(const Answer &answer, const PeopleProject &project,
                                                      const QList<PersonNode> &members)
{
    QList<StatusChange> changes;
    QSet<QString> taken;
    for (const Answer::Status &entry : answer.statuses) {
        const QString name = trimmedOfSpacesAndTabs(entry.name).toLower();
        // The comparison ignores case, and spaces and tabs around the model's name are gone by
        // now. If two members have the same name, the first in the list gets the change.
        const auto member = std::find_if(members.cbegin(), members.cend(),
                                         [&name](const PersonNode &person) { return person.name.toLower() == name; });
        if (member == members.cend())
            continue;
        const std::optional<AgreeStatus> to = agreeStatusFromRaw(entry.status);
        // The model may not set a member back to Unknown; that value only serves as the starting
        // point for members without a status.
        if (!to || *to == AgreeStatus::Unknown)
            continue;
        const AgreeStatus from = project.statuses.value(member->id, AgreeStatus::Unknown);
        // A person is marked as taken only once a change is made. If a member is neutral and the
        // answer says neutral and then against, the first entry is skipped here and the second
        // still counts; a third would not.
        if (*to == from || taken.contains(member->id))
            continue;
        taken.insert(member->id);
        std::optional<QString> quote;
        if (entry.quote)
            quote = entry.quote->trimmed();
        changes.append({member->id, member->name, from, *to, quote});
    }
    return changes;
}

// Compares the model's blockers with the project's barriers, resolved ones included, so a solved
// problem is not proposed again.
QList<PeopleAI::FoundBarrier> PeopleAI::foundBarriers(const Answer &answer, const PeopleProject &project)
{
    QStringList existing;
    for (const Barrier &barrier : project.barriers)
        existing.append(barrier.text.toLower());
    QList<FoundBarrier> found;
    QSet<QString> takenTexts;
    for (const Answer::Blocker &entry : answer.barriers) {
        const QString text = entry.text.trimmed();
        // Measured after trimming and in user-perceived characters. The minimum also means that
        // the text is never empty in the containment test below.
        if (characterCount(text, 8) < 8)
            continue;
        const QString lower = text.toLower();
        // Containment in either direction counts as known: if "no budget for servers" exists, "no
        // budget" is not new, and the reverse holds too. An empty old text is excluded because
        // every string contains it.
        const bool known = std::any_of(existing.cbegin(), existing.cend(), [&lower](const QString &old) {
            return old.contains(lower) || (!old.isEmpty() && lower.contains(old));
        });
        // Among the new texts only equal ones, ignoring case, are dropped; containment is tested
        // just against the project's own barriers.
        if (known || takenTexts.contains(lower))
            continue;
        takenTexts.insert(lower);
        found.append({QUuid::createUuid(), text, entry.note});
    }
    // Cut only after filtering, so blockers that were skipped do not use up places.
    if (found.size() > maxBarriers)
        found.resize(maxBarriers);
    return found;
}

// Describes the project for the chat prompt, with a fixed limit on each kind of entry to keep the
// text bounded in number of lines. People are looked up in `people` by id, and ids that are not
// found leave no line.
QString PeopleAI::projectContext(const PeopleProject &project, const QList<PersonNode> &people)
{
    QString text = u"Проект: "_s + project.name + u'\n';
    text += u"Участники ("_s + QString::number(project.members.size()) + u"):\n"_s;
    // first() requires a length within the list, hence the minimum. The limit applies to ids
    // before the lookup, so an id without a person still uses up a place.
    for (const QString &id : project.members.first(std::min<qsizetype>(project.members.size(), 60))) {
        const PersonNode *person = personWithID(people, id);
        if (!person)
            continue;
        text += u"- "_s + person->name;
        if (person->role)
            text += u" — "_s + *person->role;
        text += u" · отношение: "_s + title(project.statuses.value(id, AgreeStatus::Unknown)) + u'\n';
    }
    // With 75 members, 60 ids are gone through and this line reports the other 15. Links and
    // barriers past their limits are left out without such a line.
    if (project.members.size() > 60)
        text += u"…и ещё "_s + QString::number(project.members.size() - 60) + u" участников\n"_s;
    if (!project.links.isEmpty()) {
        text += u"Связи:\n"_s;
        for (const PersonLink &link : project.links.first(std::min<qsizetype>(project.links.size(), 80))) {
            const PersonNode *first = personWithID(people, link.a);
            const PersonNode *second = personWithID(people, link.b);
            if (!first || !second)
                continue;
            // Reports is directed: person a is shown as the manager of person b, so swapping the
            // ends would turn the meaning round. Its label is not used; other kinds show their
            // label or a general word for being connected.
            if (link.kind == LinkKind::Reports)
                text += u"- "_s + first->name + u" — руководитель → "_s + second->name + u'\n';
            else
                text += u"- "_s + first->name + u" — "_s + link.label.value_or(u"связаны"_s) + u" — "_s + second->name
                        + u'\n';
        }
    }
    // Looked up ahead so that the heading does not appear above nothing when no group has member
    // ids.
    const bool anyGroup = std::any_of(project.clusters.cbegin(), project.clusters.cend(),
                                      [](const Cluster &cluster) { return !cluster.memberIDs.isEmpty(); });
    if (anyGroup) {
        text += u"Группы:\n"_s;
        for (const Cluster &cluster : project.clusters) {
            if (cluster.memberIDs.isEmpty())
                continue;
            QStringList names;
            for (const QString &id : cluster.memberIDs) {
                // Counts names found and not ids tried, so unlike in the member list, ids without
                // a person do not use up a place.
                if (names.size() == 12)
                    break;
                if (const PersonNode *person = personWithID(people, id))
                    names.append(person->name);
            }
            text += u"- "_s + cluster.name + u": "_s + names.join(u", "_s) + u'\n';
        }
    }
    if (!project.barriers.isEmpty()) {
        text += u"Стопоры:\n"_s;
        for (const Barrier &barrier : project.barriers.first(std::min<qsizetype>(project.barriers.size(), 15)))
            text += u"- ["_s + (barrier.resolved ? u"решён"_s : u"актуален"_s) + u"] "_s + barrier.text + u'\n';
    }
    return text;
}

QString PeopleAI::chatSystemPrompt(const PeopleProject &project, const QList<PersonNode> &people,
                                   const std::optional<StakeholderNote> &note)
{
    QString prompt = chatPreamble + projectContext(project, people);
    // The attached note has a limit of its own, 6000 characters, independent of noteCharacters. It
    // comes last, after the project description.
    if (note)
        prompt += u"\n=== ВЫБРАННАЯ ЗАМЕТКА: «"_s + note->title + u"» ===\n"_s + firstCharacters(note->plaintext, 6000);
    return prompt;
}

namespace {

// Does nothing without a diagnostics object. The use of the feature and the choice of the engine
// are recorded with the same outcome and duration.
void recordModelCall(DiagnosticsCenter *diagnostics, bool answered, bool wasAvailable, double seconds)
{
    if (!diagnostics)
        return;
    const DiagnosticOutcome outcome = answered ? DiagnosticOutcome::Success : DiagnosticOutcome::Failure;
    diagnostics->recordFeatureUsed(DiagnosticFeature::LocalAi, DiagnosticOperation::AiRequest, outcome, seconds);
    diagnostics->recordEngineSelected(DiagnosticEngine::GemmaModel, DiagnosticFeature::LocalAi,
                                      DiagnosticOperation::AiRequest, outcome, seconds, std::nullopt);
    // An operation failure is reported only if the model had said it was available. A missing or
    // unavailable model still counts as a failed outcome above, but not as an error of the
    // request.
    if (!answered && wasAvailable)
        diagnostics->recordOperationFailure(DiagnosticFeature::LocalAi, DiagnosticOperation::AiRequest,
                                            DiagnosticErrorCode::AiRequestFailure, DiagnosticErrorCategory::Unavailable,
                                            DiagnosticEngine::GemmaModel);
}

} // namespace

// nullopt means there was no answer or it could not be read; an Analysis with empty lists means
// the model answered and nothing new came of it. The caller can tell the two apart.
std::optional<PeopleAI::Analysis> PeopleAI::readAnswer(const std::optional<QString> &text, const PeopleProject &project,
                                                       const QList<PersonNode> &members,
                                                       const QList<StakeholderNote> &notes)
{
    if (!text)
        return std::nullopt;
    const std::optional<Answer> answer = decodeAnswer(*text);
    if (!answer)
        return std::nullopt;
    Analysis analysis;
    analysis.statusChanges = statusChanges(*answer, project, members);
    analysis.barriers = foundBarriers(*answer, project);
    // These are the titles of the notes that were sent, whether or not the model cited them.
    for (const StakeholderNote &note : notes)
        analysis.noteTitles.append(note.title);
    return analysis;
}

// The arguments are taken by value because the coroutine suspends while the model works;
// references to the caller's objects could dangle by the time it resumes. `project` and `found`
// are needed again after the wait.
QCoro::Task<std::optional<PeopleAI::Analysis>> PeopleAI::analyze(PeopleProject project, QList<PersonNode> people,
                                                                 QList<StakeholderNote> allNotes,
                                                                 std::optional<QList<StakeholderNote>> chosenNotes,
                                                                 Services services)
{
    const QList<PersonNode> found = members(project, people);
    // Notes chosen by the caller replace the search, so maxNotes and totalCharacters do not apply
    // to them. Without members the notes are left empty on purpose, which leads to the early
    // return below.
    const QList<StakeholderNote> notes =
        found.isEmpty() ? QList<StakeholderNote>() : (chosenNotes ? *chosenNotes : relevantNotes(found, allNotes));
    // With nobody or nothing to ask about, the model is not called and the result is an empty
    // Analysis, not the nullopt that stands for a failure.
    if (notes.isEmpty())
        co_return std::optional<Analysis>(Analysis());
    const QList<ChatTurn> turns{ChatTurn{ChatTurn::Role::User, requestText(project.name, found, notes)}};
    // Copied before services is moved into ask(), since the token is needed once more after the
    // wait.
    const CancelToken cancel = services.cancel;
    QCoro::Task<std::optional<QString>> asking = ask(analysisInstructions, turns, analysisTokens, {}, std::move(services));
    const std::optional<QString> text = co_await asking;
    if (cancel && cancel->isCancelled())
        co_return std::nullopt;
    co_return readAnswer(text, project, found, notes);
}

// Runs one model request as a job and gives its text, or nullopt if there is no model, no answer
// or a cancel. The clock is used without a check and must be set; model, jobs, diagnostics and the
// cancel token may be null.
QCoro::Task<std::optional<QString>> PeopleAI::ask(QString system, QList<ChatTurn> turns, int maxTokens,
                                                  PartialAnswer onPartial, Services services)
{
    LocalModel *const model = services.model;
    // Asked before queueing and used only for the diagnostics. A model that says it is unavailable
    // is still called.
    const bool available = model && model->isAvailable();
    // Taken before the job is queued, so the recorded duration includes any wait in the queue.
    const Date started = services.clock->now();
    MLJobQueue &jobs = services.jobs ? *services.jobs : MLJobQueue::shared();
    const CancelToken cancel = services.cancel;
    // The lambda is itself a coroutine and its captures live in the closure, not in the coroutine
    // frame. The closure therefore has to stay alive until the task it returned has finished.
    // `model` is a plain pointer and must also outlive the job.
    QCoro::Task<std::optional<QString>> job = jobs.run(
        MLJobQueue::processingTitle(), MLJobQueue::Kind::Processing,
        [model, system = std::move(system), turns = std::move(turns), maxTokens, onPartial = std::move(onPartial),
         cancel](JobScope) -> QCoro::Task<std::optional<QString>> {
            // Checked when the job starts, because a cancel may have come in while it was waiting
            // in the queue.
            if (!model || (cancel && cancel->isCancelled()))
                co_return std::nullopt;
            QCoro::Task<std::optional<QString>> answering =
                model->respond(system, turns, maxTokens, modelTimeout, onPartial, cancel);
            co_return co_await answering;
        });
    std::optional<QString> text = co_await job;
    // Stands before recordModelCall(), so a cancelled request does not show up in the diagnostics
    // as a failure. Text that arrived in spite of the cancel is dropped.
    if (cancel && cancel->isCancelled())
        co_return std::nullopt;
    recordModelCall(services.diagnostics, text.has_value(), available, services.clock->now().secondsSince(started));
    co_return text;
}

} // namespace talvor
