/*
 * Runs ICU regular expressions over Qt strings and returns offsets or copied text. A call converts
 * its text to an ICU string, has matcherFor bind it to a compiled pattern from the calling
 * thread's cache, and then searches. The list and replace functions are built on the spans, while
 * firstMatch is built on the placed match. A pattern that does not compile travels through as a
 * null pointer and ends as an ordinary return value, not as an error.
 */
#include "text/Patterns.h"

#include "core/IcuBridge.h"

#include <QHash>
#include <QLoggingCategory>

#include <unicode/regex.h>

#include <array>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcCaptureText, "talvor.text")

namespace talvor {
namespace {

// Compiled patterns of this thread. A RegexPattern is immutable once built, but each thread
// keeps its own so that no lock is needed on the typing path.
class PatternCache {
public:
    static constexpr qsizetype capacity = 1024;

    // Two levels of lookup: a small table indexed by address and length, then the map keyed by
    // content. A null result means the pattern does not compile, and both levels remember that
    // too. For example, a text of 5 units at address 0x1000 gives 2048 + 5 = 2053, and 2053 % 128
    // is slot 5.
    std::shared_ptr<const icu::RegexPattern> pattern(QStringView text, PatternCase patternCase)
    {
        // Most patterns are kept strings handed in again and again: a slot by their address
        // finds them without hashing and copying a long text (the text is still compared).
        Recent &recent = m_recent[(quintptr(text.data()) / sizeof(QChar) + quintptr(text.size())) % recentSlots];
        // The address alone proves nothing, since a freed buffer can be reused for another text.
        // The comparison is therefore made against the slot's own copy, and the stored pointer is
        // never dereferenced.
        if (recent.data == text.data() && recent.patternCase == patternCase && QStringView(recent.text) == text)
            return recent.pattern;
        std::shared_ptr<const icu::RegexPattern> found = compiled(text, patternCase);
        // Whatever pattern held this slot before is dropped here, but it stays in the map, so a
        // collision costs one hash lookup and not a new compilation.
        recent = {text.data(), patternCase, text.toString(), found};
        return found;
    }

private:
    static constexpr qsizetype recentSlots = 128;
    struct Recent {
        const QChar *data = nullptr;
        PatternCase patternCase = PatternCase::Insensitive;
        QString text;
        std::shared_ptr<const icu::RegexPattern> pattern;
    };

    std::shared_ptr<const icu::RegexPattern> compiled(QStringView text, PatternCase patternCase)
    {
        // The last character of the key is the option, so two keys are equal only if both text and
        // case mode are: "ab" insensitive becomes "abi", "abi" sensitive becomes "abis".
        QString key = text.toString();
        key.append(patternCase == PatternCase::Insensitive ? u'i' : u's');
        if (const auto found = m_patterns.constFind(key); found != m_patterns.constEnd())
            return *found;
        UErrorCode status = U_ZERO_ERROR;
        UParseError where{};
        const uint32_t flags = patternCase == PatternCase::Insensitive ? UREGEX_CASE_INSENSITIVE : 0;
        std::shared_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu_bridge::toIcu(text), flags, where, status));
        if (U_FAILURE(status)) {
            qCWarning(lcCaptureText) << "pattern does not compile at offset" << where.offset << u_errorName(status)
                                     << text;
            // The null pointer is stored below like a good pattern, so the next lookup finds it in
            // the map and neither compiles nor logs again until the cache is cleared.
            compiled.reset();
        }
        // The rules use a fixed set; patterns built from typed text (the digits of a search
        // term) would grow it without end, so a full cache starts again.
        if (m_patterns.size() >= capacity)
            m_patterns.clear();
        // Clearing before the insert keeps the map at 1024 entries or fewer. Patterns still held
        // by a recent slot or a running Matcher survive the clearing through their shared
        // pointers.
        m_patterns.insert(key, compiled);
        return compiled;
    }

    QHash<QString, std::shared_ptr<const icu::RegexPattern>> m_patterns;
    std::array<Recent, recentSlots> m_recent;
};

PatternCache &cache()
{
    // Built on a thread's first use and destroyed when that thread ends, so the returned reference
    // must not be handed to another thread.
    thread_local PatternCache patterns;
    return patterns;
}

// A matcher over `input` (which must outlive it), holding its pattern; none when the pattern
// does not compile.
struct Matcher {
    // Declared before the matcher on purpose: members are destroyed in reverse order, and an ICU
    // matcher refers to its pattern without owning it, so the pattern has to go last.
    std::shared_ptr<const icu::RegexPattern> pattern;
    std::unique_ptr<icu::RegexMatcher> matcher;
    icu::RegexMatcher *operator->() const { return matcher.get(); }
    explicit operator bool() const { return bool(matcher); }
};

Matcher matcherFor(QStringView pattern, const icu::UnicodeString &input, PatternCase patternCase)
{
    Matcher made{cache().pattern(pattern, patternCase), nullptr};
    if (!made.pattern)
        return made;
    UErrorCode status = U_ZERO_ERROR;
    made.matcher.reset(made.pattern->matcher(input, status));
    if (U_FAILURE(status))
        made.matcher.reset();
    return made;
}

// Walks the non-overlapping matches; `visit` sees the matcher at each.
template<typename Visit>
bool eachMatch(QStringView pattern, const icu::UnicodeString &input, PatternCase patternCase, Visit visit)
{
    // The result tells whether the search could start, not whether something was found: no match
    // at all still returns true. A visitor ends the walk early by returning false.
    const Matcher matcher = matcherFor(pattern, input, patternCase);
    if (!matcher)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status) && U_SUCCESS(status)) {
        if (!visit(*matcher.matcher))
            break;
    }
    return true;
}

} // namespace

// ICU and Qt both count in UTF-16 units, so the matcher's offsets cut `text` directly. Pattern
// "(a)|(b)" on "xb" gives the groups "b", "", "b" and the span 1 to 2.
std::optional<PlacedMatch> firstPlacedMatch(QStringView pattern, QStringView text, PatternCase patternCase)
{
    const icu::UnicodeString input = icu_bridge::toIcu(text);
    const Matcher matcher = matcherFor(pattern, input, patternCase);
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher || !matcher->find(status) || U_FAILURE(status))
        return std::nullopt;
    PlacedMatch found;
    // groupCount leaves out group 0, the whole match, hence the `<=`.
    for (int32_t group = 0; group <= matcher->groupCount(); ++group) {
        const int32_t start = matcher->start(group, status);
        const int32_t end = matcher->end(group, status);
        // ICU reports -1 as the start of a group that took no part in the match.
        const bool took = U_SUCCESS(status) && start >= 0;
        found.groups.append(took ? text.sliced(start, end - start).toString() : QString());
        if (group == 0 && took)
            found.span = {start, end};
        // ICU calls do nothing once the status holds a failure, so without this reset one failing
        // group would blank the ones after it.
        status = U_ZERO_ERROR;
    }
    return found;
}

std::optional<QStringList> firstMatch(QStringView pattern, QStringView text, PatternCase patternCase)
{
    std::optional<PlacedMatch> found = firstPlacedMatch(pattern, text, patternCase);
    if (!found)
        return std::nullopt;
    return std::move(found->groups);
}

bool patternMatches(QStringView pattern, QStringView text, PatternCase patternCase)
{
    const icu::UnicodeString input = icu_bridge::toIcu(text);
    const Matcher matcher = matcherFor(pattern, input, patternCase);
    UErrorCode status = U_ZERO_ERROR;
    return matcher && matcher->find(status) && U_SUCCESS(status);
}

QStringList allMatches(QStringView pattern, QStringView text, PatternCase patternCase)
{
    QStringList found;
    // value_or returns the list by value, which keeps it alive for the whole loop and makes a
    // pattern that does not compile look like one without matches.
    for (const MatchSpan &span : matchSpans(pattern, text, patternCase).value_or(QList<MatchSpan>()))
        found.append(text.sliced(span.start, span.end - span.start).toString());
    return found;
}

// An empty list means the pattern is valid but found nothing; callers that need to tell this from
// a broken pattern must look at the optional itself.
std::optional<QList<MatchSpan>> matchSpans(QStringView pattern, QStringView text, PatternCase patternCase)
{
    const icu::UnicodeString input = icu_bridge::toIcu(text);
    QList<MatchSpan> spans;
    const bool compiled = eachMatch(pattern, input, patternCase, [&spans](icu::RegexMatcher &matcher) {
        UErrorCode status = U_ZERO_ERROR;
        spans.append({matcher.start(status), matcher.end(status)});
        return U_SUCCESS(status);
    });
    if (!compiled)
        return std::nullopt;
    return spans;
}

QString replacingMatches(QStringView pattern, QStringView text, QStringView replacement, PatternCase patternCase)
{
    const std::optional<QList<MatchSpan>> spans = matchSpans(pattern, text, patternCase);
    if (!spans || spans->isEmpty())
        return text.toString();
    QString result;
    qsizetype from = 0;
    // The spans come in ascending order without overlap, so `span.start - from` cannot be
    // negative. Replacing "[0-9]+" with "#" in "a12b3" uses the spans 1 to 3 and 4 to 5: "a" and
    // "#", then "b" and "#", then an empty tail, giving "a#b#".
    for (const MatchSpan &span : *spans) {
        result += text.sliced(from, span.start - from);
        result += replacement;
        from = span.end;
    }
    result += text.sliced(from);
    return result;
}

} // namespace talvor
