/*
 * Holds the drafts under review and writes them one after another through the supplied callbacks.
 * addDraft and addAll raise the adding flag and start a coroutine; both go through the static add
 * and end in finishAdds, which lowers the flag and removes what was saved. The coroutines work on
 * their own copies of draft and services and touch members only while a QPointer shows that the
 * review still exists. Unsaved drafts stay in the list.
 */
#include "capture/model/DraftReview.h"

#include "core/LocalizedText.h"

#include <QPointer>

#include <tuple>

namespace talvor {

DraftReview::DraftReview(DraftAddServices services, QObject *parent) : QObject(parent), m_services(std::move(services)) {}

void DraftReview::setDrafts(QList<CaptureDraft> drafts)
{
    // Clearing an empty list stays silent; QuickAddModel::setText clears on every change of the
    // text, which would otherwise signal each time.
    if (drafts.isEmpty() && m_drafts.isEmpty())
        return;
    m_drafts = std::move(drafts);
    Q_EMIT draftsChanged();
}

void DraftReview::updateDraft(const CaptureDraft &draft)
{
    // An id no longer in the list changes nothing, so a late edit cannot bring back a removed
    // draft.
    for (CaptureDraft &kept : m_drafts) {
        if (kept.id == draft.id)
            kept = draft;
    }
}

void DraftReview::removeDraft(const QUuid &id)
{
    if (m_drafts.removeIf([&id](const CaptureDraft &draft) { return draft.id == id; }) > 0)
        Q_EMIT draftsChanged();
}

void DraftReview::clear()
{
    setDrafts({});
}

void DraftReview::setAdding(bool adding)
{
    if (adding == m_isAdding)
        return;
    m_isAdding = adding;
    Q_EMIT addingChanged();
}

void DraftReview::addDraft(const QUuid &id)
{
    if (m_isAdding)
        return;
    const auto found = std::find_if(m_drafts.cbegin(), m_drafts.cend(), [&id](const CaptureDraft &d) { return d.id == id; });
    if (found == m_drafts.cend())
        return;
    // The flag goes up before the task starts: a QCoro task runs at once up to its first
    // suspension and could reach finishAdds before returning here. Dropping the returned task does
    // not stop it.
    setAdding(true);
    std::ignore = addOneTask(*found);
}

void DraftReview::addAll()
{
    if (m_isAdding || m_drafts.isEmpty())
        return;
    setAdding(true);
    std::ignore = addAllTask(m_drafts);
}

QCoro::Task<bool> DraftReview::add(DraftAddServices services, CaptureDraft draft)
{
    // Line breaks count as blank too: a title of line breaks names nothing.
    const QString title = draft.title.trimmed();
    if (title.isEmpty()) {
        if (services.showError)
            services.showError(localized(u"У дела нет названия", u"The task has no title"));
        co_return false;
    }
    if (!services.createItem)
        co_return false;
    QCoro::Task<bool> creating = services.createItem(draft, title);
    const bool saved = co_await creating;
    // Failed writes are recorded too; the hidden-list toast follows only a successful one.
    if (services.recordCaptureEvent)
        services.recordCaptureEvent(draft.kind, saved);
    if (saved && services.toastIfCreatedInHiddenList)
        services.toastIfCreatedInHiddenList(draft);
    co_return saved;
}

QCoro::Task<> DraftReview::addOneTask(CaptureDraft draft)
{
    QPointer<DraftReview> self(this);
    QCoro::Task<bool> adding = add(m_services, draft);
    const bool saved = co_await adding;
    if (!self)
        co_return;
    finishAdds(saved ? QList<QUuid>{draft.id} : QList<QUuid>());
}

QCoro::Task<> DraftReview::addAllTask(QList<CaptureDraft> snapshot)
{
    QPointer<DraftReview> self(this);
    // Copied before the first await, since the loop goes on after the review is destroyed and then
    // writes the snapshot's drafts as they were.
    const DraftAddServices services = m_services;
    QList<QUuid> added;
    for (CaptureDraft draft : snapshot) {
        if (self) {
            // A draft dismissed meanwhile is not added; an edited one is added as it now reads.
            const auto current = std::find_if(m_drafts.cbegin(), m_drafts.cend(),
                                              [&draft](const CaptureDraft &d) { return d.id == draft.id; });
            if (current == m_drafts.cend())
                continue;
            draft = *current;
        }
        QCoro::Task<bool> adding = add(services, draft);
        const bool saved = co_await adding;
        if (saved)
            added.append(draft.id);
    }
    if (!self)
        co_return;
    finishAdds(added);
}

void DraftReview::finishAdds(const QList<QUuid> &added)
{
    setAdding(false);
    if (added.isEmpty())
        return;
    // Removal goes by id because the list may have changed during the awaits. With three drafts
    // and one failed write, two are removed, one stays and finished is not called.
    m_drafts.removeIf([&added](const CaptureDraft &draft) { return added.contains(draft.id); });
    Q_EMIT draftsChanged();
    if (m_drafts.isEmpty() && m_services.finished)
        m_services.finished();
}

} // namespace talvor
