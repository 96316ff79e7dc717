/*
 * Builds the privacy settings once and then keeps them in step with DiagnosticsCenter, which holds
 * the actual state. Clicks call the center or start one of its tasks without waiting; the outcome
 * comes back through the center's signals. Four of these lead to refresh, which updates consent,
 * erasure, connection and count in place, while queueSummaryChanged leads to rebuildQueue, which
 * replaces the list of events. The constructor creates every widget that refresh touches before it
 * connects the signals and calls both methods for the first time.
 */
#include "settings/view/PrivacyDiagnosticsPane.h"

#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "diagnostics/DiagnosticsPrivacyStore.h"
#include "diagnostics/DiagnosticVocabulary.h"
#include "settings/view/SettingsForm.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

using Connection = DiagnosticsCenter::ConnectionStatus;
using Erasure = DiagnosticsCenter::ErasureStatus;

// The switch has no default, so a compiler that checks enum switches can point out a status added
// without a text. The return after it gives an empty text for a value outside the listed ones.
QString connectionText(Connection status)
{
    switch (status) {
    case Connection::NotConfigured:
        return localized(u"Не настроена и выключена", u"Not configured and disabled");
    case Connection::Disabled:
        return localized(u"Выключена", u"Disabled");
    case Connection::QueueEmpty:
        return localized(u"Включена, очередь пуста", u"Enabled, queue empty");
    case Connection::WaitingToUpload:
        return localized(u"Включена, ожидает отправки", u"Enabled, waiting to upload");
    case Connection::Uploading:
        return localized(u"Отправляется", u"Uploading");
    case Connection::LastUploadSucceeded:
        return localized(u"Последняя отправка успешна", u"Last upload succeeded");
    }
    return QString();
}

// Six statuses share four symbols: the two in which nothing is sent have the slashed circle, and
// an empty queue looks the same as a successful upload. The text from connectionText tells them
// apart.
QString connectionSymbol(Connection status)
{
    switch (status) {
    case Connection::NotConfigured:
    case Connection::Disabled:
        return u"circle.slash"_s;
    case Connection::QueueEmpty:
    case Connection::LastUploadSucceeded:
        return u"checkmark.shield"_s;
    case Connection::WaitingToUpload:
        return u"clock.arrow.circlepath"_s;
    case Connection::Uploading:
        return u"arrow.up.circle"_s;
    }
    return QString();
}

// Starts an operation of the center that nobody waits for.
void start(QCoro::Task<> task)
{
    // The task is moved into a parameter of the lambda's coroutine, so the coroutine's own frame
    // keeps it alive until it has finished, after start has returned. The lambda captures nothing:
    // captures would live in the temporary closure, which is gone by then.
    [](QCoro::Task<> running) -> QCoro::Task<> { co_await running; }(std::move(task));
}

} // namespace

// The center is kept by reference and called from the button handlers, so it must outlive the
// pane. Labels whose text depends on the center are created empty or unconditionally here and get
// their content and visibility from refresh.
PrivacyDiagnosticsPane::PrivacyDiagnosticsPane(DiagnosticsCenter &center, std::function<void()> openPrivacyPolicy,
                                               QString supportAddress, QWidget *parent)
    : QWidget(parent), m_center(center), m_openPrivacyPolicy(std::move(openPrivacyPolicy))
{
    setObjectName(u"settings.privacy"_s);
    auto *form = new SettingsForm(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(form);
    // Takes up the spare height, so the sections stay together at the top of a tall window.
    outer->addStretch(1);

    // Consent, configuration and connection.
    auto *consentBox = new QWidget();
    auto *consent = new QVBoxLayout(consentBox);
    consent->setContentsMargins(0, 0, 0, 0);
    consent->setSpacing(8);
    consent->addWidget(settingsNote(
        localized(u"Диагностика выключена, пока вы не включите её здесь. Отказ не ограничивает функции приложения. "
                  u"Отключение прекращает отправку и очищает очередь.",
                  u"Diagnostics stay off until you enable them here. All features remain available. Turning this off "
                  u"stops uploads and clears the queue."),
        consentBox, 12));
    m_consent = new QCheckBox(localized(u"Отправлять техническую диагностику", u"Share technical diagnostics"), consentBox);
    m_consent->setObjectName(u"settings.privacy.consent"_s);
    // Reacts to each change of the box, including one made by code, which is why refresh blocks
    // its signals. The choice isn't stored here: the next refresh sets the box to what the center
    // reports as enabled.
    connect(m_consent, &QCheckBox::toggled, this, [this](bool on) { m_center.setConsent(on); });
    consent->addWidget(m_consent);

    // The note, button and status of erasure share one widget, so refresh can show or hide them as
    // a block.
    m_erasure = new QWidget(consentBox);
    auto *erasure = new QVBoxLayout(m_erasure);
    erasure->setContentsMargins(0, 0, 0, 0);
    erasure->addWidget(settingsNote(
        localized(u"Ключ удаления остаётся на этом компьютере до подтверждения удаления сервером. Удалите отчёты перед "
                  u"очисткой локальных данных приложения.",
                  u"A deletion key stays on this computer until the server confirms erasure. Erase reports before "
                  u"removing the app's local data."),
        m_erasure));
    m_erase = settingsButton(localized(u"Удалить отправленные отчёты", u"Erase sent reports"), u"settings.privacy.erase"_s, m_erasure);
    // Nothing waits for the result here. Progress, confirmation and a failed save appear through
    // erasureStatusChanged, which runs refresh.
    connect(m_erase, &QPushButton::clicked, this, [this] { start(m_center.requestErasure()); });
    erasure->addWidget(m_erase, 0, Qt::AlignLeft);
    m_erasureStatus = settingsNote(QString(), m_erasure);
    m_erasureStatus->setObjectName(u"settings.privacy.erasureStatus"_s);
    erasure->addWidget(m_erasureStatus);
    consent->addWidget(m_erasure);

    m_connection = new SymbolLabel(QString(), QString(), 11, QFont::Medium, ShellLabel::secondary, consentBox);
    m_connection->setObjectName(u"settings.privacy.connection"_s);
    consent->addWidget(m_connection);
    // Always created, but visible only while the center is not configured; refresh disables the
    // consent box in the same case.
    m_notConfigured = settingsNote(localized(u"Сервер диагностики не настроен в этой сборке, поэтому сбор и отправка "
                                             u"полностью отключены.",
                                             u"The diagnostics server is not configured in this build, so collection and "
                                             u"upload are completely disabled."),
                                   consentBox);
    m_notConfigured->setObjectName(u"settings.privacy.notConfigured"_s);
    consent->addWidget(m_notConfigured);
    form->addSection(localized(u"ПРИВАТНОСТЬ И ДИАГНОСТИКА", u"PRIVACY & DIAGNOSTICS"), consentBox);

    // What may be sent.
    auto *mayBox = new QWidget();
    auto *may = new QVBoxLayout(mayBox);
    may->setContentsMargins(0, 0, 0, 0);
    // These lists and the periods of 90 and 14 days are fixed text, not read from the center. A
    // change to what is collected or how long it is kept has to be made here as well, in both
    // languages.
    may->addWidget(settingsNote(
        localized(u"На сервер диагностики отправляются коды сбоев и операций, интервалы длительности, версии приложения и "
                  u"системы, семейство компьютера, архитектура, категория памяти, язык и движок обработки. Случайный ID "
                  u"связывает отчёты одной установки; он не связан ни с какой учётной записью. Срок хранения на сервере — "
                  u"до 90 дней, локально — до 14 дней.",
                  u"The diagnostics server receives failure and operation codes, duration buckets, app and system "
                  u"versions, computer family, architecture, memory category, language and processing engine. A random ID "
                  u"links reports from one installation; it is not tied to any account. Retention is up to 90 days on the "
                  u"server and 14 days locally."),
        mayBox));
    may->addWidget(settingsNote(
        localized(u"Клики, время во вкладках, регион и свободное место не отправляются. Содержимое задач, событий, "
                  u"контактов, заметок, аудио и расшифровок не входит в диагностику. При сетевом запросе провайдер видит "
                  u"IP-адрес; Talvor не записывает его в таблицу диагностики.",
                  u"Clicks, workspace dwell time, region and free disk space are not sent. Task, event, contact, note, "
                  u"audio and transcript content is excluded. The hosting provider sees the IP address of network "
                  u"requests; Talvor does not store it in the diagnostics table."),
        mayBox));
    form->addSection(localized(u"ЧТО МОЖЕТ ОТПРАВЛЯТЬСЯ", u"WHAT MAY BE SENT"), mayBox);

    // What is never sent, and the local queue.
    auto *neverBox = new QWidget();
    auto *never = new QVBoxLayout(neverBox);
    never->setContentsMargins(0, 0, 0, 0);
    never->setSpacing(8);
    never->addWidget(settingsNote(
        localized(u"Текст и названия заметок, задач и событий; даты и участники; данные контактов; email и телефоны; имена "
                  u"и пути файлов; аудио и расшифровки; AI-промты и ответы; поисковые запросы, ввод, буфер обмена, снимки "
                  u"экрана, IP-адрес, геолокация, серийный номер компьютера, полные отчёты о сбоях, трассировки стека, "
                  u"токены, пароли и содержимое баз данных. Свободных текстовых полей нет.",
                  u"Note, task, and event text or titles; dates or attendees; contact details; email addresses or phone "
                  u"numbers; file names or paths; audio or transcripts; AI prompts or responses; searches, typed text, "
                  u"clipboard data, screenshots, IP address, geolocation, the computer's serial number, full crash "
                  u"reports, stack traces, tokens, passwords, and database contents. There are no free-text fields."),
        neverBox));
    auto *queueHeader = new QHBoxLayout();
    queueHeader->addWidget(new ShellLabel(localized(u"ЛОКАЛЬНАЯ ОЧЕРЕДЬ", u"LOCAL QUEUE"), 11, QFont::DemiBold,
                                          ShellLabel::secondary, neverBox));
    queueHeader->addStretch(1);
    // Stays blank until refresh writes the count.
    m_count = settingsNote(QString(), neverBox);
    m_count->setObjectName(u"settings.privacy.count"_s);
    queueHeader->addWidget(m_count);
    never->addLayout(queueHeader);
    // Holds the place of the list between its header and the buttons. rebuildQueue puts each new
    // list into this layout, so the order of the section doesn't change when the list is replaced.
    m_queueRows = new QVBoxLayout();
    m_queueRows->setSpacing(2);
    never->addLayout(m_queueRows);
    auto *buttons = new QHBoxLayout();
    QPushButton *refreshQueue =
        settingsButton(localized(u"Обновить сводку", u"Refresh Summary"), u"settings.privacy.refreshQueue"_s, neverBox);
    connect(refreshQueue, &QPushButton::clicked, this, [this] { start(m_center.refreshQueueStatus()); });
    buttons->addWidget(refreshQueue);
    m_deleteQueue = settingsButton(localized(u"Удалить очередь", u"Delete Queue"), u"settings.privacy.deleteQueue"_s, neverBox);
    connect(m_deleteQueue, &QPushButton::clicked, this, [this] { start(m_center.clearQueue()); });
    buttons->addWidget(m_deleteQueue);
    buttons->addStretch(1);
    QPushButton *policy =
        settingsButton(localized(u"Политика конфиденциальности", u"Privacy Policy"), u"settings.privacy.policy"_s, neverBox);
    // The callback is optional; without this test a click would call an empty std::function, which
    // throws.
    connect(policy, &QPushButton::clicked, this, [this] {
        if (m_openPrivacyPolicy)
            m_openPrivacyPolicy();
    });
    buttons->addWidget(policy);
    never->addLayout(buttons);
    // Without an address both the sentence and the mail link are left out, and the section ends
    // with the buttons.
    if (!supportAddress.isEmpty()) {
        never->addWidget(supportSentence(supportAddress, neverBox));
        ShellLabel *link = supportMailLink(supportAddress, neverBox);
        link->setObjectName(u"settings.privacy.support"_s);
        never->addWidget(link);
    }
    form->addSection(localized(u"ЧТО НИКОГДА НЕ ОТПРАВЛЯЕТСЯ", u"WHAT IS NEVER SENT"), neverBox);

    // The loop works because these signals have the same pointer type; one with other parameters
    // would not fit in the braces and needs its own connect. The summary is connected separately,
    // since it calls for new rows and the others only for new values.
    for (auto signal : {&DiagnosticsCenter::enabledChanged, &DiagnosticsCenter::queuedCountChanged,
                        &DiagnosticsCenter::connectionStatusChanged, &DiagnosticsCenter::erasureStatusChanged})
        connect(&m_center, signal, this, &PrivacyDiagnosticsPane::refresh);
    connect(&m_center, &DiagnosticsCenter::queueSummaryChanged, this, &PrivacyDiagnosticsPane::rebuildQueue);
    // The signals report only later changes, so the state the center already has is read once
    // here. This comes after all widgets exist, because both methods use them without testing for
    // null.
    refresh();
    rebuildQueue();
    // The queue is brought up to date whenever the pane is shown.
    start(m_center.refreshQueueStatus());
}

// Reads everything anew from the center, whichever signal arrived, so several changes in a row may
// come in any order. It creates no widgets and leaves the list of events to rebuildQueue.
void PrivacyDiagnosticsPane::refresh()
{
    {
        // Without the blocker, setChecked would emit toggled on a change and send the center's own
        // value back to setConsent as if the user had clicked. The inner scope ends the blocking
        // right after the update.
        const QSignalBlocker quiet(m_consent);
        m_consent->setChecked(m_center.enabled());
    }
    m_consent->setEnabled(m_center.isConfigured());
    // The configuration is tested before it is used, as there may be none; the erasure block is
    // then hidden.
    const bool erasable = m_center.configuration() && m_center.configuration()->isOnV2Endpoint();
    m_erasure->setVisible(erasable);
    const DiagnosticsPrivacyStore *store = m_center.privacyStore();
    // Erasing needs a store, a token in its state, and no request in progress. While a request is
    // merely Pending the button stays enabled, so it can be started again, although the status
    // text below is the same for Pending and InProgress.
    m_erase->setEnabled(store && store->state().token && m_center.erasureStatus() != Erasure::InProgress);
    QString status;
    bool failed = false;
    switch (m_center.erasureStatus()) {
    case Erasure::Idle:
        break;
    case Erasure::Pending:
    case Erasure::InProgress:
        status = localized(u"Удаление ожидает подтверждения сервера. При отсутствии сети запрос повторится; отправка "
                           u"диагностики выключена.",
                           u"Deletion is awaiting server confirmation. The request retries if offline; diagnostic sharing "
                           u"is off.");
        break;
    case Erasure::Confirmed:
        status = localized(u"Сервер подтвердил удаление отчётов. Заметки и другие данные приложения не изменены.",
                           u"The server confirmed report deletion. Notes and other app data are unchanged.");
        break;
    // The one status treated as a failure: the request itself was not saved, so the text asks for
    // another try and is shown in red at full opacity.
    case Erasure::SaveFailed:
        status = localized(u"Не удалось сохранить запрос удаления. Попробуйте снова; отчёты пока не удалены.",
                           u"Could not save the deletion request. Try again; the reports have not been erased.");
        failed = true;
        break;
    }
    m_erasureStatus->setText(status);
    // Idle leaves the text empty, and the label is then hidden so that it takes no space under the
    // button.
    m_erasureStatus->setVisible(!status.isEmpty());
    if (failed) {
        m_erasureStatus->setOpacity(1.0);
        m_erasureStatus->setBaseColor(ShellColors::red);
    }
    m_connection->setText(connectionText(m_center.connectionStatus()));
    m_connection->setSymbol(connectionSymbol(m_center.connectionStatus()));
    if (!m_center.isConfigured())
        m_connection->setColor(ShellColors::readableOn(ShellColors::orange, palette().color(QPalette::Window)));
    m_notConfigured->setVisible(!m_center.isConfigured());
    // The number comes from queuedCount, not from the rows, so it isn't cut off at listedEvents as
    // the list is.
    m_count->setText(localizedFormat(u"Событий: %d", u"Events: %d", {m_center.queuedCount()}));
    // With a count of 0 there is nothing to delete and the button is disabled; from 1 on it is
    // enabled.
    m_deleteQueue->setEnabled(m_center.queuedCount() > 0);
}

// Replaces the whole list instead of comparing old and new rows, so nothing has to be tracked per
// event. The rows hold plain labels without handlers, and only m_queue is kept.
void PrivacyDiagnosticsPane::rebuildQueue()
{
    // The old list is hidden at once and deleted from the event loop. Until then it is still in
    // m_queueRows, but a hidden widget takes no space there, so the two lists don't appear
    // together.
    if (m_queue) {
        m_queue->hide();
        m_queue->deleteLater();
    }
    m_queue = new QWidget(this);
    m_queue->setObjectName(u"settings.privacy.queue"_s);
    auto *rows = new QVBoxLayout(m_queue);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // Refers to the center's own list, so it is used only within this call and isn't kept for
    // later.
    const QList<DiagnosticsSummaryItem> &summary = m_center.queueSummary();
    // The date abbreviated and the time short, in the interface language.
    const DateFormatter when = DateFormatter::fromSkeleton(u"yMMMdjm"_s, localizedLocale());
    if (summary.isEmpty())
        rows->addWidget(settingsNote(localized(u"Очередь пуста.", u"The queue is empty."), m_queue));
    // Shows the first entries in the order the center gives them, up to listedEvents; a shorter
    // summary ends the loop earlier, and an empty one runs it zero times, leaving just the note.
    // The explicit qsizetype lets std::min compare the two even if their types differ.
    for (qsizetype index = 0; index < std::min<qsizetype>(summary.size(), listedEvents); ++index) {
        auto *line = new QHBoxLayout();
        // The name is shown as rawValue gives it, not passed through localized, and can be
        // selected for copying.
        auto *name = settingsNote(rawValue(summary[index].name), m_queue);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        name->setObjectName(u"settings.privacy.event"_s);
        line->addWidget(name);
        line->addStretch(1);
        line->addWidget(settingsNote(when.format(summary[index].occurredAt), m_queue, 10));
        rows->addLayout(line);
    }
    m_queueRows->addWidget(m_queue);
    // Needed when the pane is already on screen, where a newly created child starts hidden.
    m_queue->show();
}

} // namespace talvor
