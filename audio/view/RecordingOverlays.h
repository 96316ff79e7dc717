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
// that deepens under the pointer; the content is painted by the subclass.
class OverlayCapsule : public QAbstractButton {
    Q_OBJECT

public:
    explicit OverlayCapsule(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool isHovered() const { return m_hovered; }

protected:
    // The width and height of the content, without padding.
    virtual QSize contentSize() const = 0;
    virtual void paintContent(QPainter &painter, const QRect &content) = 0;
    // Whether the capsule grows under the pointer.
    virtual bool growsOnHover() const { return true; }

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // A spinner's arc turned by the running clock.
    void paintSpinner(QPainter &painter, const QRectF &square) const;
    void setSpinning(bool spinning);

private:
    bool m_hovered = false;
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
    MeetingTranscriber &m_transcriber;
    Motion &m_motion;
    QVariantAnimation *m_pulse = nullptr;
    double m_pulseValue = 1;
};

// One job of the job list: its state's mark, its title and "queued" while it waits. A click on
// a transcription job runs `open`; a text job's pill does nothing and does not grow.
class MLJobPill : public OverlayCapsule {
    Q_OBJECT

public:
    MLJobPill(MLJobQueue::Job job, std::function<void()> open, QWidget *parent = nullptr);

    const MLJobQueue::Job &job() const { return m_job; }
    void setJob(const MLJobQueue::Job &job);

protected:
    QSize contentSize() const override;
    void paintContent(QPainter &painter, const QRect &content) override;
    bool growsOnHover() const override { return m_job.kind == MLJobQueue::Kind::Transcription; }

private:
    QString queuedText() const;

    MLJobQueue::Job m_job;
};

// One pill per job of the queue, in the queue's order, the oldest at the top, aligned to the
// trailing edge; empty without jobs.
class MLJobPills : public QWidget {
    Q_OBJECT

public:
    // `open` is the click of a transcription job's pill.
    MLJobPills(MLJobQueue &jobs, std::function<void()> open, QWidget *parent = nullptr);

    // In the queue's order.
    QList<MLJobPill *> pills() const;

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

    MLJobQueue &m_jobs;
    std::function<void()> m_open;
    QHash<QUuid, QPointer<MLJobPill>> m_pills;
};

} // namespace talvor
