/*
 * Builds a settings page for local AI models and turns its clicks into calls on the shared
 * ModelAssets. The constructor lays out the fixed parts once: the introduction with free disk
 * space, the text engine picker and the folder button. The model sections sit between them in a
 * layout of their own and are thrown away and built again from the current descriptors and states
 * on statesChanged. A click on a model button does not touch the widgets: it calls download,
 * pauseDownload or removeModel, and the page follows when ModelAssets signals. The engine choice
 * skips this loop and goes straight to UserDefaults.
 */
#include "settings/view/AIModelsPane.h"

#include "ai/engine/TextAIEngine.h"
#include "ai/models/ModelAssets.h"
#include "ai/runtime/LocalLLM.h"
#include "core/ByteCountText.h"
#include "core/LocalizedText.h"
#include "platform/defaults/UserDefaults.h"
#include "settings/localdata/LocalDataInventory.h"
#include "settings/view/SettingsForm.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolLabel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

using Kind = ModelStatus::Kind;

// Gives the word beside the model's name. The status symbol comes from a second switch over the
// same kinds, so a new kind needs a case in both.
QString statusText(const ModelStatus &status)
{
    switch (status.kind) {
    case Kind::Failed:
        return localized(u"Ошибка", u"Error");
    case Kind::NotInstalled:
        return localized(u"Не установлена", u"Not installed");
    case Kind::Verifying:
        return localized(u"Проверяется", u"Verifying");
    case Kind::Downloading:
        return localized(u"Загружается", u"Downloading");
    case Kind::Paused:
        return localized(u"На паузе", u"Paused");
    case Kind::Installed:
        return localized(u"Установлена", u"Installed");
    }
    // The switch has no default case, so a compiler that warns about unhandled enumerators can
    // point at a kind added later. Only a value outside the listed kinds gets here, and it yields
    // an empty text.
    return QString();
}

// Verifying and Downloading share the arrow, so the text from statusText is what tells these two
// apart.
QString statusSymbol(const ModelStatus &status)
{
    switch (status.kind) {
    case Kind::Failed:
        return u"exclamationmark.triangle.fill"_s;
    case Kind::NotInstalled:
        return u"circle.dashed"_s;
    case Kind::Verifying:
    case Kind::Downloading:
        return u"arrow.down.circle"_s;
    case Kind::Paused:
        return u"pause.circle"_s;
    case Kind::Installed:
        return u"checkmark.seal.fill"_s;
    }
    return QString();
}

// Verification is a field of its own in ModelState, apart from the status kind, so this row and
// the status row are worded independently and each is read from its own value.
QString verificationText(ModelVerification verification)
{
    switch (verification) {
    case ModelVerification::NotRun:
        return localized(u"Не выполнялась", u"Not run");
    case ModelVerification::Awaiting:
        return localized(u"Ожидает SHA-256", u"Awaiting SHA-256");
    case ModelVerification::Verified:
        return localized(u"SHA-256 подтверждён", u"SHA-256 verified");
    case ModelVerification::Failed:
        return localized(u"Не пройдена", u"Failed");
    }
    return QString();
}

// Every id other than GemmaModel gets the speech heading. A further model would need its own
// branch here and in the Format row of modelSection, which makes the same two-way choice.
QString header(ModelID id)
{
    return id == ModelID::GemmaModel ? localized(u"Локальный ИИ (Gemma 4 12B)", u"Local AI (Gemma 4 12B)")
                                     : localized(u"Распознавание речи (Whisper large-v3 turbo)",
                                                 u"Speech recognition (Whisper large-v3 turbo)");
}

// The fallback question for a deletion, used only when the owner supplied no confirmDeletion
// action.
bool askDeletion(QWidget *parent)
{
    return confirmDestructive(parent, localized(u"Удалить локальную модель?", u"Delete the local model?"),
                              localized(u"Будут удалены только загруженные файлы модели. Ваши календари, задачи, заметки и "
                                        u"контакты не изменятся.",
                                        u"Only downloaded model files will be removed. Your calendars, tasks, notes, and "
                                        u"contacts will not change."),
                              localized(u"Удалить модель", u"Delete Model"));
}

} // namespace

// The order matters at the end: refreshDisk writes to m_disk and rebuildModels adds to
// m_modelsLayout, and both members are null until the body creates them.
AIModelsPane::AIModelsPane(ModelAssets &assets, UserDefaults &defaults, Actions actions, QWidget *parent)
    : QWidget(parent), m_assets(assets), m_defaults(defaults), m_actions(std::move(actions)),
      m_disk(nullptr), m_engine(new QComboBox()), m_modelsLayout(nullptr)
{
    setObjectName(u"settings.models"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *intro = new SettingsForm(this);
    auto *about = new QWidget();
    auto *aboutColumn = new QVBoxLayout(about);
    aboutColumn->setContentsMargins(0, 0, 0, 0);
    aboutColumn->addWidget(settingsNote(
        localized(u"ИИ в Talvor работает локально на этом компьютере. Модели опциональны и загружаются только по вашей "
                  u"команде. Обычное планирование, задачи, заметки и контакты работают без них.",
                  u"AI in Talvor runs locally on this computer. Models are optional and download only when you ask. "
                  u"Ordinary planning, tasks, notes, and contacts work without them."),
        about, 12));
    // Starts without text; refreshDisk fills it or hides it before the constructor returns.
    m_disk = new SymbolLabel(u"internaldrive"_s, QString(), 11, QFont::Normal, ShellLabel::secondary, about);
    m_disk->setObjectName(u"settings.models.disk"_s);
    aboutColumn->addWidget(m_disk);
    intro->addSection(localized(u"МОДЕЛИ ИИ", u"AI MODELS"), about);

    auto *engineBox = new QWidget();
    auto *engineColumn = new QVBoxLayout(engineBox);
    engineColumn->setContentsMargins(0, 0, 0, 0);
    auto *engineForm = new QFormLayout();
    engineForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // The combo box was created without a parent in the initializer list, because engineBox did
    // not exist yet. From here on its parent owns it.
    m_engine->setParent(engineBox);
    m_engine->setObjectName(u"settings.models.engine"_s);
    // With nothing stored the picker shows the "automatic" engine, but that default is not written
    // back; the preference is set only when the user picks an entry.
    const QString stored = m_defaults.string(TextAIEngines::preferenceKey.toString()).value_or(u"automatic"_s);
    // The raw value travels as item data, so the stored text does not depend on the menu title or
    // the interface language. A combo box selects its first entry by itself when it is filled,
    // which is why an unknown stored value has to be cleared explicitly after the loop.
    for (TextAIEngine engine : TextAIEngines::all()) {
        m_engine->addItem(TextAIEngines::menuTitle(engine), TextAIEngines::rawValue(engine));
        if (TextAIEngines::rawValue(engine) == stored)
            m_engine->setCurrentIndex(m_engine->count() - 1);
    }
    // A stored value that names no engine selects nothing and stays until the user picks one.
    if (!TextAIEngines::fromRawValue(stored))
        m_engine->setCurrentIndex(-1);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // showing the stored value, or showing none, never overwrites the preference. A listener on
    // currentIndexChanged would lose that distinction for any later change made by code.
    connect(m_engine, &QComboBox::activated, this, [this](int index) {
        std::ignore = m_defaults.set(TextAIEngines::preferenceKey.toString(), DefaultsValue(m_engine->itemData(index).toString()));
    });
    engineForm->addRow(localized(u"Обработка текста", u"Text processing"), m_engine);
    engineColumn->addLayout(engineForm);
    engineColumn->addWidget(settingsNote(
        localized(u"Для ввода задач, поиска и анализа заметок. Автоматически: Gemma, затем модель системы. Если выбранный "
                  u"движок или язык недоступен, используются ключевые предложения и правила. Распознавание речи "
                  u"выбирается отдельно.",
                  u"For task input, search, and note analysis. Automatic: Gemma, then the system model. If the selected "
                  u"engine or language is unavailable, key sentences and rules are used. Speech recognition is "
                  u"independent."),
        engineBox));
    intro->addSection(QString(), engineBox);
    outer->addWidget(intro);

    // A separate slot between the introduction and the closing form. Widgets added to it later
    // keep this place on the page, so rebuildModels needs no index into the outer layout.
    m_modelsLayout = new QVBoxLayout();
    m_modelsLayout->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_modelsLayout);

    auto *closing = new SettingsForm(this);
    auto *folderBox = new QWidget();
    auto *folderColumn = new QVBoxLayout(folderBox);
    folderColumn->setContentsMargins(0, 0, 0, 0);
    QPushButton *folder = settingsButton(localized(u"Показать папку моделей", u"Show Models Folder"), u"settings.models.folder"_s, folderBox);
    // The folder is looked up on each click and not remembered. When the lookup fails, or the
    // owner gave no showFolder action, the click has no effect.
    connect(folder, &QPushButton::clicked, this, [this] {
        const InstallResult<QString> root = m_assets.folders().modelsRoot(true);
        if (root && m_actions.showFolder)
            m_actions.showFolder(*root);
    });
    folderColumn->addWidget(folder, 0, Qt::AlignLeft);
    folderColumn->addWidget(settingsNote(localized(u"Содержимое запросов к ИИ и результаты обработки не отправляются на "
                                                   u"сервер диагностики.",
                                                   u"AI input and output content are not sent to the diagnostics server."),
                                         folderBox));
    closing->addSection(QString(), folderBox);
    outer->addSpacing(14);
    outer->addWidget(closing);
    outer->addStretch(1);

    // Both signals are connected with the pane as receiver, so Qt drops the connections when the
    // pane is destroyed, even though ModelAssets lives on.
    connect(&m_assets, &ModelAssets::statesChanged, this, &AIModelsPane::rebuildModels);
    connect(&m_assets, &ModelAssets::availableDiskBytesChanged, this, &AIModelsPane::refreshDisk);
    // The signals report later changes only, so the first contents are filled in by hand.
    refreshDisk();
    rebuildModels();
}

// An unknown amount hides the whole line instead of showing zero. The old text may stay in the
// hidden label, since it is replaced before the line is read again: a known value sets both
// visibility and text.
void AIModelsPane::refreshDisk()
{
    const std::optional<qint64> free = m_assets.availableDiskBytes();
    m_disk->setVisible(free.has_value());
    if (free)
        m_disk->setText(localizedFormat(u"Свободно на диске: %@", u"Available disk space: %@",
                                        {byteCountText(*free)}));
}

// Replaces all model sections at once instead of updating single labels, so a section can never
// mix old and new state. The price is that no widget inside m_models survives a state change: keep
// no pointers to them, and keep nothing there that the user could be editing.
void AIModelsPane::rebuildModels()
{
    // The old widget stays in the layout until the event loop deletes it. Hiding it first makes
    // the layout ignore it, so old and new sections do not take up space together. Deletion is
    // deferred because a rebuild may be reached from a click on one of the old buttons, which must
    // outlive its own signal.
    if (m_models) {
        m_models->hide();
        m_models->deleteLater();
    }
    m_models = new QWidget(this);
    auto *form = new SettingsForm(m_models);
    auto *layout = new QVBoxLayout(m_models);
    layout->setContentsMargins(0, 14, 0, 0);
    layout->addWidget(form);
    // The section is passed without a parent and is handed to the form. Its object name is the
    // prefix plus the model's raw value; modelSection extends the same name with a dot and a
    // suffix for the controls inside.
    for (int index = 0; index < m_assets.descriptors().size(); ++index)
        form->addSection(header(m_assets.descriptors()[index].id), modelSection(index, nullptr),
                         u"settings.models."_s + modelIDRawValue(m_assets.descriptors()[index].id));
    // With no descriptors the loop above adds nothing and the form stays empty, so this note takes
    // its place in the same layout.
    if (m_assets.descriptors().isEmpty()) {
        // The catalogue this build carries offers no model yet (or could not be read): say so
        // in place of the model sections.
        ShellLabel *none = settingsNote(localized(u"В этой сборке модели установить нельзя: её каталог моделей пока не "
                                                  u"предлагает ни одной модели. Всё остальное работает без них.",
                                                  u"No model can be installed in this build: its model catalog offers no "
                                                  u"model yet. Everything else works without them."),
                                        m_models, 12);
        none->setObjectName(u"settings.models.none"_s);
        none->setContentsMargins(8, 0, 8, 0);
        layout->addWidget(none);
    }
    m_modelsLayout->addWidget(m_models);
}

// Builds one section as a snapshot of the model's present state. Nothing in it is updated
// afterwards; the next rebuild makes a new one. The index must be valid for the current
// descriptors, which the loop in rebuildModels ensures.
QWidget *AIModelsPane::modelSection(int index, QWidget *parent)
{
    const Descriptor descriptor = m_assets.descriptors()[index];
    const ModelState state = m_assets.state(descriptor.id);
    // Ends with a dot, so each control only appends its own word, as in
    // "settings.models.<model>.status".
    const QString name = u"settings.models."_s + modelIDRawValue(descriptor.id) + u'.';
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *form = new QFormLayout();
    form->setHorizontalSpacing(24);
    form->setVerticalSpacing(4);
    auto *status = new SymbolLabel(statusSymbol(state.status), statusText(state.status), 12, QFont::Medium, 1.0, box);
    status->setObjectName(name + u"status"_s);
    // The colours are matched to the pane's own palette, because the section has no parent yet
    // when rebuildModels asks for it. The other kinds are not coloured, only dimmed.
    if (state.status.kind == Kind::Failed)
        status->setColor(ShellColors::readableOn(ShellColors::orange, palette().color(QPalette::Window), 3.0));
    else if (state.status.kind == Kind::Installed)
        status->setColor(ShellColors::readableOn(ShellColors::green, palette().color(QPalette::Window), 3.0));
    else
        status->setOpacity(ShellLabel::secondary);
    form->addRow(descriptor.displayName, status);
    // Captures locals by reference, which is fine for calls within this method; it must not be
    // stored or connected to a signal.
    const auto row = [&](const QString &title, const QString &value) {
        form->addRow(settingsNote(title, box), settingsNote(value, box));
    };
    row(localized(u"Загрузка", u"Download"), byteCountText(descriptor.downloadBytes));
    row(localized(u"На диске", u"Installed"), byteCountText(descriptor.installedBytes));
    // What the catalogued file is and which runtime reads it.
    row(localized(u"Формат", u"Format"), descriptor.id == ModelID::GemmaModel
                                             ? localized(u"GGUF · 4 бита (Q4_K_M) · llama.cpp", u"GGUF · 4-bit (Q4_K_M) · llama.cpp")
                                             : u"ggml · whisper.cpp"_s);
    // The shift by 30 turns the figure into bytes in steps of 1024, and the traditional format
    // divides by 1024 again under the familiar unit names, so the catalogue's number comes back
    // unchanged. The SI format would show a larger one.
    row(localized(u"Память", u"Memory"), QLocale(localizedLocale()).formattedDataSize(descriptor.minimumMemoryGB << 30, 0,
                                                                                      QLocale::DataSizeTraditionalFormat) +
                                             u'+');
    // Added by hand and not through row, because row does not return the value label and this one
    // needs an object name.
    ShellLabel *verification = settingsNote(verificationText(state.verification), box);
    verification->setObjectName(name + u"verification"_s);
    form->addRow(settingsNote(localized(u"Проверка", u"Verification"), box), verification);
    // The lowest kernel the catalogue asks for; a catalogue that asks for none runs on any.
    const bool anyKernel = std::ranges::all_of(descriptor.minimumSystemVersion.split(u'.'),
                                               [](const QString &piece) { return piece.toLongLong() == 0; });
    // For example, "5.15" has a piece that is not zero and shows as "Linux 5.15+", while "0.0"
    // shows as any Linux. An empty version also means any: split returns one empty piece, and
    // toLongLong gives 0 for text it cannot parse.
    row(localized(u"Система", u"System"),
        anyKernel ? localized(u"Любой Linux", u"Any Linux") : u"Linux "_s + descriptor.minimumSystemVersion + u'+');
    // The three numbers fill the placeholders in order: threads while the user works, processors
    // in total, threads with the windows in the background. Both translations must keep that
    // order. The counts come from LocalLLM::threadsFor, so the row follows its rule instead of
    // repeating it. Qt reports 1 processor when it cannot detect the number.
    if (descriptor.id == ModelID::GemmaModel) {
        const int processors = QThread::idealThreadCount();
        ShellLabel *threads = settingsNote(
            localizedFormat(u"%d из %d, пока вы работаете; %d, когда окна в фоне",
                            u"%d of %d while you work, %d with the windows in the background",
                            {qint64(LocalLLM::threadsFor(false, processors)), qint64(processors),
                             qint64(LocalLLM::threadsFor(true, processors))}),
            box);
        threads->setObjectName(name + u"threads"_s);
        form->addRow(settingsNote(localized(u"Процессоры", u"Processors"), box), threads);
    }
    column->addLayout(form);

    const Kind kind = state.status.kind;
    // Paused keeps the bar, so the user still sees how much is already there before resuming.
    if (kind == Kind::Verifying || kind == Kind::Downloading || kind == Kind::Paused) {
        auto *progress = new QProgressBar(box);
        progress->setObjectName(name + u"progress"_s);
        // The bar counts in thousandths because QProgressBar takes int values, and the byte count
        // of a large model file may not fit in one.
        progress->setRange(0, 1000);
        progress->setTextVisible(false);
        // A total that is not known yet, or is zero, counts as no progress and avoids a division
        // by zero. The clamp keeps a completed count above the total at the end of the bar.
        const double fraction =
            state.totalBytes < 1 ? 0.0 : std::clamp(double(state.completedBytes) / double(state.totalBytes), 0.0, 1.0);
        // For example, 1500 of 6000 bytes give 0.25 and the value 250. The cast cuts off the
        // fraction, so 5999 of 6000 gives 999 and the bar fills only at the full count.
        progress->setValue(int(fraction * 1000));
        column->addWidget(progress);
        column->addWidget(settingsNote(byteCountText(state.completedBytes) + u" / "_s +
                                           byteCountText(state.totalBytes),
                                       box, 10));
    }
    if (kind == Kind::Failed) {
        auto *failure = new SymbolLabel(u"exclamationmark.triangle"_s, failureMessage(state.status.failure), 11,
                                        QFont::Normal, 1.0, box);
        failure->setObjectName(name + u"failure"_s);
        failure->setColor(ShellColors::readableOn(ShellColors::orange, palette().color(QPalette::Window)));
        column->addWidget(failure);
    }
    auto *controls = new QHBoxLayout();
    controls->setSpacing(8);
    const ModelID id = descriptor.id;
    // Stays null for Downloading and Installed, which get their own controls below.
    QPushButton *primary = nullptr;
    if (kind == Kind::NotInstalled)
        primary = settingsButton(localized(u"Загрузить", u"Download"), name + u"download"_s, box);
    else if (kind == Kind::Paused)
        primary = settingsButton(localized(u"Продолжить", u"Resume"), name + u"resume"_s, box);
    else if (kind == Kind::Failed)
        primary = settingsButton(localized(u"Повторить", u"Retry"), name + u"retry"_s, box);
    else if (kind == Kind::Verifying)
        primary = settingsButton(localized(u"Проверка…", u"Verifying…"), name + u"verifying"_s, box);
    // Download, Resume and Retry all make the same call and differ only in title and object name.
    // The Verifying button is disabled and not connected: it only shows that work is going on.
    if (primary) {
        if (kind == Kind::Verifying)
            primary->setEnabled(false);
        else
            connect(primary, &QPushButton::clicked, this, [this, id] { m_assets.download(id); });
        controls->addWidget(primary);
    }
    if (kind == Kind::Installed) {
        auto *ready = new SymbolLabel(u"checkmark.seal.fill"_s, localized(u"Готово к работе", u"Ready to use"), 11,
                                      QFont::Normal, 1.0, box);
        ready->setObjectName(name + u"ready"_s);
        ready->setColor(ShellColors::readableOn(ShellColors::green, palette().color(QPalette::Window)));
        controls->addWidget(ready);
    }
    if (kind == Kind::Downloading) {
        QPushButton *pause = settingsButton(localized(u"Пауза", u"Pause"), name + u"pause"_s, box);
        connect(pause, &QPushButton::clicked, this, [this, id] { m_assets.pauseDownload(id); });
        controls->addWidget(pause);
    }
    if (kind == Kind::Installed) {
        QPushButton *remove = settingsButton(localized(u"Удалить", u"Delete"), name + u"delete"_s, box);
        // The handler holds the id and not the descriptor or the index, so it still names the same
        // model if the list changes after the section was built.
        connect(remove, &QPushButton::clicked, this, [this, id] {
            // The pane is the parent of the question, not the section, because a state change may
            // replace the section at any time.
            const bool confirmed = m_actions.confirmDeletion ? m_actions.confirmDeletion() : askDeletion(this);
            if (!confirmed)
                return;
            // The lambda captures nothing and takes its values as parameters, because parameters
            // are copied into the coroutine's frame, while captures would live in a temporary
            // closure that is gone once this statement ends. The returned task is dropped, and the
            // coroutine runs on without it. The result shows up through the next state change.
            [](QPointer<ModelAssets> assets, ModelID model) -> QCoro::Task<> {
                if (assets)
                    co_await assets->removeModel(model);
            }(&m_assets, id);
        });
        controls->addWidget(remove);
    }
    controls->addStretch(1);
    column->addLayout(controls);
    return box;
}

} // namespace talvor
