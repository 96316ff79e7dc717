/*
 * Shows one of two texts in a small label, with a link-like button below the built-in one,
 * depending on whether the speech model is installed. The constructor builds both widgets and ends
 * in refresh(), which asks the question and sets the texts and the button's visibility.
 * showEvent() refreshes again, so a model installed while the note was hidden is named the next
 * time it appears.
 */
#include "voice/dictation/view/DictationEngineNote.h"

#include "ai/models/ModelSizeText.h"
#include "core/LocalizedText.h"
#include "toolkit/ShellLabel.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace talvor {

namespace {

constexpr int textSize = 10;
// The quietest text of the capture panels.
constexpr qreal tertiary = 0.45;

} // namespace

QString DictationEngineNote::whisperText()
{
    return localized(u"Диктовка: Whisper large-v3 (локально)", u"Dictation: Whisper large-v3 (on-device)");
}

// The size text fills the %@ placeholder, so both language versions need to keep it.
QString DictationEngineNote::builtInText()
{
    return localizedFormat(u"Диктовка: встроенная, на этом компьютере, только на английском. Она попроще — хуже с "
                           u"пунктуацией и длинными фразами, русского не знает. Точная локальная модель Whisper — "
                           u"Настройки → «Модели ИИ», %@, скачивается один раз.",
                           u"Dictation: the built-in engine, on this computer, English only. It is simpler — weaker "
                           u"with punctuation and long phrases, and it knows no Russian. The precise local Whisper "
                           u"model lives in Settings → AI Models, %@, downloaded once.",
                           {modelDownloadSizeText(ModelID::WhisperLargeV3Turbo)});
}

QString DictationEngineNote::downloadText()
{
    return localized(u"Скачать Whisper", u"Download Whisper");
}

DictationEngineNote::DictationEngineNote(Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(3);
    m_text = new ShellLabel(QString(), textSize, QFont::Normal, tertiary, this);
    m_text->setObjectName(QStringLiteral("dictation.engine.text"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    m_download = new QPushButton(this);
    m_download->setObjectName(QStringLiteral("dictation.engine.download"));
    m_download->setFlat(true);
    m_download->setCursor(Qt::PointingHandCursor);
    // Drawn as a link: no frame, no padding, the palette's link colour.
    m_download->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; "
                                             "color: palette(link); font-size: %1px; }")
                                  .arg(textSize));
    // An empty callback makes the click do nothing; calling an empty std::function would throw.
    connect(m_download, &QPushButton::clicked, this, [this] {
        if (m_services.openAiModels)
            m_services.openAiModels();
    });
    column->addWidget(m_download, 0, Qt::AlignLeft);
    // Fills the widgets at once, so namesWhisper() has a real answer before the first show. The
    // callback in the services is therefore already called during construction.
    refresh();
}

void DictationEngineNote::refresh()
{
    // A missing callback counts as "not installed", which gives the built-in text and the download
    // link.
    m_whisper = m_services.speechModelInstalled && m_services.speechModelInstalled();
    m_text->setText(m_whisper ? whisperText() : builtInText());
    m_download->setText(downloadText());
    m_download->setVisible(!m_whisper);
}

void DictationEngineNote::showEvent(QShowEvent *event)
{
    // Refreshing comes before the base handler, so the note is shown with current content.
    refresh();
    QWidget::showEvent(event);
}

} // namespace talvor
