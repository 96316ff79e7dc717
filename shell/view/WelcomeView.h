#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QPushButton;

namespace talvor {

class ShellLabel;
class SymbolView;

// The first screen of a new user: over a full-window illustration the program's mark, a
// short poem and a card that offers the guided tour, a way in without it and the privacy
// policy, and explains before anything is asked what the tour needs access to. Light or dark
// follows the palette. While a start runs (here or in another window) both choices wait.
class WelcomeView : public QWidget {
    Q_OBJECT

public:
    // Runs the user's choice: true for the tour.
    using StartAction = std::function<QCoro::Task<>(bool startTour)>;

    // The three lines of the poem and the start button's tint.
    static const QString poem;
    static const QColor accent;

    WelcomeView(StartAction onStart, QWidget *parent = nullptr);

    // Another welcome start runs somewhere.
    void setBootstrapping(bool bootstrapping);
    bool isBusy() const { return m_starting || m_bootstrapping; }

    QPushButton *startButton() const { return m_start; }
    QPushButton *withoutTourButton() const { return m_withoutTour; }
    QPushButton *privacyButton() const { return m_privacy; }
    // Measures of the window size they were laid out for.
    int poemPixelSize() const;
    QRect logoRect() const { return m_logo; }
    QRect columnRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> choose(bool startTour);
    void updateBusy();
    void updateColors();
    QPixmap banner() const;

    StartAction m_onStart;
    bool m_starting = false;
    bool m_bootstrapping = false;
    QWidget *m_column;
    ShellLabel *m_poem;
    QWidget *m_card;
    QList<QPair<ShellLabel *, qreal>> m_tintedLabels;
    SymbolView *m_cardSymbol;
    QPushButton *m_start;
    QPushButton *m_withoutTour;
    QPushButton *m_privacy;
    QRect m_logo;
    mutable QPixmap m_banner;
    mutable bool m_bannerDark = false;
};

} // namespace talvor
