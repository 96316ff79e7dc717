/*
 * Holds the form's state and emits `changed` after an edit, so that a view can read everything
 * again through the getters. Slots enter the form in two ways: findSlots runs an asynchronous
 * search, and restoreFromPicker takes back those carved on the calendar after drawOnCalendar
 * parked the form in the shared picker. Both fill m_foundSlots and tick all of them. sendByMessage
 * and sendByMail build the proposal through makeProposal, store it first and only then hand it to
 * another program, reporting the result through setStatus.
 */
#include "slots/model/ComposeModel.h"

#include "contacts/ContactsService.h"
#include "core/LocalizedText.h"
#include "slots/model/ProposalStore.h"
#include "slots/picker/SlotPickerModel.h"

#include <QPointer>

#include <algorithm>
#include <tuple>

namespace talvor {

using namespace Qt::StringLiterals;

namespace {

// Strips spaces and tabs only, so line breaks and other white space stay. For "  a\t" first stops
// at 2 and last at 3, and mid(2, 1) gives "a"; a text of blanks alone ends with first == last and
// gives an empty string.
QString trimmed(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && blank(text.at(first)))
        ++first;
    while (last > first && blank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

} // namespace

ComposeModel::ComposeModel(SlotPanelServices services, std::function<void()> close, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_close(std::move(close))
{
    connect(&m_services.proposals, &ProposalStore::proposalsChanged, this, &ComposeModel::changed);
    connect(&m_services.account, &InviteAccount::statusChanged, this, &ComposeModel::changed);
    connect(&m_services.account, &InviteAccount::calDAVChanged, this, &ComposeModel::changed);
    connect(&m_services.account, &InviteAccount::exchangeChanged, this, &ComposeModel::changed);
    if (m_services.contacts)
        connect(m_services.contacts, &ContactsService::contactsChanged, this, &ComposeModel::changed);
}

void ComposeModel::setGuestEmail(const QString &text)
{
    if (m_guestEmail == text)
        return;
    m_guestEmail = text;
    m_suggestionsHidden = false;
    Q_EMIT changed();
}

void ComposeModel::setGuestName(const QString &text)
{
    if (m_guestName == text)
        return;
    m_guestName = text;
    Q_EMIT changed();
}

void ComposeModel::setTitle(const QString &text)
{
    if (m_title == text)
        return;
    m_title = text;
    Q_EMIT changed();
}

void ComposeModel::setLocation(const QString &text)
{
    if (m_location == text)
        return;
    m_location = text;
    Q_EMIT changed();
}

void ComposeModel::setMinutes(qint64 minutes)
{
    if (m_minutes == minutes)
        return;
    m_minutes = minutes;
    // Slots found free for the old length need not be free for the new one.
    m_foundSlots.clear();
    m_selectedSlots.clear();
    m_searched = false;
    // Makes the number of a search still running outdated, so its result is dropped when it
    // arrives. With m_searching cleared as well, findSlots can start a new search at once.
    ++m_search;
    m_searching = false;
    Q_EMIT changed();
}

void ComposeModel::setEarliest(EarliestDay earliest)
{
    if (m_earliest == earliest)
        return;
    m_earliest = earliest;
    Q_EMIT changed();
}

void ComposeModel::setSlotCount(int count)
{
    if (m_slotCount == count)
        return;
    m_slotCount = count;
    Q_EMIT changed();
}

void ComposeModel::setProviderRaw(const QString &raw)
{
    if (m_providerRaw == raw)
        return;
    m_providerRaw = raw;
    Q_EMIT changed();
}

// Ticking a slot already ticked changes nothing, so no second entry is added. A slot ticked again
// later goes to the end of the list, which is therefore not in time order; makeProposal sorts.
void ComposeModel::setSlotSelected(Date slot, bool selected)
{
    const bool present = m_selectedSlots.contains(slot);
    if (present == selected)
        return;
    if (selected)
        m_selectedSlots.append(slot);
    else
        m_selectedSlots.removeAll(slot);
    Q_EMIT changed();
}

InviteProvider ComposeModel::provider() const
{
    return inviteProviderFrom(m_providerRaw).value_or(InviteProvider::CalDAV);
}

QString ComposeModel::replyAddress() const
{
    return m_services.account.email(provider());
}

bool ComposeModel::signedIn(InviteProvider provider) const
{
    return m_services.account.status(provider).isVerified();
}

bool ComposeModel::offersProviderChoice() const
{
    return signedIn(InviteProvider::CalDAV) && signedIn(InviteProvider::Exchange);
}

bool ComposeModel::canSendMail() const
{
    return m_guestEmail.contains(u'@') && !trimmed(m_title).isEmpty() && !m_selectedSlots.isEmpty();
}

// m_guestPhone is filled only by chooseSuggestion, so this stays false until a contact with a
// phone number is chosen.
bool ComposeModel::canSendMessage() const
{
    return !m_guestPhone.isEmpty() && !trimmed(m_title).isEmpty() && !m_selectedSlots.isEmpty();
}

QList<ContactEntry> ComposeModel::suggestions() const
{
    if (m_suggestionsHidden || !m_services.contacts)
        return {};
    return m_services.contacts->search(m_guestEmail, suggestionLimit);
}

void ComposeModel::handleAppear()
{
    restoreFromPicker();
    if (m_services.contacts)
        std::ignore = m_services.contacts->load();
}

// After a drawing the picker's copy wins over the form. Otherwise the provider moves only when its
// own account is not signed in, and CalDAV is tried first; with neither account signed in it stays
// as it was.
void ComposeModel::restoreFromPicker()
{
    SlotPickerModel &picker = m_services.picker;
    if (picker.pendingReturn()) {
        // Assigned directly and not through the setters: setMinutes would drop the slots, and each
        // setter would announce a half-restored form.
        m_guestEmail = picker.guestEmail();
        m_guestName = picker.guestName();
        m_title = picker.title();
        m_location = picker.location();
        m_minutes = picker.minutes();
        m_providerRaw = picker.providerRaw();
        if (!picker.carvedSlots().isEmpty()) {
            m_foundSlots = picker.carvedSlots();
            m_selectedSlots = m_foundSlots;
            m_searched = true;
        }
        // The return is consumed once. With the flag left set, the next appearance would overwrite
        // later edits with the parked details.
        picker.setPendingReturn(false);
        picker.setCarvedSlots({});
        Q_EMIT changed();
        return;
    }
    if (signedIn(provider()))
        return;
    if (signedIn(InviteProvider::CalDAV))
        setProviderRaw(rawValue(InviteProvider::CalDAV));
    else if (signedIn(InviteProvider::Exchange))
        setProviderRaw(rawValue(InviteProvider::Exchange));
}

// Sets the fields directly so that `changed` comes once, after the list is hidden; a new text in
// the e-mail field shows it again. A name already entered is kept, while the e-mail address and
// phone number are replaced only if the contact has one.
void ComposeModel::chooseSuggestion(const ContactEntry &contact)
{
    if (!contact.emails.isEmpty())
        m_guestEmail = contact.emails.first();
    if (!contact.phones.isEmpty())
        m_guestPhone = contact.phones.first();
    if (m_guestName.isEmpty())
        m_guestName = contact.name;
    m_suggestionsHidden = true;
    Q_EMIT changed();
}

void ComposeModel::findSlots()
{
    if (m_searching)
        return;
    // Set before the search starts, because a QCoro task runs at once up to its first suspension.
    // A search that never suspends has cleared the flag by the time the call returns, and setting
    // it afterwards would leave it stuck.
    m_searching = true;
    m_searched = false;
    Q_EMIT changed();
    std::ignore = search(earliestStart(m_earliest, m_services.clock.now(), m_services.calendar), m_slotCount, m_minutes);
}

QCoro::Task<> ComposeModel::search(Date from, int count, qint64 minutes)
{
    const QPointer<ComposeModel> self(this);
    const int number = ++m_search;
    QList<Date> found;
    // Copied into the coroutine's frame so that the callable, with what it captured, lives through
    // the await even if the model and its m_services go. With no function set, the search ends
    // with an empty result.
    if (const auto freeSlots = m_services.freeSlots) {
        QCoro::Task<QList<Date>> finding = freeSlots(from, count, searchDays, double(minutes) * 60);
        found = co_await finding;
    }
    // Tests self first, as m_search belongs to the model. Say search 1 runs while the length goes
    // from 30 to 45 minutes: setMinutes raises m_search to 2, the next findSlots starts search 3,
    // and the late result of 1 is dropped without touching the state of 3.
    if (!self || number != m_search)
        co_return;
    m_foundSlots = found;
    m_selectedSlots = found;
    m_searching = false;
    m_searched = true;
    Q_EMIT changed();
}

void ComposeModel::drawOnCalendar()
{
    SlotPickerModel &picker = m_services.picker;
    picker.setGuestEmail(m_guestEmail);
    picker.setGuestName(m_guestName);
    picker.setTitle(m_title);
    picker.setLocation(m_location);
    picker.setMinutes(m_minutes);
    picker.setProviderRaw(m_providerRaw);
    // Windows and slots left from an earlier drawing are cleared before the picker goes active;
    // otherwise restoreFromPicker could take old slots for new ones.
    picker.setWindows({});
    picker.setCarvedSlots({});
    picker.setPendingReturn(true);
    picker.setActive(true);
    closePanel();
}

void ComposeModel::closePanel()
{
    if (m_close)
        m_close();
}

SlotProposal ComposeModel::makeProposal() const
{
    SlotProposal proposal = SlotProposal::create(m_services.clock.now());
    proposal.guestEmail = trimmed(m_guestEmail);
    proposal.guestName = trimmed(m_guestName);
    proposal.title = trimmed(m_title);
    proposal.durationMinutes = m_minutes;
    proposal.location = trimmed(m_location);
    // Walks the found slots, so a ticked start that is not among them is left out, and a start
    // found twice goes in once. Found 10:00, 9:00, 10:00 with both times ticked gives 10:00, 9:00,
    // which the sort turns into 9:00, 10:00.
    for (const Date &slot : m_foundSlots) {
        if (m_selectedSlots.contains(slot) && !proposal.slots.contains(slot))
            proposal.slots.append(slot);
    }
    std::sort(proposal.slots.begin(), proposal.slots.end());
    proposal.providerRaw = m_providerRaw;
    return proposal;
}

void ComposeModel::setStatus(const QString &text)
{
    m_statusMessage = text;
    Q_EMIT changed();
}

void ComposeModel::sendByMessage()
{
    if (!canSendMessage())
        return;
    const SlotProposal proposal = makeProposal();
    // Stored before anything is copied or opened, so that a proposal that can't be kept is not
    // handed on to the guest.
    if (!m_services.proposals.add(proposal)) {
        setStatus(localized(u"Не удалось безопасно сохранить предложение. Приложение сообщений не открыто — проверьте "
                            u"локальное хранилище и повторите.",
                            u"The proposal could not be saved safely. The messaging app was not opened; check local "
                            u"storage and try again."));
        return;
    }
    if (ProposalMessage::sendViaMessages(proposal, m_guestPhone, m_services.handOff) == HandOffResult::Opened)
        setStatus(localized(u"Приложение сообщений открыто. Текст слотов скопирован — вставьте (Ctrl+V) и отправьте. "
                            u"Предложение во вкладке «Ожидают»; гость ответит, какой слот берёт.",
                            u"The messaging app is open. The slot text is copied — paste (Ctrl+V) and send. The "
                            u"proposal is in “Pending”; the guest will reply which slot they take."));
    else
        setStatus(localized(u"Текст слотов скопирован, но ни одна программа не открыла ссылку — вставьте его (Ctrl+V) "
                            u"в сообщение гостю. Предложение во вкладке «Ожидают».",
                            u"The slot text is copied, but no program opened the link — paste it (Ctrl+V) into a "
                            u"message to the guest. The proposal is in “Pending”."));
}

void ComposeModel::sendByMail()
{
    if (!canSendMail() || replyAddress().isEmpty())
        return;
    // canSendMail asks only for an '@', so the address is checked properly here, before the store
    // is touched.
    if (!InviteAccount::normalizedEmail(m_guestEmail)) {
        setStatus(localized(u"Введите корректный e-mail гостя — предложение не сохранено.",
                            u"Enter a valid guest e-mail address — the proposal was not saved."));
        return;
    }
    const SlotProposal proposal = makeProposal();
    if (!m_services.proposals.add(proposal)) {
        setStatus(localized(u"Не удалось безопасно сохранить предложение. Письмо не открыто — проверьте локальное "
                            u"хранилище и повторите.",
                            u"The proposal could not be saved safely. The mail app was not opened; check local "
                            u"storage and try again."));
        return;
    }
    if (ProposalMessage::sendViaMail(proposal, replyAddress(), m_services.handOff) == HandOffResult::Opened)
        setStatus(localized(u"Письмо открыто в почтовой программе. Вёрстка скопирована — вставьте её в тело (Ctrl+V) "
                            u"и отправьте. Предложение уже во вкладке «Ожидают».",
                            u"The mail app is open. The layout is copied — paste it into the body (Ctrl+V) and "
                            u"send. The proposal is in the “Pending” tab."));
    else
        setStatus(localized(u"Письмо скопировано, но ни одна программа не открыла ссылку — вставьте его (Ctrl+V) в "
                            u"письмо гостю. Предложение уже во вкладке «Ожидают».",
                            u"The message is copied, but no program opened the link — paste it (Ctrl+V) into a mail "
                            u"to the guest. The proposal is in the “Pending” tab."));
}

} // namespace talvor
