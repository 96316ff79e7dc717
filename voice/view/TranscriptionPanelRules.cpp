/*
 * Derives what the transcription panel shows from the transcriber's current state, keeping nothing
 * between calls. The choice of view and the footer, minimise and close answers rest on the same
 * facts, the state and whether the transcript has segments, so the controls agree with the view.
 * The remaining functions turn sizes, seconds, segments and contact names into the values the
 * panel draws.
 */
#include "voice/view/TranscriptionPanelRules.h"

#include "voice/meeting/MeetingTranscriber.h"
#include "core/LocalizedText.h"

#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace talvor::TranscriptionPanelRules {

using State = MeetingTranscriber::State;

bool hasTranscript(const MeetingTranscriber &transcriber)
{
    return !transcriber.transcript().segments().isEmpty();
}

View viewFor(const MeetingTranscriber &transcriber)
{
    // The three active states return before the transcript is looked at, so segments that already
    // exist do not bring up the review while work is running.
    switch (transcriber.state()) {
    case State::Recording:
        return View::Recording;
    case State::Transcribing:
        return View::Processing;
    case State::Preparing:
        return View::Preparing;
    case State::Idle:
        break;
    }
    // Reached only when idle. A transcript hides both the recovery check and a waiting candidate.
    if (hasTranscript(transcriber))
        return View::Transcript;
    if (transcriber.isCheckingRecovery())
        return View::Checking;
    if (transcriber.recoveryCandidate())
        return View::Recovery;
    return View::Start;
}

bool showsFooter(const MeetingTranscriber &transcriber)
{
    return transcriber.state() == State::Idle && hasTranscript(transcriber);
}

bool showsMinimize(const MeetingTranscriber &transcriber)
{
    return transcriber.state() != State::Idle || hasTranscript(transcriber);
}

bool closeResets(const MeetingTranscriber &transcriber)
{
    return !showsMinimize(transcriber);
}

QSize panelSize(QSize available)
{
    // A layer of 500 by 700 gives 460 by 580, the height being cut from 636. The lower bound keeps
    // a layer narrower than 40 from giving a negative width.
    return {std::clamp(available.width() - 40, 0, 600), std::clamp(available.height() - 64, 0, 580)};
}

int recoveryMinutes(double seconds)
{
    // The finite test catches NaN and infinity, which must not reach the integer conversion below.
    if (!std::isfinite(seconds) || seconds < 60)
        return 1;
    // Part minutes are dropped, so 150 seconds give 2. The cap keeps a huge length within the
    // range of int.
    return int(std::min(seconds / 60, 1e9));
}

QString recoveryDurationText(double seconds)
{
    return localizedFormat(
        u"Записано примерно %d мин. Аудио осталось на этом компьютере после сбоя или принудительного закрытия.",
        u"About %d min recorded. The audio remained on this computer after a crash or forced quit.",
        {qint64(recoveryMinutes(seconds))});
}

QStringList speakerLabels(const QList<TranscriptionSegment> &segments)
{
    QStringList labels;
    QSet<QString> seen;
    for (const TranscriptionSegment &segment : segments) {
        if (segment.speakerLabel.isEmpty() || seen.contains(segment.speakerLabel))
            continue;
        seen.insert(segment.speakerLabel);
        labels.append(segment.speakerLabel);
    }
    return labels;
}

QList<ContactEntry> suggestions(const QString &name, const ContactSearch &search)
{
    const QString query = name.trimmed();
    // Calling an empty std::function would throw, so a panel without a contact search gets no
    // suggestions.
    if (query.size() < 2 || !search)
        return {};
    QList<ContactEntry> found = search(query, 4);
    // The limit applied before this removal, so four matches with one exact name leave three
    // suggestions.
    found.removeIf([&query](const ContactEntry &contact) { return contact.name == query; });
    return found;
}

QString speakerCountTitle(int count)
{
    return count <= 0 ? localized(u"Авто", u"Auto") : QString::number(count);
}

} // namespace talvor::TranscriptionPanelRules
