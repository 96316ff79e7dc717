/*
 * Talks to Exchange Web Services in SOAP: one request finds the calendar folder, which also proves
 * the sign-in, and another creates a meeting in it. The static builders write the XML through
 * envelope; call posts it and hands the answer to parseAnswer, which looks for a single id. The id
 * that verifySignIn returns is of the kind createMeeting takes as its folderId. Transport, HTTP
 * and SOAP failures all come back as one EWSError.
 */
#include "invitations/EWSClient.h"

#include "core/LocalizedText.h"
#include "invitations/InviteAccount.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace talvor {

namespace {

constexpr QStringView soapNamespace = u"http://schemas.xmlsoap.org/soap/envelope/";
constexpr QStringView typesNamespace = u"http://schemas.microsoft.com/exchange/services/2006/types";
constexpr QStringView messagesNamespace = u"http://schemas.microsoft.com/exchange/services/2006/messages";

const QByteArray soapType = QByteArrayLiteral("text/xml; charset=utf-8");

// Writes the envelope around `body`, which writes the operation's element.
template <typename Body> QByteArray envelope(Body body)
{
    // `body` must close every element it opens, because the end calls after it count on Body and
    // Envelope being the only ones left open.
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    // Namespaces written before the first element are declared on that element, so the whole
    // envelope shares the prefixes soap, t and m.
    xml.writeNamespace(soapNamespace.toString(), QStringLiteral("soap"));
    xml.writeNamespace(typesNamespace.toString(), QStringLiteral("t"));
    xml.writeNamespace(messagesNamespace.toString(), QStringLiteral("m"));
    xml.writeStartElement(soapNamespace.toString(), QStringLiteral("Envelope"));
    xml.writeStartElement(soapNamespace.toString(), QStringLiteral("Header"));
    // An empty element closes itself, yet still takes the attribute written right after it. The
    // end call that follows therefore closes Header.
    xml.writeEmptyElement(typesNamespace.toString(), QStringLiteral("RequestServerVersion"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("Exchange2013"));
    xml.writeEndElement();
    xml.writeStartElement(soapNamespace.toString(), QStringLiteral("Body"));
    body(xml);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// Qt::ISODate leaves out milliseconds; a date-time in UTC is written like 2030-05-01T09:00:00Z.
QString utcText(const Date &date)
{
    return date.toDateTime().toString(Qt::ISODate);
}

// What an answer's SOAP said: a fault, a response message of class "Error", or the id.
Result<QString, EWSError> parseAnswer(const QByteArray &body, QStringView responseMessage, QStringView idElement)
{
    // The whole document is read before anything is decided, since a fault, an error text and an
    // id can each stand anywhere in it. The flags only record what was seen; the tests after the
    // loop set which finding wins.
    QXmlStreamReader xml(body);
    bool inMessage = false;
    bool sawMessage = false;
    bool error = false;
    QString errorText;
    QString responseCode;
    bool isFault = false;
    QString fault;
    QString id;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView ns = xml.namespaceUri();
            const QStringView name = xml.name();
            if (ns == soapNamespace && name == u"Fault") {
                isFault = true;
            } else if (isFault && ns.isEmpty() && name == u"faultstring") {
                // SOAP 1.1 puts faultstring in no namespace, unlike the Fault element around it.
                fault = xml.readElementText().trimmed();
            } else if (ns == messagesNamespace && name == responseMessage && !sawMessage) {
                // Only the first response message counts. sawMessage stays set after inMessage is
                // cleared, so texts and ids of a later message are not mixed in.
                inMessage = sawMessage = true;
                // Only the class "Error" is a refusal. A message of class "Warning" still passes
                // if it carries an id.
                error = xml.attributes().value(QLatin1String("ResponseClass")) == u"Error";
            } else if (inMessage && ns == messagesNamespace && name == u"MessageText") {
                errorText = xml.readElementText().trimmed();
            } else if (inMessage && ns == messagesNamespace && name == u"ResponseCode") {
                responseCode = xml.readElementText().trimmed();
            } else if (inMessage && ns == typesNamespace && name == idElement && id.isEmpty()) {
                id = xml.attributes().value(QLatin1String("Id")).toString();
            }
        } else if (token == QXmlStreamReader::EndElement && xml.namespaceUri() == messagesNamespace
                   && xml.name() == responseMessage) {
            inMessage = false;
        }
    }
    // Unreadable XML comes first: even a fault seen before the break is not reported from a
    // damaged document.
    if (xml.hasError())
        return Failure{EWSError{EWSError::Code::Malformed, 0, {}}};
    if (isFault)
        return Failure{EWSError{EWSError::Code::Refused, 0, fault}};
    // The readable text is preferred. Without it the code stands in, so an answer holding only
    // "ErrorAccessDenied" still tells the user something.
    if (error)
        return Failure{EWSError{EWSError::Code::Refused, 0, errorText.isEmpty() ? responseCode : errorText}};
    // A message that reports success but has no id is unusable, as callers rely on a non-empty id
    // in every successful result.
    if (!sawMessage || id.isEmpty())
        return Failure{EWSError{EWSError::Code::Malformed, 0, {}}};
    return id;
}

// Only the transport case asks whether anything was sent; the other errors leave that flag at its
// default.
EWSError ewsErrorFromHttp(const InviteHttpError &error)
{
    switch (error.code) {
    case InviteHttpError::Code::Untrusted:
    case InviteHttpError::Code::TooManyRedirects:
        return {EWSError::Code::UntrustedServer, 0, error.detail};
    case InviteHttpError::Code::TooLarge:
        return {EWSError::Code::ResponseTooLarge, 0, {}};
    case InviteHttpError::Code::Transport:
        break;
    }
    return {EWSError::Code::Transport, 0, error.detail, inviteTransportSentNothing(error.fault)};
}

} // namespace

QString EWSError::description() const
{
    switch (code) {
    case Code::InvalidEmail:
        return localized(u"Некорректный e-mail Exchange", u"Invalid Exchange e-mail address");
    case Code::InvalidHost:
        return localized(u"Введите только DNS-имя сервера Exchange, например mail.example.com",
                         u"Enter only the Exchange server DNS name, for example mail.example.com");
    case Code::UntrustedServer:
        return localized(u"Exchange перенаправил запрос на недоверенный сервер",
                         u"Exchange redirected the request to an untrusted server");
    case Code::SignInRejected:
        return localized(u"Exchange отклонил вход — проверьте e-mail и пароль",
                         u"Exchange rejected the sign-in — check the e-mail and password");
    case Code::ResponseTooLarge:
        return localized(u"Ответ сервера превышает допустимый размер", u"The server response exceeds the allowed size");
    case Code::Status:
        return localizedFormat(u"Exchange вернул статус %d", u"Exchange returned status %d", {qint64(status)});
    case Code::Refused:
        // `detail` is the server's own text, shown in whatever language the server chose.
        return localizedFormat(u"Exchange отклонил запрос: %@", u"Exchange refused the request: %@", {detail});
    case Code::Malformed:
        return localized(u"Exchange прислал ответ, который не удалось прочитать",
                         u"Exchange sent an answer that couldn't be read");
    case Code::Transport:
        return detail;
    }
    return {};
}

Result<QUrl, EWSError> EWSClient::endpoint(const QString &host)
{
    const std::optional<QString> name = InviteAccount::normalizedHost(host.trimmed());
    if (!name)
        return Failure{EWSError{EWSError::Code::InvalidHost, 0, {}}};
    return QUrl(QStringLiteral("https://") + *name + QStringLiteral("/EWS/Exchange.asmx"));
}

// m_http is built from m_endpoint and m_email after they took over the arguments, so it depends on
// being declared behind them.
EWSClient::EWSClient(QUrl endpoint, QString email, QString password, Options options)
    : m_endpoint(std::move(endpoint)), m_email(std::move(email)),
      m_http(InviteTrust(m_endpoint, options.confirmedHosts), m_email, std::move(password), options)
{
}

// Asks for the id of the signed-in user's calendar by its well-known name. It only reads, so it
// can be repeated without changing the mailbox.
QByteArray EWSClient::getFolderRequest()
{
    return envelope([](QXmlStreamWriter &xml) {
        xml.writeStartElement(messagesNamespace.toString(), QStringLiteral("GetFolder"));
        xml.writeStartElement(messagesNamespace.toString(), QStringLiteral("FolderShape"));
        xml.writeTextElement(typesNamespace.toString(), QStringLiteral("BaseShape"), QStringLiteral("IdOnly"));
        xml.writeEndElement();
        xml.writeStartElement(messagesNamespace.toString(), QStringLiteral("FolderIds"));
        xml.writeEmptyElement(typesNamespace.toString(), QStringLiteral("DistinguishedFolderId"));
        xml.writeAttribute(QStringLiteral("Id"), QStringLiteral("calendar"));
        xml.writeEndElement();
        xml.writeEndElement();
    });
}

QByteArray EWSClient::createItemRequest(const InviteMeeting &meeting, const QString &uid, const QString &folderId)
{
    return envelope([&](QXmlStreamWriter &xml) {
        const QString t = typesNamespace.toString();
        const QString m = messagesNamespace.toString();
        xml.writeStartElement(m, QStringLiteral("CreateItem"));
        // Exchange mails the invitations itself while it stores the meeting. A successful call has
        // therefore already reached out to the guests, unlike a plain save.
        xml.writeAttribute(QStringLiteral("SendMeetingInvitations"), QStringLiteral("SendToAllAndSaveCopy"));
        xml.writeStartElement(m, QStringLiteral("SavedItemFolderId"));
        xml.writeEmptyElement(t, QStringLiteral("FolderId"));
        xml.writeAttribute(QStringLiteral("Id"), folderId);
        xml.writeEndElement();
        xml.writeStartElement(m, QStringLiteral("Items"));
        // The elements in the order of the schema's CalendarItemType.
        xml.writeStartElement(t, QStringLiteral("CalendarItem"));
        xml.writeTextElement(t, QStringLiteral("Subject"), meeting.title);
        xml.writeStartElement(t, QStringLiteral("Body"));
        xml.writeAttribute(QStringLiteral("BodyType"), QStringLiteral("Text"));
        // The writer escapes the text, so notes containing "<" or "&" stay text. BodyType "Text"
        // keeps Exchange from reading them as HTML.
        xml.writeCharacters(meeting.notes);
        xml.writeEndElement();
        xml.writeTextElement(t, QStringLiteral("UID"), uid);
        xml.writeTextElement(t, QStringLiteral("Start"), utcText(meeting.start));
        xml.writeTextElement(t, QStringLiteral("End"), utcText(meeting.end));
        // An empty location is left out altogether. When present it has to stay between End and
        // RequiredAttendees to keep the schema's order.
        if (!meeting.location.isEmpty())
            xml.writeTextElement(t, QStringLiteral("Location"), meeting.location);
        xml.writeStartElement(t, QStringLiteral("RequiredAttendees"));
        for (const QString &guest : meeting.attendeeEmails) {
            xml.writeStartElement(t, QStringLiteral("Attendee"));
            xml.writeStartElement(t, QStringLiteral("Mailbox"));
            xml.writeTextElement(t, QStringLiteral("EmailAddress"), guest);
            xml.writeEndElement();
            xml.writeEndElement();
        }
        // Closes RequiredAttendees, CalendarItem, Items and CreateItem, in that order; each
        // Attendee was already closed inside the loop.
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
    });
}

// Sends one SOAP request and returns the id from its answer. `responseMessage` and `idElement` are
// local names and must fit the operation in `body`, otherwise a good answer is reported as
// Malformed.
QCoro::Task<Result<QString, EWSError>> EWSClient::call(QByteArray body, QString responseMessage,
                                                       QString idElement) const
{
    if (!InviteAccount::normalizedEmail(m_email))
        co_return Failure{EWSError{EWSError::Code::InvalidEmail, 0, {}}};
    QCoro::Task<Result<InviteHttpAnswer, InviteHttpError>> sending =
        m_http.send("POST", m_endpoint, {{"Content-Type", soapType}, {"Accept", "text/xml"}}, std::move(body));
    const Result<InviteHttpAnswer, InviteHttpError> answer = co_await sending;
    if (!answer)
        co_return Failure{ewsErrorFromHttp(answer.error())};
    if (answer->status == 401 || answer->status == 403)
        co_return Failure{EWSError{EWSError::Code::SignInRejected, answer->status, {}}};
    // A SOAP fault comes with status 500; any other status says nothing the client can read.
    if (answer->status != 200 && answer->status != 500)
        co_return Failure{EWSError{EWSError::Code::Status, answer->status, {}}};
    Result<QString, EWSError> parsed = parseAnswer(answer->body, responseMessage, idElement);
    // With status 500 only a refusal read from the SOAP is believed. A fault keeps its text, while
    // an HTML error page, which parses as Malformed, is reported as status 500.
    if (answer->status == 500 && (parsed || parsed.error().code != EWSError::Code::Refused))
        co_return Failure{EWSError{EWSError::Code::Status, answer->status, {}}};
    co_return parsed;
}

// Not a coroutine itself: it passes on the task of call, whose by-value parameters hold the
// request for as long as it runs.
QCoro::Task<Result<QString, EWSError>> EWSClient::verifySignIn() const
{
    return call(getFolderRequest(), QStringLiteral("GetFolderResponseMessage"), QStringLiteral("FolderId"));
}

QCoro::Task<Result<QString, EWSError>> EWSClient::createMeeting(InviteMeeting meeting, QString uid,
                                                               QString folderId) const
{
    // The request is turned into bytes before call starts, so nothing refers to `meeting` once
    // this function has returned.
    return call(createItemRequest(meeting, uid, folderId), QStringLiteral("CreateItemResponseMessage"),
                QStringLiteral("ItemId"));
}

} // namespace talvor
