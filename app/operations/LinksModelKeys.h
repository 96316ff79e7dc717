#pragma once

#include "app/operations/EventLinkRekeying.h"
#include "links/store/LinkStore.h"

namespace talvor {

class LinksViewModel;

// The re-keying's view of the program's link store, through the links model that mirrors it.
// A write replaces the links only while the store still holds what the snapshot read; it goes
// past the planning journal, which is only installed while the planning layer runs (and then
// the re-keying does not). Main thread only.
class LinksModelKeys final : public LinkKeyStore {
public:
    // The model outlives this object.
    explicit LinksModelKeys(LinksViewModel &links);

    QCoro::Task<QList<LinkEnds>> snapshot() override;
    QCoro::Task<WriteOutcome> write(QList<LinkEnds> rewritten) override;
    QCoro::Task<> reloadModel() override;

private:
    LinksViewModel &m_links;
    LinkStore::Snapshot m_read;
};

} // namespace talvor
