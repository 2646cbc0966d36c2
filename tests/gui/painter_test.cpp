// The painters: what reaches the screen is the surface or the bar picture,
// pixel for pixel, in pure green and pure black.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <algorithm>
#include <random>
#include <vector>

#include "GuiTestUtil.h"
#include "ScreenCapture.h"
#include "drawing/BarPainter.h"
#include "drawing/BarPicture.h"
#include "drawing/PixelPainter.h"
#include "drawing/PixelSurface.h"

namespace {

// An odd width: the copy's rows are padded to four bytes.
constexpr int kWidth = 301;
constexpr int kHeight = 157;

class SurfaceWindow {
public:
    // `throughDC`: paints through a wxPaintDC of the handler's own instead of
    // letting the painter paint the window itself.
    explicit SurfaceWindow(bool throughDC = false) : surface(kWidth, kHeight) {
        // A place of its own on the screen for each window, so that nothing
        // an earlier test left there is taken for this window's pixels.
        static int windows = 0;
        const wxPoint place(20 + 400 * (windows % 3), 20 + 300 * (windows / 3 % 3));
        ++windows;
        frame = new wxFrame(nullptr, wxID_ANY, "surface", place, wxSize(kWidth + 40, kHeight + 40));
        panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(kWidth, kHeight));
        panel->SetBackgroundColour(*wxRED);  // anything left unpainted shows
        panel->Bind(wxEVT_PAINT, [this, throughDC](wxPaintEvent&) {
            if (useBars) {
                barPainter.Update(bars, version);
            } else {
                painter.Update(surface, kWidth, kHeight, version, firstRow, endRow);
            }
            if (throughDC) {
                wxPaintDC dc(panel);
                if (useBars) {
                    barPainter.Paint(dc, panel->GetUpdateRegion().GetBox());
                } else {
                    painter.Paint(dc, panel->GetUpdateRegion().GetBox());
                }
            } else if (useBars) {
                barPainter.PaintWindow(*panel);
            } else {
                painter.PaintWindow(*panel);
            }
            ++paints;
        });
        frame->Show();
        frame->Raise();
        guitest::PumpUntil([this] { return paints > 0; });
        guitest::Pump(400);
    }
    ~SurfaceWindow() {
        frame->Destroy();
        guitest::Pump(50);  // gone from the screen before the next test looks
    }

    // What the screen shows of the panel.
    wxImage Screen() const { return guitest::ScreenPixels(panel->GetScreenRect()); }

    // Pixels where the screen differs from `expected`, and the first of them.
    static int Differences(const wxImage& shot, const PixelSurface& expected, wxPoint& first) {
        int count = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool green = expected.At(x, y) == PixelSurface::kGreen;
                const bool same =
                    shot.GetRed(x, y) == 0 && shot.GetBlue(x, y) == 0 && shot.GetGreen(x, y) == (green ? 255 : 0);
                if (!same && count++ == 0) first = wxPoint(x, y);
            }
        }
        return count;
    }

    void Repaint(const wxRect& area) { Repaint(std::vector<wxRect>{area}); }
    void Repaint(const std::vector<wxRect>& areas) {
        const long before = paints;
        for (const wxRect& area : areas) panel->RefreshRect(area, false);
        guitest::PumpUntil([&] { return paints > before; });
        guitest::Pump(50);
    }

    PixelSurface surface;
    PixelPainter painter;
    unsigned version = 1;
    int firstRow = 0, endRow = kHeight;  // the rows the surface's copy takes
    BarPicture bars;                     // painted instead of the surface when useBars
    BarPainter barPainter;
    bool useBars = false;
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    long paints = 0;
};

void DrawPattern(PixelSurface& surface, unsigned seed) {
    surface.Clear();
    for (int x = 0; x < kWidth; x += 5)
        for (int y = 0; y < kHeight; y += 50) surface.DrawLine(x, y, x, y + 1);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(-20, 320);
    for (int i = 0; i < 40; ++i)
        surface.DrawLine(coordinate(random), coordinate(random), coordinate(random), coordinate(random));
}

TEST(PixelPainter, ScreenShowsTheSurfacePixelForPixel) {
    for (bool throughDC : {false, true}) {
        SurfaceWindow window(throughDC);
        DrawPattern(window.surface, 1);
        ++window.version;
        window.Repaint(wxRect(0, 0, kWidth, kHeight));
        wxPoint first;
        EXPECT_EQ(SurfaceWindow::Differences(window.Screen(), window.surface, first), 0)
            << (throughDC ? "wxPaintDC" : "PaintWindow") << ": first at " << first.x << ", " << first.y;
        EXPECT_EQ(window.painter.Stride() % 4, 0);
        EXPECT_GE(window.painter.Stride(), kWidth);
    }
}

// Only the rows named are copied again; a repaint of those rows shows them
// and leaves the rest of the screen as it was.
TEST(PixelPainter, OnlyTheNamedRowsAreCopiedAgain) {
    SurfaceWindow window;
    DrawPattern(window.surface, 2);
    ++window.version;
    window.Repaint(wxRect(0, 0, kWidth, kHeight));
    const PixelSurface before = window.surface;

    DrawPattern(window.surface, 3);
    ++window.version;
    window.firstRow = 60;
    window.endRow = 90;
    window.Repaint(wxRect(0, 60, kWidth, 30));

    // Expected: the new picture in rows 60-89, the old one elsewhere.
    PixelSurface expected = before;
    expected.Blit(0, 60, kWidth, 30, window.surface, 0, 60);
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = window.painter.Data() + static_cast<std::size_t>(y) * window.painter.Stride();
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(row[x], expected.Data()[static_cast<std::size_t>(y) * kWidth + x]) << x << ", " << y;
        }
    }
    wxPoint first;
    const wxImage shot = window.Screen();
    EXPECT_EQ(SurfaceWindow::Differences(shot, expected, first), 0) << "first at " << first.x << ", " << first.y;
}

// After Release() the copy holds nothing: the next update takes the surface
// whole even when it names only some rows, and the screen shows all of it.
TEST(PixelPainter, ReleasedCopyIsTakenWholeAgain) {
    SurfaceWindow window;
    DrawPattern(window.surface, 4);
    ++window.version;
    window.Repaint(wxRect(0, 0, kWidth, kHeight));

    window.painter.Release();
    EXPECT_EQ(window.painter.Width(), 0);
    DrawPattern(window.surface, 5);
    ++window.version;
    window.firstRow = 60;
    window.endRow = 90;
    window.Repaint(wxRect(0, 0, kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = window.painter.Data() + static_cast<std::size_t>(y) * window.painter.Stride();
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(row[x], window.surface.Data()[static_cast<std::size_t>(y) * kWidth + x]) << x << ", " << y;
        }
    }
    wxPoint first;
    EXPECT_EQ(SurfaceWindow::Differences(window.Screen(), window.surface, first), 0)
        << "first at " << first.x << ", " << first.y;
}

// A bar picture reaches the screen as its pixels, over several bands of
// rows, through both paint paths; a new version of it replaces it whole.
TEST(BarPainter, ScreenShowsTheBarsPixelForPixel) {
    for (bool throughDC : {false, true}) {
        SurfaceWindow window(throughDC);
        window.useBars = true;
        const char* path = throughDC ? "wxPaintDC" : "PaintWindow";
        std::mt19937 random(9);
        std::uniform_int_distribution<int> top(-5, kHeight + 5);  // beyond both edges too
        window.bars.Reset(kWidth, kHeight);
        for (int round = 0; round < 2; ++round) {
            for (int x = 0; x < kWidth; ++x) window.bars.SetTop(x, x % 7 == round ? kHeight : top(random));
            ++window.version;
            window.Repaint(wxRect(0, 0, kWidth, kHeight));
            PixelSurface expected;
            window.bars.DrawOn(expected);
            wxPoint first;
            EXPECT_EQ(SurfaceWindow::Differences(window.Screen(), expected, first), 0)
                << path << ", round " << round << ": first at " << first.x << ", " << first.y;
        }
    }
}

}  // namespace
