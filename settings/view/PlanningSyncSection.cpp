/*
 * Rebuilds a column of sync controls from a snapshot of PlanningSyncState each time refresh runs.
 * A row built by sourceRow offers calendars or lists to match, while menuRow serves both event
 * edits and objects and differs only in the callback it is given. A click changes nothing in the
 * widgets themselves: it goes out through PlanningSyncActions, and its effect shows after a later
 * refresh. The snapshot dies when refresh returns, so the handlers keep their own copies of what
 * they pass on.
 */
#include "settings/view/PlanningSyncSection.h"

#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "settings/view/SettingsForm.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

// Makes a text button whose empty menu the caller fills through menu(). InstantPopup opens the
// menu on a plain press, so the button needs no click handler.
QToolButton *menuButton(const QString &title, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // setMenu does not take ownership, so the button is also made the menu's parent and the two
    // are deleted together.
    button->setMenu(new QMenu(button));
    return button;
}

} // namespace

// Sets up just the lasting frame; refresh fills it here for the first time and replaces the
// content on later calls.
PlanningSyncSection::PlanningSyncSection(PlanningSyncActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)), m_layout(new QVBoxLayout(this))
{
    setObjectName(u"settings.planningSync"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    refresh();
}

void PlanningSyncSection::refresh()
{
    // One copy is taken for the whole pass, so every row is built from the same state. Without a
    // state callback the default applies: no issue, no rows, and an enabled sync button.
    const PlanningSyncState state = m_actions.state ? m_actions.state() : PlanningSyncState();
    // The old content may hold the very button or menu whose signal led here, so it is deleted
    // later, from the event loop, and not at once. Hiding it first takes it out of view and out of
    // the layout's space until then.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // An issue takes precedence over the time of the last sync; with neither, the column starts at
    // the sync button.
    if (state.issue) {
        ShellLabel *issue = settingsNote(*state.issue, m_content, 13);
        issue->setObjectName(u"settings.planningSync.issue"_s);
        issue->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(issue);
    } else if (state.lastSync) {
        auto *row = new QHBoxLayout();
        row->addWidget(new ShellLabel(localized(u"Последняя синхронизация", u"Last sync"), 13, QFont::Normal, 1.0, m_content));
        row->addStretch(1);
        auto *time = new ShellLabel(DateFormatter::fromSkeleton(u"jm"_s, localizedLocale()).format(*state.lastSync), 13,
                                    QFont::Normal, ShellLabel::secondary, m_content);
        time->setObjectName(u"settings.planningSync.lastSync"_s);
        row->addWidget(time);
        column->addLayout(row);
    }
    auto *sync = new QPushButton(localized(u"Синхронизировать связи и расписание", u"Sync links and schedules"), m_content);
    sync->setObjectName(u"settings.planningSync.sync"_s);
    sync->setEnabled(!state.running);
    connect(sync, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so every callback in this class is tested before
        // use.
        if (m_actions.sync)
            m_actions.sync();
    });
    column->addWidget(sync, 0, Qt::AlignLeft);
    if (state.unresolvedCount >= 1) {
        ShellLabel *count = settingsNote(localizedFormat(u"Ожидают сопоставления объектов: %d", u"Objects awaiting matching: %d",
                                                         {qint64(state.unresolvedCount)}),
                                         m_content);
        count->setObjectName(u"settings.planningSync.unresolved"_s);
        column->addWidget(count);
    }
    if (state.conflicts >= 1) {
        ShellLabel *count = settingsNote(localizedFormat(u"Сохранено вариантов расписания: %d", u"Schedule conflicts preserved: %d",
                                                         {qint64(state.conflicts)}),
                                         m_content);
        count->setObjectName(u"settings.planningSync.conflicts"_s);
        column->addWidget(count);
    }
    for (const PlanningExtensions::SourceDescriptor &descriptor : state.unresolvedSources)
        column->addWidget(sourceRow(descriptor, state, m_content));

    // Narrows the candidates to one kind, so a person can't be matched to an event. Holding state
    // by reference is fine because the lambda is used only within this call and returns a new
    // list.
    const auto candidatesOf = [&state](PreviewObjectKind kind) {
        QList<PlanningCandidate> choices;
        for (const PlanningCandidate &candidate : state.localCandidates)
            if (candidate.reference.kind == kind)
                choices.append(candidate);
        return choices;
    };
    // A receipt is always matched against candidates of kind Event. Its row is titled with the
    // event's title from before the edit, or "Event" if that held none.
    for (const EventIdentityJournal::Receipt &receipt : state.pendingEventEdits) {
        const QString title = receipt.before.title.value_or(localized(u"Событие", u"Event"));
        column->addWidget(menuRow(title, u"settings.planningSync.edit."_s + receipt.id.toString(QUuid::WithoutBraces),
                                  candidatesOf(PreviewObjectKind::Event),
                                  [this, receipt](const PlanningCandidate &candidate) {
                                      if (m_actions.matchEventEdit)
                                          m_actions.matchEventEdit(receipt, candidate);
                                  },
                                  m_content));
    }
    // Gathered over all the objects, so one waiting person among several tasks or events is enough
    // for the contacts button, and several persons still give a single button.
    bool personWaits = false;
    for (const PreviewReference &object : state.unresolvedObjects) {
        personWaits = personWaits || object.kind == PreviewObjectKind::Person;
        const QString key = object.keyString();
        // The same key finds the title and names the control; an object missing from objectTitles
        // is shown by the name of its kind.
        const QString title = state.objectTitles.value(key, displayName(object.kind));
        column->addWidget(menuRow(title, u"settings.planningSync.object."_s + key, candidatesOf(object.kind),
                                  [this, object](const PlanningCandidate &candidate) {
                                      if (m_actions.matchObject)
                                          m_actions.matchObject(object.kind, object.key, candidate);
                                  },
                                  m_content));
    }
    if (personWaits) {
        auto *contacts = new QPushButton(localized(u"Загрузить контакты для сопоставления", u"Load contacts for matching"),
                                         m_content);
        contacts->setObjectName(u"settings.planningSync.loadContacts"_s);
        connect(contacts, &QPushButton::clicked, this, [this] {
            if (m_actions.loadContacts)
                m_actions.loadContacts();
        });
        column->addWidget(contacts, 0, Qt::AlignLeft);
    }
    m_layout->addWidget(m_content);
    // A child created under a parent that is already visible starts hidden, so the new content is
    // shown explicitly.
    m_content->show();
}

// Builds the row of one unresolved source: symbol, label and a menu of the known sources that fit
// it.
QWidget *PlanningSyncSection::sourceRow(const PlanningExtensions::SourceDescriptor &descriptor,
                                        const PlanningSyncState &state, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SymbolView(descriptor.entityType == u"event"_s ? u"calendar"_s : u"checklist"_s, 13, row));
    layout->addWidget(new ShellLabel(descriptor.label, 13, QFont::Normal, 1.0, row), 1);
    const QString title = localized(u"Выбрать соответствующий список", u"Match calendar or list");
    QToolButton *menu = menuButton(title, row);
    menu->setObjectName(u"planning-source-"_s + descriptor.calendarReferenceID);
    menu->setAccessibleName(descriptor.label + u": "_s + title);
    for (const PlanningSource &source : state.sources) {
        // Both the provider class and the entity type must agree: a descriptor of type "event" is
        // offered only "event" sources of its own provider class. If none fits, the menu stays
        // empty.
        if (source.providerClass != descriptor.providerClass || source.entityType != descriptor.entityType)
            continue;
        // A missing callback and an account without a title both end as nullopt, and the provider
        // class then stands after the dot.
        const std::optional<QString> account = m_actions.accountTitle ? m_actions.accountTitle(source.sourceID) : std::nullopt;
        QAction *choice = menu->menu()->addAction(source.label + u" · "_s + account.value_or(source.providerClass));
        choice->setObjectName(source.sourceID);
        // Descriptor and source are captured by value, since the references point into the state
        // that is gone by the time of the click.
        connect(choice, &QAction::triggered, this, [this, descriptor, source] {
            if (m_actions.matchSource)
                m_actions.matchSource(descriptor, source);
        });
    }
    layout->addWidget(menu);
    return row;
}

// Takes the candidates already filtered by the caller and doesn't check their kind. Each menu
// entry keeps its own copy of choose and of its candidate, so both outlive this call.
QWidget *PlanningSyncSection::menuRow(const QString &title, const QString &name, const QList<PlanningCandidate> &choices,
                                      std::function<void(const PlanningCandidate &)> choose, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new ShellLabel(title, 13, QFont::Normal, 1.0, row);
    label->setElideMode(Qt::ElideRight);
    layout->addWidget(label, 1);
    QToolButton *menu = menuButton(localized(u"Сопоставить объект", u"Match object"), row);
    menu->setObjectName(name);
    for (const PlanningCandidate &candidate : choices) {
        QAction *choice =
            menu->menu()->addAction(m_actions.choiceLabel ? m_actions.choiceLabel(candidate) : candidate.title);
        choice->setObjectName(candidate.reference.keyString());
        connect(choice, &QAction::triggered, this, [choose, candidate] { choose(candidate); });
    }
    layout->addWidget(menu);
    return row;
}

} // namespace talvor
