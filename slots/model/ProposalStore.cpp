/*
 * Keeps a list of pending proposals in step with a JSON file. Construction runs load(), which
 * reads the file through the codec or, when there is neither a file nor a backup, hands over to
 * migrate(). Changes go through save(), which writes first and adopts the new list only after the
 * write succeeded, so memory does not run ahead of the disk. add() and remove() therefore edit a
 * copy and pass it on. m_allowsWrites gates all three, and after construction it can only go from
 * true to false.
 */
#include "slots/model/ProposalStore.h"

#include "core/json/JsonArrayDocument.h"
#include "core/json/JsonObjectReader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

using DecodeFailure = RecoverableJSONFile::DecodeFailure;
using SaveFailure = RecoverableJSONFile::SaveFailure;

// The file's envelope.
struct ProposalData {
    qint64 version = ProposalStore::fileVersion;
    ProposalStore::Proposals proposals;
};

// Splits failures in two: damaged content, and a format version this code does not read. The
// version is settled before the proposals are touched, so entries of another format, whose fields
// may differ, are not reported as damage.
Result<ProposalData, DecodeFailure> decodeData(const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Failure{DecodeFailure::damaged(parseError.errorString())};
    if (!document.isObject())
        return Failure{DecodeFailure::damaged(u"Expected an object."_s)};
    const QJsonObject object = document.object();
    JsonObjectReader reader(object);
    ProposalData data;
    // A file without a version counts as version 1 and passes the check below; a file with version
    // 2 ends as IncompatibleFormat.
    data.version = reader.optionalInteger("version"_L1).value_or(1);
    // The reader collects errors instead of returning them at each read, so the 0 is only a dummy
    // value for asking whether one has occurred.
    if (!reader.result(0))
        return Failure{DecodeFailure::damaged(reader.result(0).error().description())};
    if (data.version != ProposalStore::fileVersion)
        return Failure{DecodeFailure(RecoverableJSONFile::IncompatibleFormat{
            u"unsupported slot-proposals format version "_s + QString::number(data.version)})};
    const QJsonValue list = object.value("proposals"_L1);
    if (!list.isUndefined() && !list.isNull())
        data.proposals = reader.values<SlotProposal>("proposals"_L1, SlotProposal::fromJson);
    if (!reader.result(0))
        return Failure{DecodeFailure::damaged(reader.result(0).error().description())};
    return data;
}

Result<QByteArray, QString> encodeData(const ProposalData &data)
{
    QJsonArray proposals;
    for (const SlotProposal &proposal : data.proposals)
        proposals.append(proposal.toJson());
    const QJsonObject object{{"version"_L1, data.version}, {"proposals"_L1, proposals}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

const RecoverableJSONFile::Codec<ProposalData> codec{decodeData, encodeData};

// The legacy entry: a bare JSON array of proposals.
std::optional<ProposalStore::Proposals> decodeLegacy(const QByteArray &bytes)
{
    return decodeArrayDocument<SlotProposal>(bytes, SlotProposal::fromJson);
}

} // namespace

ProposalStore::ProposalStore(UserDefaults &defaults, Options options, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_options(std::move(options))
{
    load();
}

// Worked out anew for load() and for each save() that may write. Only the default location can
// fail; a file given in the options is returned as it is.
Result<QString, SaveFailure> ProposalStore::location() const
{
    if (m_options.file)
        return *m_options.file;
    return RecoverableJSONFile::fileURL(fileName);
}

void ProposalStore::load()
{
    const auto path = location();
    if (!path) {
        setStorageIssue(LocalStoreIssue{u"Cannot open pending proposals: "_s + path.error().description(), std::nullopt, true});
        m_allowsWrites = false;
        return;
    }
    // A backup without its file points to a lost file, not to a first start, so it goes to the
    // recoverable load and the legacy entry is not read in its place.
    if (!QFileInfo::exists(path.value()) && !QFileInfo::exists(RecoverableJSONFile::backupPath(path.value()))) {
        migrate(path.value());
        return;
    }
    auto loaded = RecoverableJSONFile::load(path.value(), codec, m_options.write);
    setProposals(loaded.value ? loaded.value->proposals : Proposals());
    setStorageIssue(loaded.issue);
    m_allowsWrites = loaded.allowsWrites;
}

// The order protects the legacy data: the raw bytes are copied to the recovery file, then the
// proposals are saved, and only then is the entry removed. A stop between two steps leaves at
// least one copy to go back to.
void ProposalStore::migrate(const QString &path)
{
    const std::optional<DefaultsValue> stored = m_defaults.object(legacyDefaultsKey);
    if (!stored) {
        m_allowsWrites = true;
        return;
    }
    // An entry of another type is kept as its text, so that nothing of it is lost.
    const QByteArray legacy = stored->data().value_or(stored->string().value_or(QString()).toUtf8());
    const QString recoveryFile = path + u".legacy-backup"_s;
    const std::optional<Proposals> proposals = stored->data() ? decodeLegacy(legacy) : std::nullopt;
    if (proposals && m_options.write(legacy, recoveryFile)) {
        // save() refuses while this is false, so it has to be set before the call and taken back
        // if the call fails.
        m_allowsWrites = true;
        if (save(*proposals)) {
            // A failed removal leaves an entry no later start reads: the file exists now.
            (void)m_defaults.remove(legacyDefaultsKey);
            return;
        }
        // Writing on without the legacy proposals would create a file that ends the migration
        // for good and loses them; the entry stays and the next start tries again.
        m_allowsWrites = false;
        // A failed save() may have reported an issue that does not block. It is raised to a
        // blocking one so that the reported issue agrees with m_allowsWrites.
        if (m_storageIssue && !m_storageIssue->blocksWrites) {
            LocalStoreIssue blocking = *m_storageIssue;
            blocking.blocksWrites = true;
            setStorageIssue(blocking);
        }
        return;
    }
    if (m_options.write(legacy, recoveryFile))
        setStorageIssue(LocalStoreIssue{u"The legacy pending-proposals data could not be migrated. Its original bytes "
                                        u"were copied to a recovery file and writing is blocked."_s,
                                        recoveryFile, true});
    else
        setStorageIssue(LocalStoreIssue{u"The legacy pending-proposals data could not be migrated. Its UserDefaults "
                                        u"entry was left untouched and writing is blocked."_s,
                                        std::nullopt, true});
    m_allowsWrites = false;
}

bool ProposalStore::save(const Proposals &proposals)
{
    if (!m_allowsWrites)
        return false;
    const auto path = location();
    Result<void, SaveFailure> saved = path ? Result<void, SaveFailure>() : Failure{path.error()};
    if (saved)
        saved = RecoverableJSONFile::save(ProposalData{fileVersion, proposals}, path.value(), codec, false, {},
                                          m_options.write);
    if (!saved) {
        setStorageIssue(saved.error().issue);
        // A failure that does not block leaves the store writable, so the caller may try again.
        if (saved.error().issue.blocksWrites)
            m_allowsWrites = false;
        return false;
    }
    setProposals(proposals);
    return true;
}

bool ProposalStore::add(const SlotProposal &proposal)
{
    if (!m_allowsWrites)
        return false;
    Proposals proposals = m_proposals;
    proposals.prepend(proposal);
    if (!save(proposals))
        return false;
    unmarkSent(proposal.id);
    return true;
}

bool ProposalStore::remove(const QString &id)
{
    if (!m_allowsWrites)
        return false;
    Proposals kept = m_proposals;
    // With no match the count is 0 and the && skips the write, yet the call still succeeds and
    // clears the sent mark.
    if (kept.removeIf([&id](const SlotProposal &proposal) { return proposal.id == id; }) > 0 && !save(kept))
        return false;
    unmarkSent(id);
    return true;
}

void ProposalStore::markSent(const QString &id)
{
    m_sentProposalIDs.insert(id);
    Q_EMIT sentProposalIDsChanged();
}

void ProposalStore::unmarkSent(const QString &id)
{
    m_sentProposalIDs.remove(id);
    Q_EMIT sentProposalIDsChanged();
}

void ProposalStore::setProposals(const Proposals &proposals)
{
    if (m_proposals == proposals)
        return;
    m_proposals = proposals;
    Q_EMIT proposalsChanged();
}

void ProposalStore::setStorageIssue(const std::optional<LocalStoreIssue> &issue)
{
    if (m_storageIssue == issue)
        return;
    m_storageIssue = issue;
    Q_EMIT storageIssueChanged();
}

} // namespace talvor
