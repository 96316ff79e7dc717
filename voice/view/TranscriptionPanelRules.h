#pragma once

#include "audio/speech/TranscriptionSegment.h"
#include "contacts/ContactEntry.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace talvor {

class MeetingTranscriber;

// What the transcription panel and the overlays choose to show from the transcriber's state,
// as values: which view, which controls, the sizes and the short texts they are drawn with.
namespace TranscriptionPanelRules {

// The state views, in the order they are chosen: the first that applies wins.
enum class View { Recording, Processing, Preparing, Transcript, Checking, Recovery, Start };

View viewFor(const MeetingTranscriber &transcriber);
bool hasTranscript(const MeetingTranscriber &transcriber);
// The footer of the review: idle with a transcript.
bool showsFooter(const MeetingTranscriber &transcriber);
// The minimise button: anything but an empty idle panel.
bool showsMinimize(const MeetingTranscriber &transcriber);
// The close button resets the transcriber only over an empty idle panel; elsewhere it only
// hides the panel and the work goes on.
bool closeResets(const MeetingTranscriber &transcriber);

// The panel in a layer of `available` size: 40 px narrower (at most 600) and 64 px lower (at
// most 580), never negative.
QSize panelSize(QSize available);

// Whole minutes of a recovered recording, at least 1.
int recoveryMinutes(double seconds);
// The recovery card's line under the title.
QString recoveryDurationText(double seconds);

// Each non-empty speaker label once, in the order of first appearance.
QStringList speakerLabels(const QList<TranscriptionSegment> &segments);

using ContactSearch = std::function<QList<ContactEntry>(const QString &query, qsizetype limit)>;
// Contacts offered for a speaker's name: with at least two characters after trimming, up to
// four matches of the search, leaving out a contact already named exactly so.
QList<ContactEntry> suggestions(const QString &name, const ContactSearch &search);

// Texts of the start and recovery views shared by the panel and its tests.
QString speakerCountTitle(int count);

} // namespace TranscriptionPanelRules

} // namespace talvor
