#pragma once

#include "core/Clock.h"
#include "platform/bundle/BundleInfo.h"
#include "widget/model/AgendaEntry.h"
#include "widget/model/AgendaPresentation.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvor {

class AgendaTimeline;
class AgendaWidgetView;
class WidgetIntentRunner;

// One widget on the desktop: a frameless, resizable window kept below the other windows, that
// shows the timeline's entries (the tasks widget lists the open reminders, the agenda widget
// the tasks with a time). Its links go to `openUrl`, the desktop's opener by default, which
// starts or raises the application on the item; a drag on its background moves it.
class WidgetWindow : public QWidget {
    Q_OBJECT

public:
    using UrlOpener = std::function<bool(const QUrl &)>;

    WidgetWindow(AgendaTimeline &timeline, WidgetIntentRunner &runner, bool remindersOnly, const Clock &clock,
                 const BundleInfo &bundle = BundleInfo::main(), UrlOpener openUrl = {}, QWidget *parent = nullptr);

    AgendaWidgetView *view() const { return m_view; }
    WidgetFamily family() const;
    // The language the texts follow without a snapshot.
    void setSystemLanguage(const QString &language);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showEntry(const AgendaEntry &entry);
    void open(const QUrl &url);

    AgendaTimeline &m_timeline;
    const bool m_remindersOnly;
    const Clock &m_clock;
    const QString m_scheme;
    UrlOpener m_openUrl;
    QString m_systemLanguage;
    AgendaWidgetView *m_view;
    std::optional<WidgetFamily> m_shownFamily;
};

} // namespace talvor
