/*
 * Turns each kind of outcome into the title, message and buttons of one alert, in the interface
 * language. Failed, uncertain and partly successful outcomes show the message they carry, while
 * the others get their text here. The settings and mail buttons are each filled for a single kind
 * and stay empty for the rest.
 */
#include "invitations/InviteOutcomeAlert.h"

#include "core/LocalizedText.h"

namespace talvor {

namespace {

// Russian takes the singular ending for counts ending in 1 but not in 11: 1, 21 and 101 get
// "участнику", while 5, 11 and 111 get "участникам". English takes the singular for exactly 1, so
// each language needs its own test. Both formats must name the provider before the count, as they
// share one argument list.
QString sentMessage(const InviteOutcome &outcome)
{
    const int count = outcome.count;
    const bool one = count % 10 == 1 && count % 100 != 11;
    QString ru = QStringLiteral("%@ разошлёт приглашение %d участник");
    ru.append(one ? QStringView(u"у") : QStringView(u"ам"));
    ru.append(u". Событие появится в календаре после синхронизации.");
    const QStringView en = count == 1 ? u"%@ will invite %d guest. The event will appear in the calendar after sync."
                                      : u"%@ will invite %d guests. The event will appear in the calendar after sync.";
    return localizedFormat(ru, en, {outcome.provider, qint64(count)});
}

QString returnAndCheck()
{
    return localized(u"Вернуться и проверить повторно", u"Return and check again");
}

QString sentTitle()
{
    return localized(u"Приглашения отправлены", u"Invitations sent");
}

} // namespace

InviteOutcomeAlert InviteOutcomeAlert::of(const InviteOutcome &outcome)
{
    switch (outcome.kind) {
    case InviteOutcome::Kind::Sent:
        return {sentTitle(), sentMessage(outcome), localized(u"Хорошо", u"OK"), {}};
    case InviteOutcome::Kind::Failed:
        return {localized(u"Не удалось отправить приглашения", u"Couldn't send invitations"), outcome.message,
                localized(u"Закрыть", u"Close"), {}};
    case InviteOutcome::Kind::Uncertain:
        return {localized(u"Статус отправки не подтверждён", u"Delivery status is unconfirmed"), outcome.message,
                returnAndCheck(), {}};
    case InviteOutcome::Kind::PartialSuccess:
        // Shares the title of a full success, but its button asks for another check, as for an
        // unconfirmed send.
        return {sentTitle(), outcome.message, returnAndCheck(), {}};
    case InviteOutcome::Kind::SavedWithoutInvitations:
        // `savedWithoutInvitations` leaves the message empty, so the extra first paragraph appears
        // only if a caller has set one.
        return {localized(u"Встреча сохранена с гостями", u"Saved with guests"),
                (outcome.message.isEmpty() ? QString() : outcome.message + QStringLiteral("\n\n")) + localized(u"Этот сервер не рассылает приглашения: гости о встрече не узнают. Отправьте им приглашение "
                          u"из своей почтовой программы — файл приглашения будет приложен к письму.",
                          u"This server does not send invitations: the guests won't hear about the meeting. Send them "
                          u"the invitation from your mail program — the invitation file is attached to the mail."),
                localized(u"Закрыть", u"Close"), {}, localized(u"Написать письмо…", u"Write a mail…")};
    // Leaves the switch for the return below, which also gives the function a result after the
    // last case.
    case InviteOutcome::Kind::NeedsAccount:
        break;
    }
    return {localized(u"Не настроен аккаунт для рассылки", u"No account set up for invitations"),
            localized(u"Событие сохранено локально. Чтобы рассылать приглашения, войдите в аккаунт CalDAV в "
                      u"Настройках (паролем приложения, если провайдер его выдаёт).",
                      u"The event was saved locally. To send invitations, sign in to a CalDAV account in Settings "
                      u"(with an app-specific password where your provider offers one)."),
            localized(u"Позже", u"Later"), localized(u"Открыть Настройки", u"Open Settings")};
}

} // namespace talvor
