/*
 * Tries out a WebDAV server step by step and stops at the first problem, which becomes an outcome
 * with a technical detail and a sentence for the user. The address is checked before anything is
 * sent, then the folder is listed or created. After that a probe file and a probe folder are each
 * created twice, because the second creation has to be refused. The order matters: later steps
 * rely on the folder that earlier ones found or made.
 */
#include "platform/webdav/WebDavAccountCheck.h"

#include "core/LocalizedText.h"
#include "core/UuidText.h"
#include "platform/webdav/WebDavClient.h"

namespace talvor {
namespace {

// Kinds that break out of the switch share the Unreachable result below it. TooLarge is kept apart
// because a server did answer, only not with something usable as a listing.
WebDavCheckResult transportFailure(const WebDavTransportError &error)
{
    using Kind = WebDavTransportError::Kind;
    switch (error.kind) {
    case Kind::Refused:
        return {WebDavCheckOutcome::ConnectionRefused, error.detail};
    case Kind::Tls:
        return {WebDavCheckOutcome::TlsFailed, error.detail};
    case Kind::Unreachable:
    case Kind::TimedOut:
    case Kind::Broken:
        break;
    case Kind::TooLarge:
        return {WebDavCheckOutcome::NotWebDav, error.detail};
    }
    return {WebDavCheckOutcome::Unreachable, error.detail};
}

// For example, status 403 while creating the folder gives "creating the folder: HTTP 403".
QString httpDetail(const WebDavAnswer &answer, const char *what)
{
    return QStringLiteral("%1: HTTP %2").arg(QLatin1StringView(what)).arg(answer.status);
}

} // namespace

QString WebDavCheckResult::description() const
{
    switch (outcome) {
    case WebDavCheckOutcome::Usable:
        return localized(u"Сервер готов к синхронизации.", u"The server is ready to sync.");
    case WebDavCheckOutcome::InvalidAddress:
        return localized(u"Это не адрес сервера: введите адрес, начинающийся с https://.",
                         u"This is not a server address: enter one that begins with https://.");
    case WebDavCheckOutcome::InsecureUnconfirmed:
        return localized(u"Адрес начинается с http://: пароль и данные пойдут по сети без шифрования. Разрешите это, "
                         u"только если доверяете сети.",
                         u"The address begins with http://: the password and data would cross the network "
                         u"unencrypted. Allow this only if you trust the network.");
    case WebDavCheckOutcome::Unreachable:
        return localized(u"Сервер недоступен: проверьте адрес и подключение к сети.",
                         u"The server cannot be reached: check the address and the network connection.");
    case WebDavCheckOutcome::ConnectionRefused:
        return localized(u"Компьютер по этому адресу отказал в соединении: проверьте порт.",
                         u"The computer at this address refused the connection: check the port.");
    case WebDavCheckOutcome::TlsFailed:
        return localized(u"Защищённое соединение не установлено: сертификат сервера не принят.",
                         u"No secure connection: the server's certificate was not accepted.");
    case WebDavCheckOutcome::CredentialsRefused:
        return localized(u"Сервер не принял имя пользователя или пароль.",
                         u"The server refused the user name or password.");
    case WebDavCheckOutcome::NotWebDav:
        return localized(u"По этому адресу нет сервера WebDAV.", u"There is no WebDAV server at this address.");
    case WebDavCheckOutcome::NoWriteAccess:
        return localized(u"Нет права записи в эту папку на сервере.", u"You cannot write to this folder on the server.");
    case WebDavCheckOutcome::IgnoresConditionalWrites:
        return localized(u"Этот сервер перезаписывает файлы, которые можно только создавать: два компьютера могли бы "
                         u"стереть изменения друг друга. Выберите другой сервер.",
                         u"This server overwrites files that may only be created, so two computers could erase "
                         u"each other's changes. Choose another server.");
    }
    // Reached only by a value outside the enumeration, as each named outcome returns above.
    return {};
}

WebDavCheckResult checkWebDavServer(const WebDavEndpoint &endpoint)
{
    // Comes before the client is made, so an unconfirmed http address never gets the password sent
    // to it.
    if (const std::optional<WebDavEndpointProblem> problem = checkWebDavEndpoint(endpoint))
        return {*problem == WebDavEndpointProblem::Invalid ? WebDavCheckOutcome::InvalidAddress
                                                           : WebDavCheckOutcome::InsecureUnconfirmed,
                {}};
    const WebDavClient client(endpoint);
    // Depth 0 asks about the folder itself and not its contents, which keeps the answer small
    // however full the folder is.
    Result<WebDavAnswer, WebDavTransportError> listing = client.send({"PROPFIND", QString(), {{"Depth", "0"}}});
    if (!listing)
        return transportFailure(listing.error());
    if (listing->status == 401)
        return {WebDavCheckOutcome::CredentialsRefused, httpDetail(*listing, "listing the folder")};
    // A missing folder is created and the check goes straight on to the probes without listing it
    // again. MKCOL makes a single level, so a missing parent typically answers 409 and ends as
    // NotWebDav.
    if (listing->status == 404) {
        Result<WebDavAnswer, WebDavTransportError> made = client.send({"MKCOL", QString()});
        if (!made)
            return transportFailure(made.error());
        if (made->status == 401 || made->status == 403)
            return {WebDavCheckOutcome::NoWriteAccess, httpDetail(*made, "creating the folder")};
        if (!made->succeeded())
            return {WebDavCheckOutcome::NotWebDav, httpDetail(*made, "creating the folder")};
    } else if (listing->status != 207) {
        // A WebDAV listing answers 207. An ordinary web page with status 200 therefore ends as
        // NotWebDav, and 403 as NoWriteAccess.
        return {listing->status == 403 ? WebDavCheckOutcome::NoWriteAccess : WebDavCheckOutcome::NotWebDav,
                httpDetail(*listing, "listing the folder")};
    } else if (!WebDavClient::parseListing(listing->body, QStringLiteral("/"))) {
        return {WebDavCheckOutcome::NotWebDav, QStringLiteral("the listing is not a WebDAV answer")};
    }

    // A fresh UUID keeps the probe from meeting a file of the user's, a leftover, or the probe of
    // another computer checking the same folder; any of these would make the first write fail.
    const QString probe = QStringLiteral(".talvor-check-") + newUuidText().toLower();
    // If-None-Match with "*" lets the write succeed only where nothing exists yet. The same
    // request is sent twice, so the file from the first must block the second.
    const WebDavRequest create{"PUT", probe, {{"If-None-Match", "*"}}, QByteArrayLiteral("check")};
    Result<WebDavAnswer, WebDavTransportError> first = client.send(create);
    if (!first)
        return transportFailure(first.error());
    // 401, 403, 405 and 507 (no space left) are read as a folder that cannot be written; another
    // failure, such as 500, becomes NotWebDav.
    if (!first->succeeded())
        return {first->status == 401 || first->status == 403 || first->status == 405 || first->status == 507
                    ? WebDavCheckOutcome::NoWriteAccess
                    : WebDavCheckOutcome::NotWebDav,
                httpDetail(*first, "writing a probe file")};
    Result<WebDavAnswer, WebDavTransportError> second = client.send(create);
    // Sent before the second answer is examined, so the file is removed whichever way the check
    // then ends. Its own result does not affect the outcome.
    std::ignore = client.send({"DELETE", probe});
    if (!second)
        return transportFailure(second.error());
    // A conforming server answers 412 here, though any unsuccessful status passes.
    if (second->succeeded())
        return {WebDavCheckOutcome::IgnoresConditionalWrites, httpDetail(*second, "writing the probe file again")};
    // Commit numbers are claimed by making a folder: making it again must fail.
    const QString folder = probe + u'/';
    Result<WebDavAnswer, WebDavTransportError> made = client.send({"MKCOL", folder});
    Result<WebDavAnswer, WebDavTransportError> madeAgain = client.send({"MKCOL", folder});
    // Both answers are examined only after this, so that none of the returns below skips the
    // removal.
    std::ignore = client.send({"DELETE", folder});
    // The first request's network error is reported ahead of the second's; past this loop both
    // hold an answer and their status may be read.
    for (const auto *answer : {&made, &madeAgain}) {
        if (!*answer)
            return transportFailure(answer->error());
    }
    if (!made->succeeded())
        return {WebDavCheckOutcome::NoWriteAccess, httpDetail(*made, "making a probe folder")};
    // Stricter than the file probe: 405 is WebDAV's answer for MKCOL on an existing folder, and
    // anything else, whether 201 or 409, rejects the server.
    if (madeAgain->status != 405)
        return {WebDavCheckOutcome::IgnoresConditionalWrites, httpDetail(*madeAgain, "making the probe folder again")};
    return {WebDavCheckOutcome::Usable, {}};
}

} // namespace talvor
