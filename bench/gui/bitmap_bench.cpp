// The paint handler's conversion of the oscilloscope's view surface into a
// bitmap. Needs a display:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/benchmarks_gui
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/init.h>

#include "drawing/PixelSurface.h"

namespace {

// The main window's largest screen, with a dotted grid and a trace on it.
PixelSurface ViewSurface() {
    PixelSurface surface(1350, 450);
    for (int x = 0; x < 1350; x += 5) {
        for (int y = 0; y < 450; y += 50) {
            surface.Set(x, y, PixelSurface::kGreen);
        }
    }
    for (int x = 0; x + 1 < 1350; ++x) {
        surface.DrawLine(x, 225 + (x % 200) - 100, x + 1, 225 + ((x + 1) % 200) - 100);
    }
    return surface;
}

void BM_ViewToBitmap(benchmark::State& state) {
    const PixelSurface surface = ViewSurface();
    wxImage image(1350, 450, false);  // kept between paints, as the window does
    for (auto _ : state) {
        surface.CopyRgb(1350, 450, image.GetData());
        wxBitmap bitmap(image);
        benchmark::DoNotOptimize(bitmap.IsOk());
    }
}
BENCHMARK(BM_ViewToBitmap)->Unit(benchmark::kMicrosecond);

void BM_CopyRgb(benchmark::State& state) {
    const PixelSurface surface = ViewSurface();
    wxImage image(1350, 450, false);
    for (auto _ : state) {
        surface.CopyRgb(1350, 450, image.GetData());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyRgb)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        return 2;  // no display
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
