#include "bench/support/BenchSupport.h"
#include "people/model/PeopleCanvasModel.h"
#include "people/graph/ContactGraphStore.h"
#include "people/graph/GraphFile.h"
#include "people/graph/PeopleViewModel.h"
#include "people/view/PeopleMapView.h"
#include "toolkit/Motion.h"
#include "tests/support/RecordingDiagnostics.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// `count` people on a free map in a grid, every one linked to two others (an org link to its
// manager and a free link with a label to a neighbour), in groups of ten.
GraphData mapOf(qint64 count)
{
    GraphData graph;
    PeopleProject project;
    project.id = u"PROJECT"_s;
    project.name = u"Launch"_s;
    project.layoutTree = false;
    const auto id = [](qint64 i) { return u"PERSON-%1"_s.arg(i, 6, 10, QLatin1Char('0')); };
    for (qint64 i = 0; i < count; ++i) {
        PersonNode person;
        person.id = id(i);
        person.name = u"Person %1 Example"_s.arg(i);
        person.role = u"Engineer"_s;
        graph.people.append(person);
        project.members.append(person.id);
        project.positions.insert(person.id, QPointF(double(i % 40) * 150 + 100, double(i / 40) * 160 + 100));
        project.statuses.insert(person.id, AgreeStatus(i % 5));
        if (i > 0)
            project.links.append({u"R%1"_s.arg(i), id((i - 1) / 4), person.id, LinkKind::Reports, std::nullopt});
        if (i > 1)
            project.links.append({u"C%1"_s.arg(i), id(i - 1), person.id, LinkKind::Custom, u"peers"_s});
        if (i % 10 == 0)
            project.clusters.append({u"G%1"_s.arg(i), u"Group %1"_s.arg(i), u"#34C759"_s, QRectF(),
                                     QStringList{id(i), id(i + 1), id(i + 2)}});
    }
    graph.projects = {project};
    return graph;
}

struct MapScreen {
    explicit MapScreen(qint64 count)
        : store(ContactGraphStore::Options{bench::home() + u"/map-%1.json"_s.arg(count)})
    {
        bench::writeFile(bench::home() + u"/map-%1.json"_s.arg(count), GraphFile::encode(mapOf(count)).value());
        people.reload();
        model = std::make_unique<PeopleCanvasModel>(people, people.projects().first());
        view = std::make_unique<PeopleMapView>(*model, nullptr, motion);
        view->resize(1180, 700);
    }

    // Paints the map as it is until it shows its picture at rest and has drawn the one a move
    // starts with, as a map on screen does before it is moved.
    void rest()
    {
        QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
        do {
            view->render(&frame);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        } while (view->isMoving() || !view->isReadyToMove());
    }

    ContactGraphStore store;
    talvor::test::RecordingDiagnostics diagnostics;
    PeopleViewModel people{store, diagnostics};
    Motion motion;
    std::unique_ptr<PeopleCanvasModel> model;
    std::unique_ptr<PeopleMapView> view;
};

// Moves the map with `move` before every frame, paints it and reports the longest and the
// median frame, the share of frames over 16 ms and the share of frames whose picture did not
// hold all of the view (the rest shows the background until the next picture is ready). With
// `paced`, a frame starts every 16 ms, as on a 60 Hz screen; else each right after the last.
void paintFrames(benchmark::State &state, MapScreen &screen, const std::function<void()> &move, bool paced = false)
{
    screen.rest();
    QImage frame(screen.view->size(), QImage::Format_ARGB32_Premultiplied);
    QList<double> frames;
    qint64 uncovered = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        if (paced) {
            state.PauseTiming();
            const qint64 next = qint64(frames.size()) * 16;
            while (clock.elapsed() < next)
                QThread::msleep(1);
            state.ResumeTiming();
        }
        QElapsedTimer timer;
        timer.start();
        move();
        frame.fill(Qt::white);
        screen.view->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
        frames.append(double(timer.nsecsElapsed()) / 1e6);
        if (!screen.view->pictureCoversView())
            ++uncovered;
    }
    if (frames.isEmpty())
        return;
    std::ranges::sort(frames);
    state.counters["longest_ms"] = frames.last();
    state.counters["median_ms"] = frames.at(frames.size() / 2);
    state.counters["over_16ms"] =
        double(std::ranges::count_if(frames, [](double ms) { return ms > 16; })) / double(frames.size());
    state.counters["uncovered"] = double(uncovered) / double(frames.size());
}

// Frames of the map while it is panned (zoom 1) or panned zoomed out to show everything
// (0.25): every frame moves the map by (7, 3.5) points, as a drag does, so the map shows its
// moving picture, drawn again whenever the pan leaves it. The frames over 16 ms are those
// that drew the picture anew.
void paintFrame(benchmark::State &state, double zoom)
{
    MapScreen screen(state.range(0));
    screen.model->viewport().applyZoom(zoom, QPointF());
    double step = 0;
    paintFrames(state, screen, [&] {
        step += 7;
        screen.model->viewport().setPan(QPointF(-step, -step / 2));
    });
}

void panFrame(benchmark::State &state) { paintFrame(state, 1); }

// Panned as a drag does at 60 frames a second: 7 points a frame, 440 a second.
void pacedPanFrame(benchmark::State &state)
{
    MapScreen screen(state.range(0));
    double step = 0;
    paintFrames(
        state, screen,
        [&] {
            step += 7;
            screen.model->viewport().setPan(QPointF(-step, -step / 2));
        },
        true);
}
BENCHMARK(pacedPanFrame)->ArgName("people")->Arg(1'000)->Arg(10'000)->Iterations(300)->Unit(benchmark::kMillisecond);
void overviewFrame(benchmark::State &state) { paintFrame(state, 0.25); }

BENCHMARK(panFrame)->ArgName("people")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(overviewFrame)->ArgName("people")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// Frames of the map while it zooms about its centre, as the wheel or the zoom buttons do: 2 %
// a frame, in from 0.5 to 1.5 and out again.
void zoomFrame(benchmark::State &state)
{
    MapScreen screen(state.range(0));
    double zoom = 0.5;
    double factor = 1.02;
    paintFrames(state, screen, [&] {
        zoom *= factor;
        if (zoom > 1.5 || zoom < 0.5)
            factor = 1 / factor;
        screen.model->viewport().applyZoom(zoom, QPointF(590, 350));
    });
}
BENCHMARK(zoomFrame)->ArgName("people")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The first frame once the map has come to rest after a pan, at zoom 1, and how long after
// coming to rest it shows the picture of exactly its view (`still_ready_ms`, the mean).
void stillFrame(benchmark::State &state)
{
    MapScreen screen(state.range(0));
    screen.rest();
    QImage frame(screen.view->size(), QImage::Format_ARGB32_Premultiplied);
    double step = 0;
    double ready = 0;
    for (auto _ : state) {
        step += 7;
        screen.model->viewport().setPan(QPointF(-step, -step / 2));
        screen.view->render(&frame);
        while (screen.view->isMoving())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QElapsedTimer timer;
        timer.start();
        frame.fill(Qt::white);
        screen.view->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        while (!screen.view->showsStillPicture()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            screen.view->render(&frame);
        }
        ready += double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["still_ready_ms"] = ready / double(state.iterations());
}
BENCHMARK(stillFrame)->ArgName("people")->Arg(1'000)->Arg(10'000)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, {}, bench::Application::Widgets);
}
