/*
 * Writes a proposal out for the guest and hands it over through the clipboard and a link.
 * sendViaMessages pairs messagesText with an sms: link, while sendViaMail pairs plain text and
 * HTML with a mailto: link; neither link carries the body, so the user pastes the copy. In the
 * mail each slot gets its own mailto: link back to the organizer, built by confirmationLink with
 * the chosen time already in subject and body. Without a usable organizer address the slots are
 * still listed, but without links.
 */
#include "slots/model/ProposalMessage.h"

#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "invitations/InviteAccount.h"
#include "platform/mimeapps/DefaultApplications.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

namespace talvor {

using namespace Qt::StringLiterals;

void DesktopHandOff::copy(const QString &plainText, const std::optional<QString> &html)
{
    // The clipboard takes ownership of the object in setMimeData, so it isn't deleted here. Both
    // forms go into one object because each setMimeData call replaces the clipboard's contents;
    // the program pasted into picks the form it can use.
    auto *data = new QMimeData;
    if (html)
        data->setHtml(*html);
    data->setText(plainText);
    QGuiApplication::clipboard()->setMimeData(data);
}

bool DesktopHandOff::open(const QUrl &url)
{
    // The desktop's opener starts even where nothing takes the link: a program must be named.
    return DefaultApplications::openLink(url);
}

namespace ProposalMessage {
namespace {

const QString accent = u"#5B5BD6"_s;

Date slotEnd(Date start, qint64 minutes)
{
    return start.addingSeconds(double(minutes) * 60);
}

QString format(Date date, const QString &pattern)
{
    return formatDate(date, pattern, localizedLocale());
}

QString greeting(const SlotProposal &proposal)
{
    if (!proposal.guestName.isEmpty())
        return localizedFormat(u"Здравствуйте, %@!", u"Hello, %@!", {proposal.guestName});
    return localized(u"Здравствуйте!", u"Hello!");
}

QString meetingLine(const SlotProposal &proposal)
{
    return localizedFormat(u"Предлагаю встречу «%@» (%d мин).", u"Let’s meet for “%@” (%d min).",
                           {proposal.title, proposal.durationMinutes});
}

// The greeting, the meeting and, with a location, its line.
QStringList opening(const SlotProposal &proposal)
{
    // The empty string becomes a blank line once the callers join the list with line feeds.
    QStringList lines{greeting(proposal), QString(), meetingLine(proposal)};
    if (!proposal.location.isEmpty())
        lines.append(localizedFormat(u"Место: %@.", u"Location: %@.", {proposal.location}));
    return lines;
}

// Every character but the unreserved ones, as a URL query value.
QString queryValue(const QString &text)
{
    // Percent-encoding leaves only ASCII, so Latin-1 loses nothing. "R&D plan" becomes
    // "R%26D%20plan"; a bare & would end the subject and start another field.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Attributes only, with neither the tag's opening nor its closing bracket, so each use can add a
// style before closing it. The presentation role keeps screen readers from announcing the layout
// as a data table.
const QString layoutTable =
    u"role=\"presentation\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\""_s;

QString slotRow(Date slot, const SlotProposal &proposal, const QString &organizer)
{
    const QString select = escapeHtml(localized(u"Выбрать", u"Select"));
    QString button;
    // The link holds an & between subject and body, which is escaped for the attribute and turned
    // back when the HTML is read. Without a link the same word stands as plain grey text.
    if (const std::optional<QString> link = confirmationLink(slot, proposal, organizer))
        button = u"<a href=\""_s + escapeHtml(*link)
                 + u"\" style=\"display:inline-block;text-decoration:none;color:#ffffff;background:"_s + accent
                 + u";border-radius:10px;padding:9px 18px;font-size:14px;font-weight:600;\">"_s + select + u"</a>"_s;
    else
        button = u"<span style=\"color:#86868b;font-size:14px;\">"_s + select + u"</span>"_s;
    return u"<tr><td style=\"padding:6px 0;\"><table "_s + layoutTable
           + u" style=\"border:1px solid #ececef;border-radius:14px;\"><tr>"_s
           + u"<td style=\"padding:16px 18px;font-size:15px;font-weight:600;color:#1d1d1f;\">"_s
           + escapeHtml(longSlotLabel(slot, proposal.durationMinutes)) + u"</td>"_s
           + u"<td align=\"right\" style=\"padding:10px 14px;white-space:nowrap;\">"_s + button
           + u"</td></tr></table></td></tr>"_s;
}

} // namespace

// Only the start carries the date: 23:45 with 30 minutes ends in 23:45–00:15, with no mention of
// the next day.
QString slotLabel(Date start, qint64 minutes)
{
    return format(start, u"EEE, d MMMM, HH:mm"_s) + u"–"_s + format(slotEnd(start, minutes), u"HH:mm"_s);
}

QString longSlotLabel(Date start, qint64 minutes)
{
    QString day = format(start, u"EEEE, d MMMM"_s);
    // Some locales write weekdays in lower case, so "вторник" becomes "Вторник" at the head of the
    // line. The test passes over an empty format result.
    if (!day.isEmpty())
        day = localizedLocale().toUpper(day.left(1)) + day.mid(1);
    return day + u" · "_s + format(start, u"HH:mm"_s) + u"–"_s + format(slotEnd(start, minutes), u"HH:mm"_s);
}

// Turns line breaks, control characters and invisible format characters into spaces, as a mail
// subject needs. It goes by code points, so a character outside the basic plane is tested whole
// and not as two surrogates. "Plan\r\nB" first gets two spaces, and the final replacement makes it
// "Plan B".
QString singleLine(const QString &text)
{
    QString spaced;
    spaced.reserve(text.size());
    for (const char32_t scalar : text.toUcs4()) {
        const QChar::Category category = QChar::category(scalar);
        // U+2028 and U+2029 have categories of their own, neither control nor format, so they must
        // be named here.
        const bool separator = (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028
                               || scalar == 0x2029;
        if (separator || category == QChar::Other_Control || category == QChar::Other_Format)
            spaced.append(u' ');
        else
            spaced.append(QString::fromUcs4(&scalar, 1));
    }
    return spaced.replace(u"  "_s, u" "_s);
}

QString escapeHtml(const QString &text)
{
    QString escaped = text;
    // The ampersand goes first: replaced after the others, it would turn the &lt; just written
    // into &amp;lt;.
    escaped.replace(u"&"_s, u"&amp;"_s);
    escaped.replace(u"<"_s, u"&lt;"_s);
    escaped.replace(u">"_s, u"&gt;"_s);
    escaped.replace(u"\""_s, u"&quot;"_s);
    return escaped;
}

std::optional<QString> confirmationLink(Date slot, const SlotProposal &proposal, const QString &organizer)
{
    const std::optional<QString> address = InviteAccount::normalizedEmail(organizer);
    if (!address)
        return std::nullopt;
    const QString label = slotLabel(slot, proposal.durationMinutes);
    const QString title = singleLine(proposal.title);
    const QString subject = localizedFormat(u"Выбираю время: %@ — %@", u"Selected time: %@ — %@", {title, label});
    const QString body = localizedFormat(u"Здравствуйте! Подтверждаю встречу «%@»: %@. Жду приглашение в календарь.",
                                         u"Hello! I confirm the meeting “%@”: %@. Please send a calendar invitation.",
                                         {title, label});
    // The values are encoded already, and strict mode makes a malformed URL invalid instead of
    // repairing it. FullyEncoded keeps the escapes in the returned string, which a display form
    // would partly decode.
    const QUrl url(u"mailto:"_s + *address + u"?subject="_s + queryValue(singleLine(subject)) + u"&body="_s
                       + queryValue(body),
                   QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

QString messagesText(const SlotProposal &proposal)
{
    QStringList lines = opening(proposal);
    lines.append(QString());
    lines.append(localized(u"Ответьте, какое время вам подходит, и я пришлю приглашение в календарь:",
                           u"Reply with your preferred time and I will send a calendar invitation:"));
    for (const Date &slot : proposal.slots)
        lines.append(u"• "_s + longSlotLabel(slot, proposal.durationMinutes));
    return lines.join(u'\n');
}

QString emailPlainText(const SlotProposal &proposal, const QString &organizer)
{
    QStringList lines = opening(proposal);
    lines.append(QString());
    lines.append(localized(u"Выберите удобное время — нажмите для подтверждения, и я пришлю приглашение в календарь:",
                           u"Choose a time — click to confirm and I will send a calendar invitation:"));
    lines.append(QString());
    for (const Date &slot : proposal.slots) {
        lines.append(u"• "_s + slotLabel(slot, proposal.durationMinutes));
        // An indented line under its slot, left out when the organizer's address gives no link.
        if (const std::optional<QString> link = confirmationLink(slot, proposal, organizer))
            lines.append(u"  "_s + *link);
        lines.append(QString());
    }
    return lines.join(u'\n') + u'\n';
}

// Rows arrive as finished HTML and are not escaped again, while the title, the meta line and the
// greeting hold text from the form and pass through escapeHtml. Text added here needs the same, or
// a < in it would break the layout.
QString emailHTML(const SlotProposal &proposal, const QString &organizer)
{
    QString meta = localizedFormat(u"%d мин", u"%d min", {proposal.durationMinutes});
    if (!proposal.location.isEmpty())
        meta += u" · "_s + proposal.location;
    QString rows;
    for (const Date &slot : proposal.slots)
        rows += slotRow(slot, proposal, organizer);
    const QString table = u"<table "_s + layoutTable;
    return u"<!DOCTYPE html><html><head><meta charset=\"utf-8\">"_s
           + u"<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"></head>"_s
           + u"<body style=\"margin:0;padding:0;background:#ffffff;font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',"_s
           + u"Roboto,Helvetica,Arial,sans-serif;\">"_s
           + table + u" style=\"background:#ffffff;padding:28px 16px;\"><tr><td align=\"center\">"_s
           + table + u" style=\"max-width:520px;background:#ffffff;border:1px solid #ececef;border-radius:20px;\">"_s
           + u"<tr><td style=\"padding:28px 28px 4px;\">"_s
           + u"<div style=\"font-size:12px;letter-spacing:0.5px;color:"_s + accent
           + u";font-weight:700;text-transform:uppercase;\">"_s
           + escapeHtml(localized(u"Приглашение на встречу", u"Meeting invitation")) + u"</div>"_s
           + u"<div style=\"font-size:24px;font-weight:700;color:#1d1d1f;margin-top:6px;\">"_s
           + escapeHtml(proposal.title) + u"</div>"_s
           + u"<div style=\"font-size:14px;color:#86868b;margin-top:6px;\">"_s + escapeHtml(meta) + u"</div>"_s
           + u"</td></tr><tr><td style=\"padding:18px 28px 6px;\">"_s
           + u"<div style=\"font-size:16px;color:#1d1d1f;margin-bottom:4px;\">"_s + escapeHtml(greeting(proposal))
           + u"</div><div style=\"font-size:14px;color:#6e6e73;line-height:1.5;\">"_s
           + escapeHtml(localized(u"Выберите удобное время. Я пришлю приглашение в календарь.",
                                  u"Choose a convenient time. I will send a calendar invitation."))
           + u"</div></td></tr><tr><td style=\"padding:10px 28px 22px;\">"_s + table + u">"_s + rows
           + u"</table></td></tr><tr><td style=\"padding:0 28px 26px;\">"_s
           + u"<div style=\"font-size:12px;color:#b0b0b6;border-top:1px solid #f2f2f4;padding-top:14px;\">"_s
           + escapeHtml(localized(u"Отправлено через", u"Sent with")) + u" <strong style=\"color:"_s + accent
           + u";\">Talvor</strong></div></td></tr></table></td></tr></table></body></html>"_s;
}

// Keeps digits and plus signs and drops the spaces and punctuation people write in numbers: "+7
// (000) 12-34" becomes sms:+70001234.
QUrl smsUrl(const QString &recipient)
{
    QString kept;
    for (const char32_t scalar : recipient.toUcs4()) {
        if (scalar == U'+' || QChar::isDigit(scalar) || QChar::category(scalar) == QChar::Number_Letter
            || QChar::category(scalar) == QChar::Number_Other)
            kept.append(QString::fromUcs4(&scalar, 1));
    }
    return QUrl(u"sms:"_s + kept);
}

// Carries only the address and subject: a mailto: body is plain text, so the HTML layout has to
// travel by the clipboard.
std::optional<QUrl> mailUrl(const SlotProposal &proposal)
{
    const std::optional<QString> address = InviteAccount::normalizedEmail(proposal.guestEmail);
    if (!address)
        return std::nullopt;
    const QString subject = singleLine(
        localizedFormat(u"Встреча: %@ — выберите время", u"Meeting: %@ — choose a time", {proposal.title}));
    const QUrl url(u"mailto:"_s + *address + u"?subject="_s + queryValue(subject), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

HandOffResult sendViaMessages(const SlotProposal &proposal, const QString &recipient, MessageHandOff &handOff)
{
    // Copied first, so that CopiedOnly holds true whatever happens to the link; an invalid one is
    // not passed to open.
    handOff.copy(messagesText(proposal), std::nullopt);
    const QUrl url = smsUrl(recipient);
    return url.isValid() && handOff.open(url) ? HandOffResult::Opened : HandOffResult::CopiedOnly;
}

HandOffResult sendViaMail(const SlotProposal &proposal, const QString &organizer, MessageHandOff &handOff)
{
    handOff.copy(emailPlainText(proposal, organizer), emailHTML(proposal, organizer));
    const std::optional<QUrl> url = mailUrl(proposal);
    return url && handOff.open(*url) ? HandOffResult::Opened : HandOffResult::CopiedOnly;
}

} // namespace ProposalMessage

} // namespace talvor
