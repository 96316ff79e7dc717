#pragma once

#include "core/Clock.h"
#include "core/Date.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <optional>

namespace talvor {

// The one place where any part of the program shows a short message: a text already in the
// interface language, styled as a confirmation or an error, which hides itself after 2.2 s
// (3.5 s for an error). There is no queue: a new toast replaces the one on screen at once and
// gets its full time from its own show. A toast may offer choices (actions), and then stays
// 10 s. Main windows draw `current`. Main thread only.
class ToastCenter : public QObject {
    Q_OBJECT

public:
    struct Toast {
        // New for every show: a view animates a replacement by it.
        QUuid id;
        QString message;
        // A symbol name.
        QString icon;
        bool isError = false;
        // The titles of the toast's actions, in order.
        QStringList actions;

        bool operator==(const Toast &) const = default;
    };

    // A choice a toast offers; choosing it runs `run` and hides the toast.
    struct Action {
        QString title;
        std::function<void()> run;
    };

    static constexpr double errorSeconds = 3.5;
    static constexpr double confirmationSeconds = 2.2;
    // A toast with actions stays long enough to choose one.
    static constexpr double actionSeconds = 10;
    static const QString errorIcon;
    static const QString confirmationIcon;

    // `clock` measures the display time and outlives the center.
    explicit ToastCenter(const Clock &clock = Clock::monotonic(), QObject *parent = nullptr);

    const std::optional<Toast> &current() const { return m_current; }

    // Shows `message` in place of any toast on screen. Without `icon` the symbol follows the
    // error flag ("exclamationmark.triangle.fill" or "checkmark.circle.fill").
    void show(const QString &message, bool isError, const std::optional<QString> &icon = std::nullopt);
    // The same, with choices drawn after the message.
    void show(const QString &message, bool isError, QList<Action> actions);
    // Runs action `index` of the current toast and hides it; nothing without one.
    void trigger(qsizetype index);

    // Hides the current toast when its display time has passed. The center's timer calls it;
    // a caller that knows the clock moved may call it at once.
    void hideExpired();

Q_SIGNALS:
    void currentChanged();

private:
    const Clock &m_clock;
    std::optional<Toast> m_current;
    QList<Action> m_actions;
    Date m_hideAt;
    // A child of the center, so that a test can make it fire.
    QTimer m_hideTimer;
};

} // namespace talvor
