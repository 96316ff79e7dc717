/*
 * Turns a text into an HTML note in one chain of awaits: a tag from the effective model or from
 * the text itself, an optional summary, the creation of the note, then a toast and noteSaved.
 * takeText starts the chain and drops the task, so its outcome shows only in those last two. The
 * static helpers keep no state between calls: tagFromReply reads the model's line, fallbackTitle
 * steps in when there is no usable title, and noteHTML builds the body.
 */
#include "ai/intake/NoteServiceProvider.h"

#include "ai/engine/SystemModel.h"
#include "ai/engine/TextAIEngine.h"
#include "ai/analysis/LocalModelRequest.h"
#include "text/CaptureText.h"
#include "core/LocalizedText.h"

#include <QPointer>
#include <QRegularExpression>

namespace talvor {

namespace {

constexpr int sampleCharacters = 1500;
constexpr int tagTokens = 40;
constexpr double tagTimeoutSeconds = 15;
// Trimmed from both ends of a reply's title and category: nothing else, tabs stay.
constexpr QStringView quotesAndSpaces = u" \"«»";

QString escaped(QString text)
{
    // The ampersand has to be replaced first, or the ampersands brought in by the other two
    // replacements would be escaped again. Double quotes stay, so the result fits between tags,
    // not inside an attribute.
    return text.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
}

} // namespace

NoteServiceProvider::NoteServiceProvider(IntakeServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

void NoteServiceProvider::takeText(const QString &text, bool summarize)
{
    if (text.trimmed().isEmpty())
        return;
    // Nobody waits for the note.
    saveNote(text, summarize);
}

QCoro::Task<> NoteServiceProvider::saveNote(QString text, bool summarize)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return;
    // Becomes null when the provider is destroyed while this coroutine is suspended. It is checked
    // after each await, before any member is touched: a provider gone during tagging creates no
    // note, one gone during creation shows no toast.
    QPointer<NoteServiceProvider> self(this);
    // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a co_await
    // expression twice.
    QCoro::Task<NoteTag> tagging = titleAndCategory(trimmed);
    const NoteTag tag = co_await tagging;
    if (!self)
        co_return;
    QString body = trimmed;
    if (summarize) {
        QCoro::Task<std::optional<QString>> summarizing = summarizeNoteText(trimmed, m_services.analysis);
        const std::optional<QString> summary = co_await summarizing;
        if (!self)
            co_return;
        // A missing summary is no error: the note is then saved with the text alone. The tag was
        // taken from the original text, so the summary does not influence the title.
        if (summary)
            body = *summary + QStringLiteral("\n\n———\n") + trimmed;
    }
    QCoro::Task<bool> creating = m_services.createNote(noteHTML(tag.title, tag.category, body));
    const bool created = co_await creating;
    if (!self)
        co_return;
    if (created) {
        m_services.showToast(localizedFormat(u"Заметка «%@» создана.", u"Note “%@” created.", {tag.title}), false);
    } else {
        m_services.showToast(localized(u"Не удалось сохранить заметку из другой программы.",
                                       u"Couldn't save the note from another program."),
                             true);
    }
    Q_EMIT noteSaved(tag.title, created);
}

QCoro::Task<NoteTag> NoteServiceProvider::titleAndCategory(QString trimmed)
{
    // The model sees only this beginning, and the engine is chosen for it too; the fallback title
    // works on the whole text.
    const QString sample = leadingCharacters(trimmed, sampleCharacters);
    const QString instructions = localized(
        u"Ты помечаешь заметку. Верни ОДНУ строку строго в формате «Заголовок | Категория». Заголовок — 3–6 слов по "
        u"сути текста. Категория — одно слово (например: Работа, Идея, Учёба, Личное, Покупки). Без кавычек и "
        u"пояснений.",
        u"You tag a note. Return ONE line strictly as “Title | Category”. Title — 3–6 words capturing the gist. "
        u"Category — one word (e.g. Work, Idea, Study, Personal, Shopping). No quotes, no explanations.");
    const AnalysisServices &services = m_services.analysis;
    const TextAIEngine engine = TextAIEngines::effective(sample, *services.defaults, *services.local, *services.system);
    std::optional<QString> reply;
    if (engine == TextAIEngine::Apple) {
        QCoro::Task<std::optional<QString>> asking = services.system->respond(instructions, sample, tagTokens);
        reply = co_await asking;
    } else if (engine == TextAIEngine::Gemma) {
        QCoro::Task<std::optional<QString>> asking = askLocalModel(
            *services.local, *services.jobs, *services.diagnostics, instructions, sample, tagTokens, tagTimeoutSeconds);
        reply = co_await asking;
    }
    // Rules asks no model and leaves the reply empty, so it ends here just like a model that gave
    // none.
    if (!reply)
        co_return NoteTag{fallbackTitle(trimmed), std::nullopt};
    co_return tagFromReply(*reply, trimmed);
}

NoteTag NoteServiceProvider::tagFromReply(const QString &reply, const QString &text)
{
    const QStringList lines = reply.split(u'\n', Qt::SkipEmptyParts);
    const QString line = lines.isEmpty() ? reply : lines.first();
    QStringList pieces;
    // Only the first bar separates: “Trip plan | Travel | extra” gives the title “Trip plan” and
    // the category “Travel | extra”.
    const qsizetype bar = line.indexOf(u'|');
    if (bar < 0) {
        pieces = {line};
    } else {
        pieces = {line.left(bar), line.mid(bar + 1)};
    }
    // Drops pieces without any character, before trimming. “| Work” thus leaves one piece, which
    // becomes the title without a category, while a space before the bar keeps two pieces and
    // gives the fallback title with the category “Work”.
    pieces.removeIf([](const QString &piece) { return piece.isEmpty(); });
    NoteTag tag;
    const QString title = pieces.isEmpty() ? QString() : trimmedCharacters(pieces.first(), quotesAndSpaces);
    tag.title = title.isEmpty() ? fallbackTitle(text) : title;
    if (pieces.size() > 1) {
        const QString category = trimmedCharacters(pieces.at(1), quotesAndSpaces);
        if (!category.isEmpty())
            tag.category = category;
    }
    return tag;
}

QString NoteServiceProvider::fallbackTitle(const QString &text)
{
    static const QRegularExpression newlines(QStringLiteral("[\\n\\x0B\\f\\r\\x{0085}\\x{2028}\\x{2029}]"));
    // A carriage return with a line feed splits twice; the empty part between them is skipped.
    const QStringList lines = text.split(newlines, Qt::SkipEmptyParts);
    const QString line = lines.isEmpty() ? text : lines.first();
    // Skipping empty parts also reduces runs of spaces to one. A line of eight words keeps its
    // first six, and a line of spaces alone has none and ends as “Note”.
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts).mid(0, 6);
    const QString title = words.join(u' ');
    return title.isEmpty() ? localized(u"Заметка", u"Note") : title;
}

QString NoteServiceProvider::noteHTML(const QString &title, const std::optional<QString> &category, const QString &body)
{
    QString html = QStringLiteral("<div><b>") + escaped(title) + QStringLiteral("</b></div>");
    if (category)
        html += QStringLiteral("<div>#") + escaped(*category) + QStringLiteral("</div>");
    html += QStringLiteral("<div><br></div>");
    // Empty parts are kept here, so a blank line of the text remains as an empty block of its own.
    for (const QString &line : body.split(u'\n'))
        html += QStringLiteral("<div>") + escaped(line) + QStringLiteral("</div>");
    return html;
}

} // namespace talvor
