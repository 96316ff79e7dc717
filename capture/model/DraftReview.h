#pragma once

#include "capture/rules/CaptureDraft.h"

#include <QCoroTask>
#include <QObject>

#include <functional>

namespace talvor {

// Writing one accepted draft and what follows it.
struct DraftAddServices {
    std::function<QCoro::Task<bool>(CaptureDraft draft, QString title)> createItem;
    std::function<void(DraftKind kind, bool saved)> recordCaptureEvent;
    std::function<void(CaptureDraft draft)> toastIfCreatedInHiddenList;
    std::function<void(QString message)> showError;
    // The list was emptied by adds: the host closes.
    std::function<void()> finished;
};

// The drafts a capture view shows for review, and their adding: one at a time or all of a
// snapshot, one add run at a time. A draft whose title is blank (line breaks included) is
// refused with a toast; a draft dismissed while "Add all" runs is skipped, and one edited
// meanwhile is added as it now reads. Adds that empty the list finish the review. Adds keep
// writing when the view and this list are gone. Main thread.
class DraftReview : public QObject {
    Q_OBJECT

public:
    explicit DraftReview(DraftAddServices services, QObject *parent = nullptr);

    const QList<CaptureDraft> &drafts() const { return m_drafts; }
    bool isAdding() const { return m_isAdding; }

    void setDrafts(QList<CaptureDraft> drafts);
    // A card's edit: the draft with that id takes its place.
    void updateDraft(const CaptureDraft &draft);
    void removeDraft(const QUuid &id);
    void clear();
    void addDraft(const QUuid &id);
    void addAll();

    // One draft written; true when saved. Needs nothing of the review.
    static QCoro::Task<bool> add(DraftAddServices services, CaptureDraft draft);

Q_SIGNALS:
    // The list changed as a whole (set, added, removed); not for a card's own edits.
    void draftsChanged();
    void addingChanged();

private:
    QCoro::Task<> addOneTask(CaptureDraft draft);
    QCoro::Task<> addAllTask(QList<CaptureDraft> snapshot);
    void finishAdds(const QList<QUuid> &added);
    void setAdding(bool adding);

    DraftAddServices m_services;
    QList<CaptureDraft> m_drafts;
    bool m_isAdding = false;
};

} // namespace talvor
