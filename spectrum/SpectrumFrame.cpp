#include "spectrum/SpectrumFrame.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <mutex>
#include <string>
#include <vector>

#include "drawing/WindowScale.h"
#include "window/AccessibleName.h"
#include "window/WindowGeometry.h"

SpectrumFrame::SpectrumFrame(ISingleChannelDataProvider* initialProvider)
    : GeneratedFrame(wxT("Frequnecy Display"), wxWindow::FromDIP(wxSize(713, 406), nullptr)) {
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

    canvasPanel->Bind(wxEVT_KEY_DOWN, &SpectrumFrame::OnCanvasKey, this);
    canvasPanel->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        ReadAtCursor(cursorColumn);
        event.Skip();
    });
    canvasPanel->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        canvasPanel->Refresh(false);
        event.Skip();
    });

    worker.SetProvider(initialProvider);
    worker.Start();
}

void SpectrumFrame::OnCanvasKey(wxKeyEvent& event) {
    const int width = view.canvasWidth;
    const int step = event.ControlDown() || event.ShiftDown() ? 1 : kCursorDivision;
    switch (event.GetKeyCode()) {
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT: ReadAtCursor(cursorColumn - step); break;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT: ReadAtCursor(cursorColumn + step); break;
        case WXK_HOME:
        case WXK_NUMPAD_HOME: {
            const int tallest = view.TallestBarColumn();
            ReadAtCursor(tallest >= 0 ? tallest : 0);
            break;
        }
        case WXK_END:
        case WXK_NUMPAD_END: ReadAtCursor(width - 1); break;
        default: event.Skip();  // Tab and the rest: the toolkit's
    }
}

void SpectrumFrame::ReadAtCursor(int x) {
    cursorColumn = std::max(0, std::min(x, view.canvasWidth - 1));
    std::string text;
    if (view.ReadoutAt(cursorColumn, text)) {
        readoutString = wxString::FromUTF8(text.c_str());
        readoutText->SetLabel(readoutString);
        double share = 0.0;
        const bool withBar = view.fftMode.load() && view.BarShareAt(cursorColumn, share);
        accessible::SetDescription(
            canvasPanel, wxString::FromUTF8(SpokenColumn(std::string(side.utf8_str()), text, withBar, share).c_str()));
    }
    canvasPanel->Refresh(false);
}

void SpectrumFrame::DrawCursor(wxDC& dc) {
    const wxSize size = canvasPanel->GetClientSize();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxWHITE, canvasPanel->FromDIP(2)));
    dc.DrawRectangle(wxRect(size).Deflate(canvasPanel->FromDIP(1)));
    const int x = canvasPanel->FromDIP(cursorColumn);
    dc.SetPen(wxPen(*wxYELLOW, 1, wxPENSTYLE_SHORT_DASH));
    dc.DrawLine(x, 0, x, size.y);
}

SpectrumFrame::~SpectrumFrame() { StopWorker(); }

void SpectrumFrame::SetProvider(ISingleChannelDataProvider* newProvider) { worker.SetProvider(newProvider); }

ISingleChannelDataProvider* SpectrumFrame::Provider() const { return worker.Provider(); }

void SpectrumFrame::SetSampleRate(double rate) { view.SetSampleRate(rate); }

void SpectrumFrame::SetRunning(bool run) { worker.SetRunning(run); }

bool SpectrumFrame::IsRunning() const { return worker.IsRunning(); }

void SpectrumFrame::MoveToMonitorOf(const wxRect& area) {
    if (IsShown() || geometry::WorkArea(this) == area) return;
    placement->PlaceHidden(area);
    // The window manager maximises it on the monitor it is placed on.
    Maximize(true);
}

void SpectrumFrame::SetSeen(bool visible) { worker.SetSeen(visible); }

bool SpectrumFrame::Seen() const { return worker.Seen(); }

bool SpectrumFrame::RecordsHistory() const { return IsShown() && worker.IsRunning() && !view.fftMode.load(); }

void SpectrumFrame::StopWorker() { worker.Stop(); }

void SpectrumFrame::RequestRepaint() {
    // Runs on the GUI thread; pending calls die with the window.
    CallAfter([this] {
        worker.PictureTaken();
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
    sight.Asked();
}

void SpectrumFrame::OnSpectrumClose(wxCloseEvent&) {
    // Only hidden: the pair shows the same window again later.
    SetRunning(false);
    Hide();
}

void SpectrumFrame::OnCanvasLeftDown(wxMouseEvent&) { SetRunning(!worker.IsRunning()); }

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
    sight.Painted();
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
    if (wxWindow::FindFocus() == canvasPanel) {
        wxPaintDC dc(canvasPanel);
        DrawCursor(dc);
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
    worker.Wake();  // an unseen worker waits in "FFT" and records in "time/Freq"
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
