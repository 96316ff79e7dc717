#include "core/async/BlockingWait.h"
#include "toolkit/BandedPaint.h"
#include "toolkit/BoxAnswer.h"
#include "toolkit/CheckBoxFrameStyle.h"
#include "toolkit/CircleSymbolButton.h"
#include "toolkit/DayButton.h"
#include "toolkit/GlassModal.h"
#include "toolkit/MicrophoneButton.h"
#include "toolkit/Motion.h"
#include "toolkit/OverlayHost.h"
#include "toolkit/PillButton.h"
#include "toolkit/SegmentButton.h"
#include "toolkit/Popover.h"
#include "toolkit/PopoverLayer.h"
#include "toolkit/RoundedCardPaint.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "platform/desktop/ApplicationAppearance.h"
#include "toolkit/SoftShadow.h"
#include "toolkit/TimedTitleButton.h"
#include "toolkit/ToolBarButton.h"
#include "tests/support/MarkupShownLiterally.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVBoxLayout>

#include <thread>

using namespace talvor;
using talvor::test::shownToolTip;
using namespace Qt::StringLiterals;

namespace {

// A window with content and a popover layer, shown and active.
struct Window {
    QWidget window;
    OverlayHost *host = new OverlayHost(&window);
    QWidget *content = new QWidget;
    QPushButton *top = new QPushButton(QStringLiteral("top"), content);
    QPushButton *bottom = new QPushButton(QStringLiteral("bottom"), content);
    QWidget *passing = new QWidget(host);
    Popover *popover = new Popover(host);

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(host);
        host->setContent(content);
        passing->setAttribute(Qt::WA_TransparentForMouseEvents);
        host->setLayer(OverlayHost::Layer::Toasts, passing);
        host->setLayer(OverlayHost::Layer::Onboarding, popover);
        top->setGeometry(20, 10, 100, 30);
        bottom->setGeometry(20, 540, 100, 30);
        window.resize(640, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QWidget *hit(QPoint at) const { return window.childAt(at); }
};

QWidget *card(QSize size)
{
    auto *content = new QWidget;
    content->setFixedSize(size);
    content->setFocusPolicy(Qt::StrongFocus);
    return content;
}

} // namespace

class ToolkitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layersPassTheMouseWhereTheyDrawNothing()
    {
        Window w;
        // The toast layer lets clicks through; the closed popover is hidden.
        QCOMPARE(w.hit(QPoint(30, 20)), w.top);
        QCOMPARE(w.passing->parentWidget(), w.host);

        w.popover->setContent(card(QSize(200, 100)));
        w.popover->open(w.top, Qt::BottomEdge);
        QVERIFY(w.popover->isVisible());
        // While open, the popover takes the outside click.
        QCOMPARE(w.hit(QPoint(30, 580)), w.popover);
        // Layers keep their order whatever order they came in.
        auto *ghosts = new QWidget(w.host);
        w.host->setLayer(OverlayHost::Layer::DragGhosts, ghosts);
        const QObjectList order = w.host->children();
        QVERIFY(order.indexOf(ghosts) < order.indexOf(w.passing));
        QVERIFY(order.indexOf(w.passing) < order.indexOf(w.popover));
        QVERIFY(order.indexOf(w.content) < order.indexOf(ghosts));
    }

    void bandsPaintTheSamePixels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("pixelRatio");
        // Clipped to the shape first, as a block is; or turned a little, which paints once.
        QTest::addColumn<bool>("clipped");
        QTest::addColumn<qreal>("turn");
        QTest::addColumn<int>("lines");
        QTest::newRow("block") << QSize(48, 70) << 7.0 << 1.0 << true << 0.0 << 32;
        QTest::newRow("block at 2x") << QSize(48, 70) << 7.0 << 2.0 << true << 0.0 << 32;
        QTest::newRow("block at 1.25x") << QSize(48, 70) << 7.0 << 1.25 << true << 0.0 << 32;
        QTest::newRow("pill") << QSize(70, 28) << 14.0 << 1.0 << false << 0.0 << 16;
        QTest::newRow("pill at 1.5x, odd bands") << QSize(70, 28) << 14.0 << 1.5 << false << 0.0 << 5;
        QTest::newRow("turned pill") << QSize(70, 28) << 14.0 << 1.0 << false << 10.0 << 16;
    }

    // Painting in bands must leave no seam, gap or double-painted line.
    void bandsPaintTheSamePixels()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, radius);
        QFETCH(qreal, pixelRatio);
        QFETCH(bool, clipped);
        QFETCH(qreal, turn);
        QFETCH(int, lines);
        const auto picture = [&](bool banded) {
            QImage image(size * pixelRatio + QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(pixelRatio);
            image.fill(QColor(250, 250, 245));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(2.5, 1.5);
            painter.rotate(turn);
            QPainterPath shape;
            const QRectF box(QPointF(0, 0), QSizeF(size));
            shape.addRoundedRect(box, radius, radius);
            if (clipped)
                painter.setClipPath(shape);
            const auto paint = [&] {
                painter.fillPath(shape, QColor(52, 120, 246, 107));
                painter.setPen(QPen(QColor(255, 59, 48), 1.5, Qt::DashLine));
                painter.drawPath(shape);
            };
            if (banded)
                BandedPaint::paintInBands(painter, box.adjusted(-1, -1, 1, 1), paint, lines);
            else
                paint();
            painter.end();
            return image;
        };
        QCOMPARE(picture(true), picture(false));
    }

    void roundedCardIsItsOutline_data()
    {
        QTest::addColumn<QRectF>("card");
        QTest::addColumn<qreal>("pixelRatio");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QRect>("exposed");
        const QColor opaque(246, 246, 241);
        const QColor translucent(52, 120, 246, 107);
        const QRect all(0, 0, 400, 900);
        // A sidebar card as tall as a window, at the ratios whose middle is whole pixels.
        QTest::newRow("window tall") << QRectF(10, 10, 281, 840) << 1.0 << opaque << all;
        QTest::newRow("window tall at 2x") << QRectF(10, 10, 281, 840) << 2.0 << opaque << all;
        QTest::newRow("translucent fill") << QRectF(10, 10, 281, 840) << 1.0 << translucent << all;
        QTest::newRow("part exposed, cut across both ends")
            << QRectF(10, 10, 281, 840) << 1.0 << opaque << QRect(40, 15, 120, 700);
        QTest::newRow("part exposed at 2x") << QRectF(10, 10, 281, 840) << 2.0 << translucent << QRect(0, 400, 200, 455);
        // Its rows or its ratio off whole pixels, or too short to have a middle: one outline.
        QTest::newRow("at 1.25x") << QRectF(10, 10, 281, 840) << 1.25 << opaque << all;
        QTest::newRow("at 1.5x") << QRectF(10, 10, 281, 840) << 1.5 << opaque << all;
        QTest::newRow("half-pixel edges") << QRectF(10.5, 10.5, 281, 840) << 1.0 << opaque << all;
        QTest::newRow("only the rounded ends") << QRectF(10, 10, 120, 26) << 1.0 << opaque << all;
        QTest::newRow("one line of middle") << QRectF(10, 10, 120, 27) << 2.0 << translucent << all;
    }

    // The fill and the border just inside it, as one outline would paint them.
    void roundedCardIsItsOutline()
    {
        QFETCH(QRectF, card);
        QFETCH(qreal, pixelRatio);
        QFETCH(QColor, fill);
        QFETCH(QRect, exposed);
        const qreal radius = 12;
        const QColor border(20, 20, 20, 26);
        const auto picture = [&](bool ours) {
            QImage image(QSize(300, 870) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(pixelRatio);
            image.fill(QColor(90, 200, 120));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setClipRect(exposed);
            if (ours) {
                RoundedCardPaint::paint(painter, card, radius, fill, border);
            } else {
                QPainterPath shape;
                shape.addRoundedRect(card, radius, radius);
                QPainterPath inner;
                inner.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
                painter.fillPath(shape, fill);
                painter.setPen(QPen(border, 1));
                painter.drawPath(inner);
            }
            painter.end();
            return image;
        };
        QCOMPARE(picture(true), picture(false));
    }

    // Answers are kept by colour channels; a colour given as HSL is walked from its own
    // components, so it must get the answer it gets when asked first.
    void readableTextIsTheSameWhetherAskedBeforeOrNot()
    {
        const QColor fill(245, 245, 240);
        const QColor hsl = QColor::fromHslF(0.417022f, 0.997185f, 0.720325f);
        const QColor rgb = hsl.toRgb();
        QColor firstTime;
        std::thread([&] { firstTime = ShellColors::readableOn(hsl, fill); }).join();
        // The same channels asked as RGB first.
        QVERIFY(ShellColors::readableOn(rgb, fill) != firstTime);
        QCOMPARE(ShellColors::readableOn(hsl, fill).rgba64(), firstTime.rgba64());
        QVERIFY(ShellColors::contrast(firstTime, fill) >= ShellColors::textContrast);
    }

    // Text keeps 4.5:1 against its fill over the colours a list can have, in light and dark:
    // the ink chosen for a chip filled with the list colour (white on blue, black on yellow and
    // orange and on the overdue red), and a label tinted with it or faded to secondary on the
    // window.
    void textKeepsItsContrastOverTheListColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("colour");
        for (const bool dark : {false, true}) {
            for (const char *name : {"#FF3B30", "#FF9500", "#FFCC00", "#34C759", "#00C7BE", "#30B0C7", "#007AFF",
                                     "#5856D6", "#AF52DE", "#FF2D55", "#A2845E", "#8E8E93", "#30D5C8", "#FF375F",
                                     "#000000", "#FFFFFF"})
                QTest::addRow("%s %s", dark ? "dark" : "light", name) << dark << QColor(QString::fromLatin1(name));
        }
    }

    void textKeepsItsContrastOverTheListColours()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, colour);
        const QPalette palette = ApplicationAppearance::palette(dark ? SystemAppearance::Appearance::Dark
                                                                     : SystemAppearance::Appearance::Light);
        QVERIFY(ShellColors::contrast(ShellColors::inkOn(colour), colour) >= 4.5);
        const QColor translucent = ShellColors::withOpacity(colour, 0.85);
        const QColor seenChip = ShellColors::over(translucent, palette.color(QPalette::Window));
        QVERIFY(ShellColors::contrast(ShellColors::inkOn(seenChip), seenChip) >= 4.5);

        QWidget window;
        window.setPalette(palette);
        const QColor ground = palette.color(QPalette::Window);
        for (const qreal opacity : {1.0, ShellLabel::secondary}) {
            ShellLabel tinted(u"Text"_s, 12, QFont::Normal, opacity, &window);
            tinted.setBaseColor(colour);
            const QColor seen = ShellColors::over(tinted.palette().color(QPalette::WindowText), ground);
            QVERIFY2(ShellColors::contrast(seen, ground) >= 4.5, qPrintable(seen.name()));
            ShellLabel plain(u"Text"_s, 12, QFont::Normal, opacity, &window);
            const QColor shown = ShellColors::over(plain.palette().color(QPalette::WindowText), ground);
            QVERIFY2(ShellColors::contrast(shown, ground) >= 4.5, qPrintable(shown.name()));
        }
    }

    void popoverSitsOnItsEdgeOrFlips()
    {
        Window w;
        w.popover->setContent(card(QSize(200, 100)));

        w.popover->open(w.top, Qt::BottomEdge);
        QCOMPARE(w.popover->shownEdge(), Qt::BottomEdge);
        QCOMPARE(w.popover->cardGeometry().top(), w.top->geometry().bottom() + 1 + Popover::arrowLength);
        // Centred on the anchor, but kept inside the host.
        QCOMPARE(w.popover->cardGeometry().left(), Popover::margin);

        // No room below the bottom button: the card goes above it.
        w.popover->open(w.bottom, Qt::BottomEdge);
        QCOMPARE(w.popover->shownEdge(), Qt::TopEdge);
        QCOMPARE(w.popover->cardGeometry().bottom(), w.bottom->geometry().top() - 1 - Popover::arrowLength);
        // Kept inside the host along the edge.
        QVERIFY(w.popover->cardGeometry().left() >= Popover::margin);

        // An anchor off screen shows nothing.
        w.bottom->hide();
        QVERIFY(!w.popover->isVisible());
    }

    void popoverClosesOnOutsideClickAndEscape()
    {
        Window w;
        w.popover->setContent(card(QSize(200, 100)));
        QSignalSpy dismissed(w.popover, &Popover::dismissed);

        w.popover->open(w.top, Qt::BottomEdge);
        QTest::mouseClick(w.popover, Qt::LeftButton, {}, w.popover->cardGeometry().center());
        QVERIFY(w.popover->isOpen());
        QCOMPARE(dismissed.size(), 0);
        QTest::mouseClick(w.popover, Qt::LeftButton, {}, QPoint(600, 580));
        QVERIFY(!w.popover->isOpen());
        QCOMPARE(dismissed.size(), 1);

        w.popover->open(w.top, Qt::BottomEdge);
        QTest::keyClick(w.popover->content(), Qt::Key_Escape);
        QVERIFY(!w.popover->isOpen());
        QCOMPARE(dismissed.size(), 2);

        // Closed by its owner: no signal.
        w.popover->open(w.top, Qt::BottomEdge);
        w.popover->close();
        QCOMPARE(dismissed.size(), 2);
    }

    void modalDismissesFromTheBackdropOnly()
    {
        Motion motion;
        motion.setReduceMotion(true);
        QWidget window;
        window.resize(600, 500);
        auto *modal = new GlassModal(motion, &window);
        modal->setGeometry(window.rect());
        modal->setContent(card(QSize(300, 200)));
        window.show();
        QSignalSpy dismissed(modal, &GlassModal::dismissed);

        modal->present();
        QVERIFY(modal->isVisible());
        QCOMPARE(modal->cardGeometry().center(), window.rect().center());
        QTest::mouseClick(modal, Qt::LeftButton, {}, modal->cardGeometry().center());
        QCOMPARE(dismissed.size(), 0);
        QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(dismissed.size(), 1);
        QVERIFY(!modal->isVisible());

        modal->present();
        QTest::keyClick(modal->content(), Qt::Key_Escape);
        QCOMPARE(dismissed.size(), 2);
    }

    // The views' popovers and sheets live in one layer below the toasts: opening or raising
    // one never puts it over a toast, and the layer takes no click while they are closed.
    void popoverLayerKeepsItsCardsBelowTheToasts()
    {
        Motion motion;
        motion.setReduceMotion(true);
        Window w;
        auto *layer = new PopoverLayer(w.host);
        w.host->setLayer(OverlayHost::Layer::Popovers, layer);
        auto *popover = new Popover(layer);
        popover->setContent(card(QSize(200, 100)));
        auto *sheet = new GlassModal(motion, layer);
        sheet->setContent(card(QSize(300, 200)));
        // A toast's pill, drawn where the popover's card will be.
        auto *pill = new QWidget(w.passing);
        pill->setAutoFillBackground(true);
        QPalette red = pill->palette();
        red.setColor(QPalette::Window, QColor(220, 30, 30));
        pill->setPalette(red);
        pill->setGeometry(40, 60, 40, 30);
        pill->show();
        QVERIFY(layer->isHidden());
        QCOMPARE(w.hit(QPoint(30, 20)), w.top);

        popover->open(w.top, Qt::BottomEdge);
        QVERIFY(layer->isVisible());
        QVERIFY(popover->isVisible());
        QCOMPARE(popover->parentWidget(), layer);
        // As large as the window, so that an outside click anywhere closes it.
        QCOMPARE(popover->geometry(), w.host->rect());
        QCOMPARE(w.hit(QPoint(600, 580)), popover);
        const QObjectList order = w.host->children();
        QVERIFY(order.indexOf(w.content) < order.indexOf(layer));
        QVERIFY(order.indexOf(layer) < order.indexOf(w.passing));
        QVERIFY(order.indexOf(w.passing) < order.indexOf(w.popover));
        QVERIFY(popover->cardGeometry().contains(pill->geometry()));
        QCOMPARE(w.window.grab().toImage().pixelColor(pill->geometry().center()), QColor(220, 30, 30));

        // A sheet opened later rises over the popover, still below the toast.
        sheet->present();
        const QObjectList cards = layer->children();
        QVERIFY(cards.indexOf(popover) < cards.indexOf(sheet));
        QCOMPARE(sheet->geometry(), w.host->rect());
        QCOMPARE(w.window.grab().toImage().pixelColor(pill->geometry().center()), QColor(220, 30, 30));
        w.window.resize(700, 560);
        QApplication::processEvents();
        QCOMPARE(sheet->geometry(), w.host->rect());
        QCOMPARE(popover->geometry(), w.host->rect());

        // Closed, the layer hides and the content takes the clicks again.
        sheet->close();
        QVERIFY(layer->isVisible());
        popover->close();
        QVERIFY(layer->isHidden());
        QCOMPARE(w.hit(QPoint(30, 20)), w.top);
        // A card that goes while open takes the layer with it.
        popover->open(w.top, Qt::BottomEdge);
        QVERIFY(layer->isVisible());
        delete popover;
        QVERIFY(layer->isHidden());
    }

    // Over a saturated content, a card shows its own window colour: nothing behind it comes
    // through enough to fight with the text on it.
    void cardsHideWhatLiesBehindThem()
    {
        Motion motion;
        motion.setReduceMotion(true);
        Window w;
        w.content->setAutoFillBackground(true);
        QPalette loud = w.content->palette();
        loud.setColor(QPalette::Window, QColor(220, 30, 30));
        w.content->setPalette(loud);
        auto *modal = new GlassModal(motion, w.host);
        w.host->setLayer(OverlayHost::Layer::EditorModal, modal);
        auto *inside = new QWidget;
        inside->setFixedSize(300, 200);
        modal->setContent(inside);
        modal->present();
        const auto close = [](QColor shown, QColor wanted) {
            return std::abs(shown.red() - wanted.red()) <= 10 && std::abs(shown.green() - wanted.green()) <= 10
                && std::abs(shown.blue() - wanted.blue()) <= 10;
        };
        const QColor window = w.window.palette().color(QPalette::Window);
        QImage shown = w.window.grab().toImage();
        QColor middle = shown.pixelColor(modal->mapTo(&w.window, modal->cardGeometry().center()));
        QVERIFY2(close(middle, window), qPrintable(middle.name()));
        modal->close();

        auto *beside = new QWidget;
        beside->setFixedSize(200, 100);
        w.popover->setContent(beside);
        w.popover->open(w.top, Qt::BottomEdge);
        shown = w.window.grab().toImage();
        middle = shown.pixelColor(w.popover->mapTo(&w.window, w.popover->cardGeometry().center()));
        QVERIFY2(close(middle, window), qPrintable(middle.name()));
    }

    void toolBarButtonTakesTheClickAnywhereInItsFrame()
    {
        ToolBarButton button(QStringLiteral("plus.circle"));
        button.resize(button.sizeHint());
        QCOMPARE(button.size(), QSize(38, 34));
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(37, 33));
        QCOMPARE(clicked.size(), 2);

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &enter);
        QVERIFY(button.isHovered());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        QVERIFY(!button.isHovered());
    }

    // Pointing at the round symbol button is told at once (a card opens on it), and a click
    // anywhere in its frame counts.
    void aCircleSymbolButtonTellsWhenPointedAt()
    {
        CircleSymbolButton button(QStringLiteral("keyboard"), 22, 11);
        QCOMPARE(button.size(), QSize(22, 22));
        QSignalSpy hovered(&button, &CircleSymbolButton::hovered);
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        button.show();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &enter);
        QCOMPARE(hovered.size(), 1);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(11, 11));
        QCOMPARE(clicked.size(), 1);
    }

    // A marked day is its number in white on a circle of the mark's colour; an unmarked day
    // draws no circle, and clearing the mark takes the circle away.
    void aMarkedDayIsWhiteOnItsCircle_data()
    {
        QTest::addColumn<QColor>("mark");
        QTest::addColumn<bool>("clearAfter");
        QTest::addColumn<bool>("marked");
        QTest::newRow("marked") << QColor(255, 59, 48) << false << true;
        QTest::newRow("unmarked") << QColor() << false << false;
        QTest::newRow("mark cleared") << QColor(0, 122, 255) << true << false;
    }

    void aMarkedDayIsWhiteOnItsCircle()
    {
        QFETCH(QColor, mark);
        QFETCH(bool, clearAfter);
        QFETCH(bool, marked);
        DayButton day(QStringLiteral("8"), QSize(28, 26), 12);
        QCOMPARE(day.size(), QSize(28, 26));
        day.setLook(mark, true, false);
        if (clearAfter)
            day.setLook(QColor(), false, false);
        QCOMPARE(day.isMarked(), marked);
        QImage image(day.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        day.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Inside the circle, left of the number; and the number's lightest pixel.
        const QColor fill = image.pixelColor(5, 13);
        int lightest = 0;
        for (int y = 6; y < 20; ++y)
            for (int x = 9; x < 19; ++x)
                if (image.pixelColor(x, y).alpha() == 255)
                    lightest = std::max(lightest, image.pixelColor(x, y).lightness());
        if (marked) {
            QCOMPARE(fill.rgb(), mark.rgb());
            QVERIFY2(lightest > 240, qPrintable(QString::number(lightest)));
        } else {
            QCOMPARE(fill.alpha(), 0);
        }
    }

    // While busy the circle spins and takes no click until the work ends; the plain microphone
    // is never held back. Recording shows whatever the busy state.
    void aBusyMicrophoneWaits_data()
    {
        QTest::addColumn<MicrophoneButton::Style>("style");
        QTest::addColumn<bool>("waits");
        QTest::newRow("circle") << MicrophoneButton::Style::Circle << true;
        QTest::newRow("plain") << MicrophoneButton::Style::Plain << false;
    }

    void aBusyMicrophoneWaits()
    {
        QFETCH(MicrophoneButton::Style, style);
        QFETCH(bool, waits);
        MicrophoneButton button(style);
        button.resize(button.sizeHint());
        button.show();
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        button.setBusy(true);
        QCOMPARE(button.isSpinning(), waits);
        QCOMPARE(button.isEnabled(), !waits);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.size(), waits ? 0 : 1);
        button.setBusy(false);
        QVERIFY(!button.isSpinning());
        QVERIFY(button.isEnabled());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.size(), waits ? 1 : 2);
        const QImage idle = button.grab().toImage();
        button.setRecording(true);
        QVERIFY(button.isRecording());
        QVERIFY(button.grab().toImage() != idle);
    }

    // A title beside a time takes one line while it fits and two when it does not, however
    // long it is (past two lines it is elided).
    // A cut label offers its whole text as its tooltip, as written, whatever it holds.
    void aCutLabelsToolTipIsItsTextAsWritten()
    {
        const QString text = u"<b>Quarterly</b> review & planning with the whole team"_s;
        ShellLabel label(text, 12);
        label.setElideMode(Qt::ElideRight);
        label.resize(60, 20);
        label.show();
        QVERIFY(label.isElided());
        QCOMPARE(shownToolTip(label.toolTip()), text);
    }

    void aTimedTitleTakesASecondLineOnlyWhenItMust_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines");
        QTest::newRow("fits") << u"Standup"_s << 300 << 1;
        QTest::newRow("wider than the room beside the time") << u"Quarterly planning with the whole team"_s << 160 << 2;
        QTest::newRow("far longer than two lines") << QString(u"Long title "_s).repeated(30) << 160 << 2;
        QTest::newRow("fits when wide") << u"Quarterly planning with the whole team"_s << 600 << 1;
    }

    void aTimedTitleTakesASecondLineOnlyWhenItMust()
    {
        QFETCH(QString, title);
        QFETCH(int, width);
        QFETCH(int, lines);
        TimedTitleButton button(title, u"10:30"_s);
        QVERIFY(button.hasHeightForWidth());
        QCOMPARE(button.accessibleName(), title);
        const int oneLine = button.sizeHint().height();
        const int line = oneLine - 4;
        QCOMPARE(button.heightForWidth(width), lines * line + 4);
    }

    void reducedMotionIsInstant()
    {
        Motion motion;
        QObject owner;
        QVariant last;
        bool finished = false;
        motion.setReduceMotion(true);
        QCOMPARE(motion.animate(&owner, 0.0, 1.0, 300, Motion::spring(), [&](const QVariant &v) { last = v; },
                                [&] { finished = true; }),
                 nullptr);
        QCOMPARE(last.toDouble(), 1.0);
        QVERIFY(finished);

        motion.setReduceMotion(false);
        finished = false;
        QVERIFY(motion.animate(&owner, 0.0, 1.0, 300, Motion::spring(), [&](const QVariant &v) { last = v; },
                               [&] { finished = true; }));
        QVERIFY(!finished);
    }

    void shadowIsBlurredOnceAndKept()
    {
        const QPixmap first = SoftShadow::pixmap(QSizeF(100, 40), 20, 12, QColor(0, 0, 0, 80), 1.0);
        const QPixmap again = SoftShadow::pixmap(QSizeF(100, 40), 20, 12, QColor(0, 0, 0, 80), 1.0);
        QCOMPARE(first.size(), QSize(124, 64));
        QCOMPARE(first.cacheKey(), again.cacheKey());
        const QImage image = first.toImage().convertToFormat(QImage::Format_ARGB32);
        // Soft: something past the shape, most in its middle, nothing at the far corner.
        QVERIFY(qAlpha(image.pixel(6, 32)) > 0);
        QVERIFY(qAlpha(image.pixel(62, 32)) > qAlpha(image.pixel(10, 32)));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    void shadowOfALargeShapeIsEvenAllRound_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("wide") << QSizeF(400, 60) << 1.0;
        QTest::newRow("tall") << QSizeF(90, 300) << 1.0;
        QTest::newRow("card at twice the pixels") << QSizeF(256, 120) << 2.0;
        QTest::newRow("uneven ratio") << QSizeF(240, 90) << 1.5;
        QTest::newRow("half pixel size") << QSizeF(241.5, 90.5) << 2.0;
    }

    // A long shadow is as soft at both ends, top and bottom, and fully dark in its middle.
    void shadowOfALargeShapeIsEvenAllRound()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, ratio);
        const QPixmap shadow = SoftShadow::pixmap(size, 12, 14, QColor(0, 0, 0, 200), ratio);
        QCOMPARE(shadow.size(), ((size + QSizeF(28, 28)) * ratio).toSize());
        const QImage image = shadow.toImage().convertToFormat(QImage::Format_ARGB32);
        const int width = image.width();
        const int height = image.height();
        int uneven = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                uneven = std::max(uneven, std::abs(alpha - qAlpha(image.pixel(width - 1 - x, y))));
                uneven = std::max(uneven, std::abs(alpha - qAlpha(image.pixel(x, height - 1 - y))));
            }
        }
        QVERIFY2(uneven <= 1, qPrintable(QString::number(uneven)));
        QCOMPARE(qAlpha(image.pixel(width / 2, height / 2)), 200);
        QCOMPARE(qAlpha(image.pixel(0, height / 2)), 0);
        QVERIFY(qAlpha(image.pixel(int(20 * ratio), height / 2)) > 0);
    }

    void paintedShadowIsTheWholeShadow_data()
    {
        QTest::addColumn<QRectF>("shape");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<int>("blur");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("sidebar card") << QRectF(10, 10, 271, 730) << 12.0 << 14 << 1.0;
        QTest::newRow("wide and low") << QRectF(20, 30, 400, 40) << 20.0 << 12 << 1.0;
        QTest::newRow("too small to stretch") << QRectF(20, 20, 30, 30) << 8.0 << 8 << 1.0;
        QTest::newRow("stretched one way only") << QRectF(20, 20, 300, 50) << 12.0 << 14 << 1.0;
        QTest::newRow("twice the pixels") << QRectF(10, 10, 271, 400) << 12.0 << 14 << 2.0;
        QTest::newRow("a quarter more pixels") << QRectF(18, 14, 240, 160) << 12.0 << 14 << 1.25;
        QTest::newRow("half as many more pixels") << QRectF(16, 12, 241, 161) << 12.0 << 14 << 1.5;
        QTest::newRow("between device pixels") << QRectF(11, 10, 241, 161) << 12.0 << 14 << 1.5;
        QTest::newRow("half pixel position") << QRectF(10.5, 10, 200, 120) << 12.0 << 14 << 1.0;
        QTest::newRow("half pixel size") << QRectF(10, 10, 200.5, 120.5) << 12.0 << 14 << 2.0;
    }

    // Painting a shadow from its core gives the pixels of the whole shadow drawn at once, over
    // a background that shows every difference in colour or coverage; so does leaving out what
    // an opaque fill covers afterwards.
    void paintedShadowIsTheWholeShadow()
    {
        QFETCH(QRectF, shape);
        QFETCH(qreal, radius);
        QFETCH(int, blur);
        QFETCH(qreal, ratio);
        const QColor color = ShellColors::withOpacity(Qt::black, 0.28);
        const QPoint end = ((shape.bottomRight() + QPointF(2 * blur + 8, 2 * blur + 8)) * ratio).toPoint();
        const QSize pixels(end.x(), end.y());
        const auto canvas = [&] {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, qRgb(40 + x % 200, 90 + y % 160, 200));
            }
            return image;
        };
        QImage whole = canvas();
        {
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.drawPixmap(shape.topLeft() + QPointF(0, 4) - QPointF(blur, blur),
                               SoftShadow::pixmap(shape.size(), radius, blur, color, ratio));
        }
        QImage painted = canvas();
        {
            QPainter painter(&painted);
            painter.setRenderHint(QPainter::Antialiasing);
            SoftShadow::paint(painter, shape, radius, blur, QPointF(0, 4), color);
        }
        QCOMPARE(painted, whole);
        QVERIFY(painted != canvas());

        // Left out under an opaque fill that follows, nothing of it shows.
        const QRectF covered = shape.adjusted(radius, radius, -radius, -radius);
        QImage underFill = canvas();
        {
            QPainter painter(&underFill);
            painter.setRenderHint(QPainter::Antialiasing);
            SoftShadow::paint(painter, shape, radius, blur, QPointF(0, 4), color, covered);
            painter.fillRect(covered, Qt::white);
        }
        {
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillRect(covered, Qt::white);
        }
        QCOMPARE(underFill, whole);
    }

    // Deferred deletions run between the answer and the resume, as in the program's own loop.
    void boxAnswerOutlivesTheBoxClosing_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("role");
        QTest::newRow("button") << false << int(QMessageBox::AcceptRole);
        QTest::newRow("Escape") << true << int(QMessageBox::RejectRole);
    }

    void boxAnswerOutlivesTheBoxClosing()
    {
        QFETCH(bool, byKey);
        QFETCH(int, role);
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *box = new QMessageBox(&window);
        QPushButton *allow = box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
        box->setEscapeButton(box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole));
        QPointer<QMessageBox> guard(box);
        QCoro::Task<QMessageBox::ButtonRole> answer = BoxAnswer::ask(box);
        QVERIFY(box->isVisible());
        if (byKey)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            allow->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(answer.isReady());
        QCOMPARE(int(waitForTask(answer)), role);
        QTRY_VERIFY(!guard);
    }

    void boxAnswerEndsWhenTheWindowGoesAway()
    {
        auto window = std::make_unique<QWidget>();
        window->show();
        auto *box = new QMessageBox(window.get());
        box->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
        QCoro::Task<QMessageBox::ButtonRole> answer = BoxAnswer::ask(box);
        window.reset();
        QTRY_VERIFY(answer.isReady());
        QCOMPARE(waitForTask(answer), QMessageBox::InvalidRole);
    }

    // A selected pill is filled with the accent: the focus ring shows on it all the same, in
    // light and dark, and only while the keyboard put the focus there.
    void theFocusRingShowsOnAnAccentFill_data()
    {
        QTest::addColumn<QColor>("base");
        QTest::newRow("light") << QColor(Qt::white);
        QTest::newRow("dark") << QColor(30, 30, 30);
    }

    void theFocusRingShowsOnAnAccentFill()
    {
        QFETCH(QColor, base);
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Highlight, QColor(0, 122, 255));
        window.setPalette(palette);
        auto *pill = new PillButton(QStringLiteral("Week"), &window);
        pill->setSelected(true);
        pill->setGeometry(10, 10, 90, 26);
        window.resize(120, 50);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QColor accent = ShellColors::accent(pill->palette());
        // The strongest contrast to the fill along the pill's top edge, where no text lies.
        const auto edgeContrast = [pill, accent] {
            const QImage image = pill->grab().toImage();
            double strongest = 1;
            for (int y = 0; y < 5; ++y)
                strongest = std::max(strongest, ShellColors::contrast(image.pixelColor(image.width() / 2, y), accent));
            return strongest;
        };
        pill->setFocus(Qt::OtherFocusReason);
        const double unringed = edgeContrast();
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        pill->update();
        QVERIFY2(edgeContrast() >= 3.0, qPrintable(QString::number(edgeContrast())));
        QVERIFY(unringed < 1.5);
    }

    // A segment of a switch shows the focus ring the style leaves out, only while the keyboard
    // put the focus there.
    void aSegmentShowsTheFocusRingOfTheKeyboard()
    {
        QWidget window;
        auto *segment = new SegmentButton(QStringLiteral("Notes"), &window);
        segment->setGeometry(10, 10, 90, 26);
        window.resize(120, 50);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(segment->isCheckable());
        segment->setFocus(Qt::OtherFocusReason);
        const QImage unringed = segment->grab().toImage();
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        segment->update();
        const QImage ringed = segment->grab().toImage();
        QVERIFY(ringed != unringed);
    }

    // The chosen segment of a switch stands apart from the others in either scheme: its fill
    // differs clearly from an unchosen segment's.
    void theChosenSegmentStandsApart_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void theChosenSegmentStandsApart()
    {
        QFETCH(bool, dark);
        QWidget window;
        window.setPalette(ApplicationAppearance::palette(dark ? SystemAppearance::Appearance::Dark
                                                              : SystemAppearance::Appearance::Light));
        auto *chosen = new SegmentButton(QStringLiteral("All"), &window);
        auto *other = new SegmentButton(QStringLiteral("All"), &window);
        chosen->setGeometry(10, 10, 90, 26);
        other->setGeometry(110, 10, 90, 26);
        chosen->setChecked(true);
        window.resize(220, 50);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A point of the fill beside the title, clear of the frame.
        const QPoint fill(8, 13);
        const QColor chosenFill = chosen->grab().toImage().pixelColor(fill);
        const QColor otherFill = other->grab().toImage().pixelColor(fill);
        QVERIFY2(std::abs(chosenFill.lightness() - otherFill.lightness()) >= 20,
                 qPrintable(chosenFill.name() + u" "_s + otherFill.name()));
    }

    // A check box's frame stands out from the window and from the box's fill in the dark
    // scheme, checked or not; in the light one the platform's box is drawn as it is.
    void aCheckBoxFrameShows_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("checked");
        for (const bool dark : {false, true}) {
            for (const bool checked : {false, true})
                QTest::addRow("%s, %s", dark ? "dark" : "light", checked ? "checked" : "unchecked") << dark << checked;
        }
    }

    void aCheckBoxFrameShows()
    {
        QFETCH(bool, dark);
        QFETCH(bool, checked);
        const QPalette palette =
            ApplicationAppearance::palette(dark ? SystemAppearance::Appearance::Dark : SystemAppearance::Appearance::Light);
        CheckBoxFrameStyle framed(QStyleFactory::create(u"Fusion"_s));
        const std::unique_ptr<QStyle> platform(QStyleFactory::create(u"Fusion"_s));
        const auto drawn = [&](QStyle &style, bool enabled = true) {
            QCheckBox box(u"Sync with the cloud"_s);
            box.setEnabled(enabled);
            box.setStyle(&style);
            box.setPalette(palette);
            // On the window's ground, as in a sidebar.
            box.setBackgroundRole(QPalette::Window);
            box.setChecked(checked);
            box.resize(box.sizeHint());
            QStyleOptionButton option;
            option.initFrom(&box);
            return std::pair{box.grab().toImage(), style.subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box)};
        };
        const auto [image, indicator] = drawn(framed);
        if (!dark) {
            QCOMPARE(image, drawn(*platform).first);
            return;
        }
        // The middle of the box's left edge, the window above the box and the fill inside it, clear of the check mark.
        const int middle = indicator.center().y();
        const QColor frame = image.pixelColor(indicator.left(), middle);
        const QColor window = palette.color(QPalette::Window);
        const QColor fill = image.pixelColor(indicator.left() + 3, indicator.top() + 3);
        QCOMPARE(image.pixelColor(indicator.center().x(), indicator.top() - 1), window);
        QVERIFY2(ShellColors::contrast(frame, window) >= CheckBoxFrameStyle::frameContrast,
                 qPrintable(frame.name() + u" on "_s + window.name()));
        QVERIFY2(ShellColors::contrast(frame, fill) >= CheckBoxFrameStyle::frameContrast,
                 qPrintable(frame.name() + u" around "_s + fill.name()));
        // A box that takes no click keeps the platform's faint frame, so it does not look live.
        QCOMPARE(drawn(framed, false).first, drawn(*platform, false).first);
    }

    // Nothing behind a modal's card shows through it: the card reads the same over a red and a
    // green window.
    void aModalsCardIsOpaque()
    {
        QWidget window;
        window.resize(400, 300);
        auto *behind = new QWidget(&window);
        behind->setAutoFillBackground(true);
        behind->setGeometry(window.rect());
        Motion motion;
        motion.setReduceMotion(true);
        auto *modal = new GlassModal(motion, &window);
        modal->setGeometry(window.rect());
        auto *content = new QWidget;
        content->setFixedSize(200, 120);
        modal->setContent(content);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        modal->present();
        const QPoint inside = modal->cardGeometry().center();
        const auto over = [&](const QColor &colour) {
            QPalette palette = window.palette();
            palette.setColor(QPalette::Window, colour);
            behind->setPalette(palette);
            return window.grab().toImage().pixelColor(inside);
        };
        QCOMPARE(over(Qt::red), over(Qt::green));
    }
};

TALVOR_TEST_MAIN(ToolkitTest)
#include "tst_toolkit.moc"
