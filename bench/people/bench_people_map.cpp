#include "bench/support/BenchSupport.h"
#include "people/canvas/PeopleCanvasModel.h"
#include "people/graph/ContactGraphStore.h"
#include "people/graph/GraphFile.h"
#include "people/graph/PeopleViewModel.h"
#include "people/view/PeopleMapView.h"
#include "shell/toolkit/Motion.h"
#include "tests/support/RecordingDiagnostics.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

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

    ContactGraphStore store;
    talvor::test::RecordingDiagnostics diagnostics;
    PeopleViewModel people{store, diagnostics};
    Motion motion;
    std::unique_ptr<PeopleCanvasModel> model;
    std::unique_ptr<PeopleMapView> view;
};

// Moves the map with `move` before every frame, paints it and reports the longest and the
// median frame and the share of frames over 16 ms.
void paintFrames(benchmark::State &state, MapScreen &screen, const std::function<void()> &move)
{
    QImage frame(screen.view->size(), QImage::Format_ARGB32_Premultiplied);
    QList<double> frames;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        move();
        frame.fill(Qt::white);
        screen.view->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
        frames.append(double(timer.nsecsElapsed()) / 1e6);
    }
    if (frames.isEmpty())
        return;
    std::ranges::sort(frames);
    state.counters["longest_ms"] = frames.last();
    state.counters["median_ms"] = frames.at(frames.size() / 2);
    state.counters["over_16ms"] =
        double(std::ranges::count_if(frames, [](double ms) { return ms > 16; })) / double(frames.size());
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

// The map painted in full once it has come to rest after a pan, at zoom 1.
void stillFrame(benchmark::State &state)
{
    MapScreen screen(state.range(0));
    QImage frame(screen.view->size(), QImage::Format_ARGB32_Premultiplied);
    double step = 0;
    for (auto _ : state) {
        step += 7;
        screen.model->viewport().setPan(QPointF(-step, -step / 2));
        while (screen.view->isMoving())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QElapsedTimer timer;
        timer.start();
        frame.fill(Qt::white);
        screen.view->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(stillFrame)->ArgName("people")->Arg(1'000)->Arg(10'000)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, {}, bench::Application::Widgets);
}
