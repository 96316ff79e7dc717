#pragma once

#include "ai/jobs/MLJobQueue.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QTimer;
class QVariantAnimation;
class QVBoxLayout;

namespace talvor {

class MeetingTranscriber;
class Motion;

// A capsule of the corner column: the glass capsule, its content padded 12 × 8, a shadow
// that deepens under the pointer; the content is painted by the subclass. It fades in and out
// (`enter`, `leave`) and eases between its hovered and resting looks.
class OverlayCapsule : public QAbstractButton {
    Q_OBJECT

public:
    // The transitions' lengths (ms): the springs of entering, leaving and hovering.
    static constexpr int presenceMilliseconds = 340;
    static constexpr int hoverMilliseconds = 300;

    // `motion` outlives the capsule.
    explicit OverlayCapsule(Motion &motion, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool isHovered() const { return m_hovered; }
    // 0 gone, 1 in place.
    qreal presence() const { return m_presence; }
    bool isLeaving() const { return m_leaving; }
    // 0 resting, 1 fully hovered.
    qreal hoverProgress() const { return m_hover; }

    // Comes in from nothing.
    void enter();
    // Goes out; `gone` runs once it has (at once without motion).
    void leave(std::function<void()> gone = {});

Q_SIGNALS:
    void presenceChanged();

protected:
    // The width and height of the content, without padding.
    virtual QSize contentSize() const = 0;
    virtual void paintContent(QPainter &painter, const QRect &content) = 0;
    // Whether the capsule grows under the pointer.
    virtual bool growsOnHover() const { return true; }
    // Whether it grows from 0.9 about its top-trailing corner as it comes in (and from above)
    // and shrinks back as it goes; else it only fades, and its host moves it.
    virtual bool scalesWithPresence() const { return true; }

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // A spinner's arc turned by the running clock.
    void paintSpinner(QPainter &painter, const QRectF &square) const;
    void setSpinning(bool spinning);
    // Where the content stands while the capsule rests in place.
    QRect restingContent() const;
    Motion &motion() const { return m_motion; }

private:
    void setHovered(bool hovered);
    void setPresence(qreal presence);

    Motion &m_motion;
    bool m_hovered = false;
    qreal m_hover = 0;
    qreal m_presence = 1;
    bool m_leaving = false;
    QPointer<QVariantAnimation> m_hoverAnimation;
    QPointer<QVariantAnimation> m_presenceAnimation;
    QTimer *m_spin = nullptr;
    int m_angle = 0;
};

// The pill that shows a meeting recording while the panel is hidden: a pulsing red dot, the
// elapsed time and "Recording" (or the state's spinner and text); a click opens the panel.
class RecordingIndicator : public OverlayCapsule {
    Q_OBJECT

public:
    RecordingIndicator(MeetingTranscriber &transcriber, Motion &motion, QWidget *parent = nullptr);

    // The elapsed time as MM:SS; the minutes are not wrapped into hours.
    static QString elapsedText(double seconds);
    // The state's text next to its mark; empty in the idle state.
    QString stateText() const;
    // Starts the pulse again from its small, faint look.
    void restartPulse();

protected:
    QSize contentSize() const override;
    void paintContent(QPainter &painter, const QRect &content) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool scalesWithPresence() const override { return false; }

    MeetingTranscriber &m_transcriber;
    QVariantAnimation *m_pulse = nullptr;
    double m_pulseValue = 1;
};

// One job of the job list: its state's mark, its title and "queued" while it waits. A click on
// a transcription job runs `open`; a text job's pill does nothing and does not grow.
class MLJobPill : public OverlayCapsule {
    Q_OBJECT

public:
    MLJobPill(MLJobQueue::Job job, std::function<void()> open, Motion &motion, QWidget *parent = nullptr);

    const MLJobQueue::Job &job() const { return m_job; }
    void setJob(const MLJobQueue::Job &job);
    // The finished job's check mark: 0 unseen, 1 in place (it fades in growing from 0.4).
    qreal checkPresence() const { return m_check; }
    // The title as the resting pill shows it: whole unless it is wider than the widest pill.
    QString shownTitle() const;

protected:
    QSize contentSize() const override;
    void paintContent(QPainter &painter, const QRect &content) override;
    bool growsOnHover() const override { return m_job.kind == MLJobQueue::Kind::Transcription; }

private:
    QString queuedText() const;
    // The title as it fits beside the mark (and "queued") in `content`.
    QString titleIn(const QFontMetricsF &metrics, const QRect &content) const;

    MLJobQueue::Job m_job;
    qreal m_check = 1;
    QPointer<QVariantAnimation> m_checkAnimation;
};

// One pill per job of the queue, in the queue's order, the oldest at the top, aligned to the
// trailing edge; empty without jobs. A new pill comes in, a removed one goes out in its place
// before the others close up.
class MLJobPills : public QWidget {
    Q_OBJECT

public:
    // `open` is the click of a transcription job's pill; `motion` outlives the pills.
    MLJobPills(MLJobQueue &jobs, std::function<void()> open, Motion &motion, QWidget *parent = nullptr);

    // Of the queue's jobs, in its order.
    QList<MLJobPill *> pills() const;
    // Every pill on screen from the top, those going out included.
    QList<MLJobPill *> drawnPills() const;

    // Capsules under one another, right-aligned to `right` from `top`, 8 px between the
    // capsules themselves (their shadow margins overlap).
    static constexpr int capsuleGap = 8 - 2 * 16;
    static int stackedHeight(const QList<QWidget *> &capsules);
    static void stack(const QList<QWidget *> &capsules, int right, int top);

Q_SIGNALS:
    // The pills were added, removed or changed.
    void pillsChanged();

private:
    void follow();
    void restack();

    MLJobQueue &m_jobs;
    std::function<void()> m_open;
    Motion &m_motion;
    QHash<QUuid, QPointer<MLJobPill>> m_pills;
    // From the top, those going out included.
    QList<QPointer<MLJobPill>> m_drawn;
};

} // namespace talvor
