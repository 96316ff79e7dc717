/*
 * Carries out the CalDAV requests over InviteHttp and turns the answers into values or a
 * CalDAVError. Each request passes through exchange, which checks the e-mail, sends, and
 * translates transport failures and rejected sign-ins; the calling method judges the other
 * statuses. Discovery is a chain in which each answer gives the address of the next request:
 * server, principal, calendar home, calendars. Addresses read from an answer are resolved against
 * that answer's URL and must pass the trust test before they are used or returned. The event
 * methods need no discovery state, only a collection URL and a UID.
 */
#include "invitations/CalDAVClient.h"

#include "core/LocalizedText.h"
#include "invitations/InviteAccount.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace talvor {

namespace {

// Elements are matched by namespace and local name, so an answer may use any prefixes it likes.
constexpr QStringView davNamespace = u"DAV:";
constexpr QStringView calDavNamespace = u"urn:ietf:params:xml:ns:caldav";

const QByteArray xmlType = QByteArrayLiteral("application/xml; charset=utf-8");

// `properties` goes into the XML unescaped. It must be markup written for the two prefixes
// declared here, "d" and "c", and never outside text.
QByteArray propfind(const QByteArray &properties)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>"
           + properties + "</d:prop></d:propfind>";
}

// One <response> of a multistatus answer, as far as discovery reads it.
struct DavResponse {
    // Kept as the server wrote it, often a path without a host, so it has to be resolved before
    // use.
    QString href;
    bool isCalendar = false;
    // Tells a calendar that names no component set from one whose set lacks VEVENT. CalDAV lets
    // the first take any component, so only the second is ruled out.
    bool hasComponentSet = false;
    bool takesEvents = false;
    QString displayName;
    // The first href inside the property asked for.
    QString propertyHref;
};

// Reads the answer in one pass and returns the responses in document order. `property` is the
// local name of the element whose inner href is wanted. A well-formed document without responses
// gives an empty list; none means the XML could not be read.
std::optional<QList<DavResponse>> parseMultistatus(const QByteArray &body, QStringView property)
{
    QXmlStreamReader xml(body);
    QList<DavResponse> responses;
    // Points into `responses`, where an append may move the items. It is therefore set again right
    // after each append and cleared when the response ends.
    DavResponse *current = nullptr;
    // The local names of the open elements, innermost last. It tells the href of a response from
    // an href nested in one of its properties.
    QStringList path;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView ns = xml.namespaceUri();
            const QStringView name = xml.name();
            path.append(name.toString());
            if (ns == davNamespace && name == u"response") {
                responses.append(DavResponse());
                current = &responses.last();
            } else if (current && ns == davNamespace && name == u"href" && path.size() >= 2
                       && path[path.size() - 2] == u"response") {
                // readElementText consumes the end tag as well, so the loop never gets an
                // EndElement for this element. Its name has to leave the path here, or the later
                // parent tests would see a wrong nesting.
                current->href = xml.readElementText().trimmed();
                path.removeLast();
            } else if (current && ns == davNamespace && name == u"href" && path.contains(property.toString())
                       && current->propertyHref.isEmpty()) {
                // For the property "current-user-principal", the path response, propstat, prop,
                // current-user-principal, href leads here. A later href in the same response is
                // ignored.
                current->propertyHref = xml.readElementText().trimmed();
                path.removeLast();
            } else if (current && ns == calDavNamespace && name == u"calendar" && path.contains(QStringLiteral("resourcetype"))) {
                current->isCalendar = true;
            } else if (current && ns == calDavNamespace && name == u"supported-calendar-component-set") {
                current->hasComponentSet = true;
            } else if (current && ns == calDavNamespace && name == u"comp"
                       && xml.attributes().value(QLatin1String("name")).compare(u"VEVENT", Qt::CaseInsensitive) == 0) {
                current->takesEvents = true;
            } else if (current && ns == davNamespace && name == u"displayname") {
                current->displayName = xml.readElementText().trimmed();
                path.removeLast();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (!path.isEmpty())
                path.removeLast();
            if (xml.namespaceUri() == davNamespace && xml.name() == u"response")
                current = nullptr;
        }
    }
    // Covers an empty or cut-off body, and a child element where readElementText expects plain
    // text. What was collected before the error is dropped, so half a list is never taken for a
    // whole one.
    if (xml.hasError())
        return std::nullopt;
    return responses;
}

// Too many redirects count as an untrusted server, with the detail passed on. Only a transport
// failure can carry sentNothing, which mayHaveReachedServer uses to tell an uncertain send from
// one that never left.
CalDAVError calDAVErrorFromHttp(const InviteHttpError &error)
{
    switch (error.code) {
    case InviteHttpError::Code::Untrusted:
    case InviteHttpError::Code::TooManyRedirects:
        return {CalDAVError::Code::UntrustedServer, 0, error.detail};
    case InviteHttpError::Code::TooLarge:
        return {CalDAVError::Code::ResponseTooLarge, 0, {}};
    case InviteHttpError::Code::Transport:
        break;
    }
    return {CalDAVError::Code::Transport, 0, error.detail, inviteTransportSentNothing(error.fault)};
}

} // namespace

QString CalDAVError::description() const
{
    switch (code) {
    case Code::InvalidEmail:
        return localized(u"Некорректный e-mail аккаунта", u"Invalid account e-mail address");
    case Code::UntrustedServer:
        return localized(u"Сервер календаря вернул недоверенный адрес сервера",
                         u"The calendar server returned an untrusted server address");
    case Code::InvalidEventIdentifier:
        return localized(u"Некорректный идентификатор события", u"Invalid event identifier");
    case Code::ResponseTooLarge:
        return localized(u"Ответ сервера превышает допустимый размер", u"The server response exceeds the allowed size");
    case Code::SignInRejected:
        return localized(u"Сервер календаря отклонил вход — проверьте e-mail и пароль",
                         u"The calendar server rejected the sign-in — check the e-mail and password");
    case Code::Status:
        return localizedFormat(u"Сервер календаря ответил с кодом %ld", u"The calendar server answered with status %ld",
                               {qint64(status)});
    case Code::Malformed:
        return localized(u"Сервер календаря прислал ответ, который не удалось прочитать",
                         u"The calendar server sent an answer that couldn't be read");
    case Code::Transport:
        return detail;
    }
    return {};
}

// Fields are initialized in the order of their declaration, so m_server and m_email are ready when
// m_http reads them. Declaring m_http earlier would hand it members not yet constructed.
CalDAVClient::CalDAVClient(QUrl server, QString email, QString password, Options options)
    : m_server(std::move(server)), m_email(std::move(email)),
      m_http(InviteTrust(m_server, options.confirmedHosts), m_email, std::move(password), options)
{
}

// Returns the answer for any status except 401 and 403, so a caller must check the status itself
// before it trusts the body.
QCoro::Task<Result<InviteHttpAnswer, CalDAVError>> CalDAVClient::exchange(QByteArray method, QUrl url,
                                                                          QList<QPair<QByteArray, QByteArray>> headers,
                                                                          QByteArray body) const
{
    if (!InviteAccount::normalizedEmail(m_email))
        co_return Failure{CalDAVError{CalDAVError::Code::InvalidEmail, 0, {}}};
    QCoro::Task<Result<InviteHttpAnswer, InviteHttpError>> sending =
        m_http.send(std::move(method), std::move(url), std::move(headers), std::move(body));
    Result<InviteHttpAnswer, InviteHttpError> answer = co_await sending;
    if (!answer)
        co_return Failure{calDAVErrorFromHttp(answer.error())};
    if (answer->status == 401 || answer->status == 403)
        co_return Failure{CalDAVError{CalDAVError::Code::SignInRejected, answer->status, {}}};
    co_return std::move(answer).value();
}

// Asks `url` for one property and returns the first address found in it. `request` is the
// property's markup and `property` its local name; both must name the same element, or the answer
// is searched for something that was not asked.
QCoro::Task<Result<QUrl, CalDAVError>> CalDAVClient::findHref(QUrl url, QByteArray property, QByteArray request) const
{
    QCoro::Task<Result<InviteHttpAnswer, CalDAVError>> asking =
        exchange("PROPFIND", url, {{"Depth", "0"}, {"Content-Type", xmlType}}, propfind(request));
    Result<InviteHttpAnswer, CalDAVError> answer = co_await asking;
    if (!answer)
        co_return Failure{answer.error()};
    if (answer->status != 207)
        co_return Failure{CalDAVError{CalDAVError::Code::Status, answer->status, {}}};
    const std::optional<QList<DavResponse>> responses =
        parseMultistatus(answer->body, QString::fromLatin1(property));
    if (!responses)
        co_return Failure{CalDAVError{CalDAVError::Code::Malformed, 0, {}}};
    for (const DavResponse &response : *responses) {
        if (response.propertyHref.isEmpty())
            continue;
        const QUrl found = answer->url.resolved(QUrl(response.propertyHref));
        if (!m_http.trust().allows(found))
            co_return Failure{CalDAVError{CalDAVError::Code::UntrustedServer, 0, found.host()}};
        co_return found;
    }
    // A 207 in which no response holds the wanted href gives discovery nowhere to go on.
    co_return Failure{CalDAVError{CalDAVError::Code::Malformed, 0, {}}};
}

// The three requests depend on each other and run strictly in turn; the first failure ends the
// discovery and is returned as it came.
QCoro::Task<Result<QList<CalDAVCollection>, CalDAVError>> CalDAVClient::discoverCalendars() const
{
    QCoro::Task<Result<QUrl, CalDAVError>> principalStep =
        findHref(m_server, "current-user-principal", "<d:current-user-principal/>");
    const Result<QUrl, CalDAVError> principal = co_await principalStep;
    if (!principal)
        co_return Failure{principal.error()};
    QCoro::Task<Result<QUrl, CalDAVError>> homeStep =
        findHref(*principal, "calendar-home-set", "<c:calendar-home-set/>");
    const Result<QUrl, CalDAVError> home = co_await homeStep;
    if (!home)
        co_return Failure{home.error()};
    // Depth 1 asks for the home and its direct children. The home itself drops out below unless it
    // is marked as a calendar.
    QCoro::Task<Result<InviteHttpAnswer, CalDAVError>> listing =
        exchange("PROPFIND", *home, {{"Depth", "1"}, {"Content-Type", xmlType}},
                 propfind("<d:resourcetype/><d:displayname/><c:supported-calendar-component-set/>"));
    Result<InviteHttpAnswer, CalDAVError> answer = co_await listing;
    if (!answer)
        co_return Failure{answer.error()};
    if (answer->status != 207)
        co_return Failure{CalDAVError{CalDAVError::Code::Status, answer->status, {}}};
    // No property href is needed from this listing, so a name is passed that none of the requested
    // properties has.
    const std::optional<QList<DavResponse>> responses = parseMultistatus(answer->body, u"none");
    if (!responses)
        co_return Failure{CalDAVError{CalDAVError::Code::Malformed, 0, {}}};
    QList<CalDAVCollection> collections;
    for (const DavResponse &response : *responses) {
        // A calendar whose set names only VTODO is skipped; one with VEVENT in its set, or with no
        // set at all, is kept.
        if (!response.isCalendar || (response.hasComponentSet && !response.takesEvents))
            continue;
        const QUrl url = answer->url.resolved(QUrl(response.href));
        // One calendar on an untrusted host fails the whole discovery instead of being left out,
        // so the caller learns which host was refused.
        if (!m_http.trust().allows(url))
            co_return Failure{CalDAVError{CalDAVError::Code::UntrustedServer, 0, url.host()}};
        collections.append({url, response.displayName});
    }
    co_return collections;
}

QCoro::Task<Result<bool, CalDAVError>> CalDAVClient::schedulesInvitations(QUrl url) const
{
    QCoro::Task<Result<InviteHttpAnswer, CalDAVError>> asking = exchange("OPTIONS", std::move(url), {}, {});
    const Result<InviteHttpAnswer, CalDAVError> answer = co_await asking;
    if (!answer)
        co_return Failure{answer.error()};
    // A server that does not answer the question does not say it sends invitations.
    if (answer->status < 200 || answer->status > 299)
        co_return false;
    // The value is a comma-separated list, compared item by item: "1, 3, calendar-auto-schedule"
    // matches at its third item, while "calendar-schedule" alone does not.
    for (const QByteArray &item : answer->dav.split(',')) {
        if (item.trimmed().compare("calendar-auto-schedule", Qt::CaseInsensitive) == 0)
            co_return true;
    }
    co_return false;
}

std::optional<QUrl> CalDAVClient::resourceUrl(const QUrl &collection, const QString &uid)
{
    // The UID becomes a single path segment. A slash or a colon fails the pattern, so it can
    // neither add a path level nor be read as a scheme, and ".." is refused separately because
    // dots are allowed.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._@-]{0,254}$"));
    if (!allowed.match(uid).hasMatch() || uid.contains(QLatin1String("..")))
        return std::nullopt;
    QUrl base = collection;
    QString path = base.path();
    // Resolving replaces whatever follows the last slash. For the UID "a1", "/cal/work" would give
    // "/cal/a1.ics", while "/cal/work/" gives "/cal/work/a1.ics".
    if (!path.endsWith(u'/'))
        base.setPath(path + u'/');
    return base.resolved(QUrl(uid + QStringLiteral(".ics")));
}

QCoro::Task<Result<CalDAVClient::PutOutcome, CalDAVError>> CalDAVClient::createEvent(QUrl collection, QString uid,
                                                                                    QByteArray calendarText) const
{
    const std::optional<QUrl> url = resourceUrl(collection, uid);
    if (!url)
        co_return Failure{CalDAVError{CalDAVError::Code::InvalidEventIdentifier, 0, {}}};
    // "If-None-Match: *" makes the server answer 412 when the resource exists. Repeating a send
    // whose outcome was uncertain therefore yields AlreadyExists and overwrites nothing.
    QCoro::Task<Result<InviteHttpAnswer, CalDAVError>> putting =
        exchange("PUT", *url, {{"If-None-Match", "*"}, {"Content-Type", "text/calendar; charset=utf-8"}},
                 std::move(calendarText));
    Result<InviteHttpAnswer, CalDAVError> answer = co_await putting;
    if (!answer)
        co_return Failure{answer.error()};
    if (answer->status == 201 || answer->status == 204 || answer->status == 200)
        co_return PutOutcome::Created;
    if (answer->status == 412)
        co_return PutOutcome::AlreadyExists;
    co_return Failure{CalDAVError{CalDAVError::Code::Status, answer->status, {}}};
}

QCoro::Task<Result<std::optional<QByteArray>, CalDAVError>> CalDAVClient::fetchEvent(QUrl collection, QString uid) const
{
    const std::optional<QUrl> url = resourceUrl(collection, uid);
    if (!url)
        co_return Failure{CalDAVError{CalDAVError::Code::InvalidEventIdentifier, 0, {}}};
    QCoro::Task<Result<InviteHttpAnswer, CalDAVError>> getting = exchange("GET", *url, {}, {});
    Result<InviteHttpAnswer, CalDAVError> answer = co_await getting;
    if (!answer)
        co_return Failure{answer.error()};
    // A missing resource is a successful result holding no text, so callers can tell it from a
    // failed request.
    if (answer->status == 404 || answer->status == 410)
        co_return std::optional<QByteArray>();
    if (answer->status != 200)
        co_return Failure{CalDAVError{CalDAVError::Code::Status, answer->status, {}}};
    co_return std::optional<QByteArray>(answer->body);
}

} // namespace talvor
