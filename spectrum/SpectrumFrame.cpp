#include "spectrum/SpectrumFrame.h"

#include <wx/bitmap.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "contracts/PictureCount.h"
#include "contracts/ThreadName.h"
#include "drawing/WindowGeometry.h"
#include "drawing/WindowScale.h"
#include "spectrum/StepPace.h"

SpectrumFrame::SpectrumFrame(ISingleChannelDataProvider* initialProvider)
    : GeneratedFrame(wxT("Frequnecy Display"), wxWindow::FromDIP(wxSize(713, 406), nullptr)),
      provider(initialProvider),
      running(false) {
    // Opens maximised and, once shown, cannot be made smaller than its
    // maximised size: the work area of its display, title bar and borders
    // counted, whoever draws them. Before it is shown its decorations are
    // unknown and the layout's minimum holds, so it never asks the window
    // manager for more than the work area.
    WindowPlacement::Rules rules;
    rules.least = FromDIP(wxSize(600, 400));
    rules.contentMinimum = [this](const wxRect& area, const wxSize& around, bool shown) {
        const wxSize layout = GetSizer()->GetMinSize();
        // Where the work area is only a bound (Wayland, before the
        // compositor granted a maximised size on this output), a minimum
        // taken from it could ask for more than the compositor grants.
        if (!shown || !geometry::WorkAreaKnown(this)) return layout;
        // Above 100 % the decorations are whole device pixels, an odd number
        // of which counts as the lower whole number of logical ones.
        const int slack = GetContentScaleFactor() > 1.0 ? 1 : 0;
        return wxSize(std::max(layout.x, area.width - around.x - slack),
                      std::max(layout.y, area.height - around.y - slack));
    };
    placement = std::make_unique<WindowPlacement>(this, std::move(rules));
    // Where nothing maximises it (no window manager), it still covers the
    // work area; a window manager's title bar, once known, makes the
    // placement shrink it to fit. Where the area is only a bound (Wayland,
    // where a compositor always maximises it), its size stays the layout's
    // until the granted minimum grows it: restored, the toolkit gives it
    // back that size, within the area.
    if (geometry::WorkAreaKnown(this)) SetSize(geometry::WorkArea(this));
    Maximize(true);

    // The theme's background without the erase step, which would build a
    // device context for every repaint (see WorkingFrame): same pixels.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    canvasPanel->SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    captionText->SetLabel(wxEmptyString);
    readoutText->SetLabel(wxEmptyString);
    captionText->SetLabel(wxT("Frequency"));

    StartWorker();
}

SpectrumFrame::~SpectrumFrame() { StopWorker(); }

void SpectrumFrame::SetProvider(ISingleChannelDataProvider* newProvider) { provider.store(newProvider); }

void SpectrumFrame::SetSampleRate(double rate) { view.SetSampleRate(rate); }

void SpectrumFrame::SetRunning(bool run) {
    running.store(run);
    Wake();
}

bool SpectrumFrame::IsRunning() const { return running.load(); }

void SpectrumFrame::SetSeen(bool visible) {
    seen.store(visible);
    Wake();
}

bool SpectrumFrame::RecordsHistory() const { return IsShown() && running.load() && !view.fftMode.load(); }

void SpectrumFrame::StartWorker() { worker = std::thread(&SpectrumFrame::WorkerLoop, this); }

void SpectrumFrame::StopWorker() {
    stopRequested.store(true);
    Wake();
    if (worker.joinable()) worker.join();
}

void SpectrumFrame::WorkerLoop() {
    contracts::NameThisThread("spectrum");
    StepPace pace;
    auto nextTry = std::chrono::steady_clock::now();
    while (WaitForTurn(nextTry)) {
        // A step that still uses the provider read here after a SetProvider
        // is safe: providers live as long as the spectrum pair.
        const bool visible = seen.load();
        const bool fft = view.fftMode.load();
        const bool gotBlock = view.Step(provider.load(), visible);
        if (gotBlock) {
            picturecount::Count(fft ? picturecount::kTransform : picturecount::kHistoryRecord);
            if (visible) picturecount::Count(picturecount::kSpectrumPicture);
            // An unchanged picture (a generator's steady sine) costs the GUI
            // thread nothing.
            if (visible && view.RepaintDue()) RequestRepaint();
        }
        nextTry = pace.Next(std::chrono::steady_clock::now(), gotBlock);
    }
}

bool SpectrumFrame::WaitForTurn(std::chrono::steady_clock::time_point nextTry) {
    std::unique_lock<std::mutex> lock(wakeMutex);
    // Every flag is stored before its writer takes wakeMutex to notify, so no
    // wake is lost between a test and the wait.
    for (;;) {
        if (stopRequested.load()) return false;
        const bool visible = seen.load();
        // A hidden or frozen window, and an unseen "FFT" one, sleeps until woken.
        if (!running.load() || (!visible && view.fftMode.load())) {
            wake.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < nextTry) {
            wake.wait_until(lock, nextTry);
            continue;
        }
        // The last picture still waits to be painted: drawing another one
        // would only be thrown away. Only a worker waiting here asks the GUI
        // thread to wake it when the picture is taken; one waiting for its
        // next try would only be woken early. Both flags are sequentially
        // consistent: either this test sees the picture taken, or the GUI
        // thread sees waitsForRepaint and notifies under wakeMutex, which
        // this thread holds until it waits. Unseen, nothing is drawn.
        if (visible && repaintPending.load()) {
            waitsForRepaint.store(true);
            if (repaintPending.load()) wake.wait(lock);
            waitsForRepaint.store(false);
            continue;
        }
        return true;
    }
}

void SpectrumFrame::Wake() {
    { std::lock_guard<std::mutex> lock(wakeMutex); }
    wake.notify_all();
}

void SpectrumFrame::RequestRepaint() {
    if (repaintPending.exchange(true)) return;
    // Runs on the GUI thread; pending calls die with the window.
    CallAfter([this] {
        repaintPending.store(false);
        if (waitsForRepaint.load()) Wake();
        PixelBox box;
        double devicePerUnit = 1.0;
        {
            std::lock_guard<std::mutex> lock(view.canvasLock);
            box = view.TakeBoxToRepaint();
            devicePerUnit = windowscale::DevicePerUnit(*canvasPanel, view.pixelScale);
        }
        // Only the rectangle around what changed: the bars that moved in
        // "FFT", the band at the bottom in "time/Freq".
        if (!box.Empty()) RepaintBox(box, devicePerUnit);
    });
}

void SpectrumFrame::RepaintBox(const PixelBox& box, double devicePerUnit) {
    canvasPanel->RefreshRect(windowscale::WindowRect(box, devicePerUnit), false);
}

void SpectrumFrame::OnSpectrumClose(wxCloseEvent&) {
    // Only hidden: the pair shows the same window again later.
    SetRunning(false);
    Hide();
}

void SpectrumFrame::OnCanvasLeftDown(wxMouseEvent&) { SetRunning(!running.load()); }

void SpectrumFrame::OnCanvasMotion(wxMouseEvent&) {
    // The pointer's position now, which may already lie outside the panel or
    // beyond the canvases; such columns leave the readout as it is.
    const wxPoint position = windowscale::LogicalPoint(*canvasPanel, canvasPanel->ScreenToClient(wxGetMousePosition()));
    std::string text;
    if (!view.ReadoutAt(position.x, text)) return;
    readoutString = wxString::FromUTF8(text.c_str());
    readoutText->SetLabel(readoutString);
}

void SpectrumFrame::OnCanvasPaint(wxPaintEvent&) {
    // A panel whose size did not change since construction gets no size
    // event when shown; then its first paint builds the canvases.
    FitCanvases();
    // Shown at another scale than the canvases' (moved to another monitor,
    // the desktop's setting changed): drawn again at the display's.
    if (view.Rescale(windowscale::DrawingScale(*canvasPanel))) canvasPanel->Refresh(false);
    PixelScale scale;
    bool bars = false;
    {
        std::lock_guard<std::mutex> lock(view.canvasLock);
        scale = view.pixelScale;
        bars = view.ShowsBars();
        if (bars) {
            // The bars' tops are copied whole (one int per device column).
            pixelPicture.Release();
            barPicture.Update(view.bars, view.pictureNumber);
        } else if (view.deviceWidth > 0 && view.deviceHeight > 0) {
            // After the bars the released copy is taken whole; otherwise only
            // the rows that changed since the last paint.
            barPicture.Release();
            const PixelBox changed = view.TakeBoxToCopy();
            pixelPicture.Update(view.displayCanvas, view.deviceWidth, view.deviceHeight, view.pictureNumber,
                                changed.y0, changed.y1);
        }
    }
    const double devicePerUnit = windowscale::DevicePerUnit(*canvasPanel, scale);
    if (bars) {
        barPicture.PaintWindow(*canvasPanel, devicePerUnit);
    } else {
        pixelPicture.PaintWindow(*canvasPanel, devicePerUnit);
    }
}

void SpectrumFrame::OnCanvasSize(wxSizeEvent&) {
    // Size events of the hidden window (layout at construction) change
    // nothing; once shown, the canvases follow the panel the user sees.
    if (IsShown()) FitCanvases();
}

void SpectrumFrame::FitCanvases() {
    const wxSize size = windowscale::LogicalSize(*canvasPanel);
    if (size.x <= 0 || size.y <= 0) return;
    if (!view.CanvasesBuilt()) {
        view.BuildCanvases(size.x, size.y, windowscale::DrawingScale(*canvasPanel));
    } else if (view.Resize(size.x, size.y)) {
        canvasPanel->Refresh(false);
    }
}

void SpectrumFrame::OnModeChoice(wxCommandEvent&) {
    const int selection = modeChoice->GetSelection();
    view.SelectMode(selection);
    Wake();  // an unseen worker waits in "FFT" and records in "time/Freq"
    // The blanked picture reaches the screen also on a frozen window.
    canvasPanel->Refresh(false);
    if (selection != 0) captionText->SetLabel(wxT("Frequency"));
}

void SpectrumFrame::OnScalingChoice(wxCommandEvent&) {
    // Item texts are fixed decimal numbers with a point, whatever the locale.
    double factor = 0.0;
    if (scalingChoice->GetStringSelection().ToCDouble(&factor)) view.scale.store(factor);
}

void SpectrumFrame::OnMaxFrequencyChoice(wxCommandEvent&) {
    long maxFrequency = 0;
    if (maxFrequencyChoice->GetStringSelection().ToCLong(&maxFrequency, 10) && maxFrequency > 0) {
        view.SelectMaxFrequency(static_cast<int>(maxFrequency));
    }
}
