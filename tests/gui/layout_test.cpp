// Layout of the oscilloscope window: controls and their initial state, the
// sizer cells, the size limits, the menu, and which event reaches which
// virtual handler.
#include "app/BuiltFrame.h"
#include "tests/gui/GuiTestUtil.h"

#include <gtest/gtest.h>
#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif
#include <wx/display.h>
#include <wx/gbsizer.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Owns a frame for one test and destroys it the toolkit's way.
template <typename Frame>
class FrameHolder {
public:
    FrameHolder() : frame(new Frame()) {}
    ~FrameHolder() {
        if (!wxTheApp->IsScheduledForDestruction(frame)) frame->Destroy();
        guitest::Pump(10);
    }
    Frame* operator->() const { return frame; }
    Frame& operator*() const { return *frame; }
    Frame* frame;
};

std::vector<std::string> Items(const wxChoice* choice) {
    std::vector<std::string> items;
    for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i).ToStdString());
    return items;
}

// The runs at larger interface fonts really have them (a font that GTK did
// not pick up would make them repeat the default run).
TEST(BuiltFrameLayout, FontInForce) {
    const char* points = std::getenv("OSC_EXPECT_FONT_POINTS");
    if (points == nullptr) return;  // the default run: whatever the desktop has
    EXPECT_EQ(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize(), std::atoi(points));
    FrameHolder<BuiltFrame> f;
    EXPECT_EQ(f->leftSlopeText->GetFont().GetPointSize(), std::atoi(points));
}

TEST(BuiltFrameLayout, ChoicesStartWithTheirItemsAndSelection) {
    FrameHolder<BuiltFrame> f;
    using Strings = std::vector<std::string>;
    const Strings sizes{"50", "100", "500"};
    const Strings times{"1", "5", "25", "125", "250"};
    const Strings volts{"Volts", "mV"};
    const Strings timeUnits{"Sec", "mSec"};
    const Strings slopes{"Positive", "Negative"};
    struct Row {
        const char* name;
        wxChoice* choice;
        Strings items;
        int selection;
        int requestedWidth;  // -1: the toolkit's default
    };
    const Row rows[] = {
        {"leftVerticalSizeChoice", f->leftVerticalSizeChoice, sizes, 0, 100},
        {"leftTimeBaseChoice", f->leftTimeBaseChoice, times, 0, 100},
        {"leftVoltUnitChoice", f->leftVoltUnitChoice, volts, 1, 55},
        {"leftTimeUnitChoice", f->leftTimeUnitChoice, timeUnits, 1, 55},
        {"leftSlopeChoice", f->leftSlopeChoice, slopes, 0, 100},
        {"rightVerticalSizeChoice", f->rightVerticalSizeChoice, sizes, 0, 100},
        {"rightVoltUnitChoice", f->rightVoltUnitChoice, volts, 1, -1},
        {"rightTimeBaseChoice", f->rightTimeBaseChoice, times, 0, 100},
        {"rightTimeUnitChoice", f->rightTimeUnitChoice, timeUnits, 1, -1},
        {"rightSlopeChoice", f->rightSlopeChoice, slopes, 0, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.choice, nullptr);
        EXPECT_EQ(row.choice->GetParent(), f.frame);
        EXPECT_EQ(Items(row.choice), row.items);
        EXPECT_EQ(row.choice->GetSelection(), row.selection);
        // The requested width is a lower bound; it may grow to the native
        // control's minimum, never shrink.
        if (row.requestedWidth < 0)
            EXPECT_EQ(row.choice->GetMinSize().x, wxDefaultCoord);
        else
            EXPECT_GE(row.choice->GetMinSize().x, row.requestedWidth);
    }
}

TEST(BuiltFrameLayout, SpinControlsHaveTheirRangeAndStartValue) {
    FrameHolder<BuiltFrame> f;
    struct Row {
        const char* name;
        wxSpinCtrl* spin;
        int min, max, value;
    };
    const Row rows[] = {
        {"leftThresholdSpin", f->leftThresholdSpin, -500, 500, 1},
        {"leftVerticalPositionSpin", f->leftVerticalPositionSpin, -100, 100, 0},
        {"leftHorizontalPositionSpin", f->leftHorizontalPositionSpin, -100, 100, 0},
        {"rightThresholdSpin", f->rightThresholdSpin, -500, 500, 0},
        {"rightVerticalPositionSpin", f->rightVerticalPositionSpin, -100, 100, 0},
        {"rightHorizontalPositionSpin", f->rightHorizontalPositionSpin, -100, 100, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.spin, nullptr);
        EXPECT_EQ(row.spin->GetParent(), f.frame);
        EXPECT_EQ(row.spin->GetMin(), row.min);
        EXPECT_EQ(row.spin->GetMax(), row.max);
        EXPECT_EQ(row.spin->GetValue(), row.value);
        EXPECT_TRUE(row.spin->HasFlag(wxSP_ARROW_KEYS));
        EXPECT_GE(row.spin->GetMinSize().x, 100);
        // The range is enforced by the control itself.
        row.spin->SetValue(row.max + 1);
        EXPECT_EQ(row.spin->GetValue(), row.max);
        row.spin->SetValue(row.min - 1);
        EXPECT_EQ(row.spin->GetValue(), row.min);
    }
}

TEST(BuiltFrameLayout, TextsAndButtonsReadExactly) {
    FrameHolder<BuiltFrame> f;
    const std::pair<wxControl*, const char*> rows[] = {
        {f->leftThresholdUnitText, "mVolts"},
        {f->leftThresholdText, "Treshold"},
        {f->leftTimeBaseText, "TimeBase"},
        {f->leftVerticalSizeText, "VerticalSize"},
        {f->leftVerticalPositionText, "Vertical Position"},
        {f->leftHorizontalPositionText, "Horizontal Position"},
        {f->leftSlopeText, "Slope"},
        {f->leftSpectrumButton, "Spectrum"},
        {f->leftOnOffButton, "Off"},
        {f->rightVerticalSizeText, "VerticalSize"},
        {f->rightTimeBaseText, "TimeBase"},
        {f->rightThresholdUnitText, "mVolts"},
        {f->rightThresholdText, "Treshold"},
        {f->rightSlopeText, "Slope"},
        {f->rightHorizontalPositionText, "Horizontal Position"},
        {f->rightVerticalPositionText, "Vertical Position"},
        {f->rightSpectrumButton, "Spectrum"},
        {f->rightOnOffButton, "Off"},
        {f->leftTimeCaption, "ms:"},
        {f->leftTimeReadout, "0.00"},
        {f->leftVoltCaption, "mv:"},
        {f->leftVoltReadout, "0.00"},
        {f->rightTimeReadout, "0.00"},
        {f->rightVoltReadout, "0.00"},
        {f->rightTimeCaption, "ms:"},
        {f->rightVoltCaption, "mv:"},
    };
    for (const auto& [control, text] : rows) {
        ASSERT_NE(control, nullptr) << text;
        EXPECT_EQ(control->GetLabelText(), wxString(text));
        EXPECT_EQ(control->GetParent(), f.frame) << text;
    }
    EXPECT_EQ(f->leftOnOffButton->GetMinSize(), wxSize(45, 23));
    EXPECT_EQ(f->rightOnOffButton->GetMinSize(), wxSize(45, 23));
}

using guitest::AccessibleName;

// Every control, and the readouts, has a name of its own that says what it
// is and which channel: the labels beside the controls are not tied to them.
TEST(BuiltFrameLayout, EveryControlHasAnAccessibleNameOfItsOwn) {
    FrameHolder<BuiltFrame> f;
    std::map<std::string, int> names;
    std::vector<wxWindow*> named{f->leftTimeReadout, f->leftVoltReadout, f->rightTimeReadout, f->rightVoltReadout};
    for (wxWindow* child : f->GetChildren())
        if (wxDynamicCast(child, wxChoice) || wxDynamicCast(child, wxSpinCtrl) || wxDynamicCast(child, wxButton))
            named.push_back(child);
    for (wxWindow* control : named) {
        const std::string name = AccessibleName(control);
        EXPECT_TRUE(name.rfind("Left ", 0) == 0 || name.rfind("Right ", 0) == 0) << "'" << name << "'";
        ++names[name];
    }
    for (const auto& [name, count] : names) EXPECT_EQ(count, 1) << name;
    // Plain words, not the visible texts run together ("Treshold",
    // "VerticalSize").
    const std::pair<wxWindow*, const char*> plain[] = {
        {f->leftThresholdSpin, "Left threshold"},
        {f->rightVerticalSizeChoice, "Right vertical size"},
        {f->leftTimeUnitChoice, "Left time base unit"},
        {f->rightTimeReadout, "Right time, 0.00 milliseconds"},
        {f->leftVoltReadout, "Left voltage, 0.00 millivolts"},
    };
    for (const auto& [control, name] : plain) EXPECT_EQ(AccessibleName(control), name);
}

TEST(BuiltFrameLayout, FrameAndPanelProperties) {
    FrameHolder<BuiltFrame> f;
    EXPECT_EQ(f->GetTitle(), "Oscilloscope");
    EXPECT_EQ(f->GetName(), "frame");
    EXPECT_EQ(f->GetParent(), nullptr);
    EXPECT_TRUE(f->HasFlag(wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL));
    EXPECT_FALSE(f->IsShown());
    // At least 800 x 553, more where the native controls need more room.
    EXPECT_GE(f->GetMinSize().x, 800);
    EXPECT_GE(f->GetMinSize().y, 553);
    EXPECT_EQ(f->GetMaxSize(), wxDefaultSize);
    // Starts at the requested size, or larger where the native controls
    // need more room.
    EXPECT_GE(f->GetSize().x, 1010);
    EXPECT_GE(f->GetSize().y, 725);

    const wxRect area = wxDisplay(f.frame).GetClientArea();
    const wxRect rect = f->GetRect();
    EXPECT_NEAR(rect.x - area.x, (area.width - rect.width) / 2, 1);
    EXPECT_NEAR(rect.y - area.y, (area.height - rect.height) / 2, 1);

    wxPanel* panel = f->screenPanel;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetParent(), f.frame);
    EXPECT_EQ(panel->GetName(), "panel");
    EXPECT_TRUE(panel->HasFlag(wxTAB_TRAVERSAL));
    EXPECT_EQ(panel->GetMinSize(), wxSize(400, 450));
    EXPECT_EQ(panel->GetMaxSize(), wxSize(1350, 450));
    EXPECT_TRUE(panel->GetChildren().empty());
}

TEST(BuiltFrameLayout, OnlyMenuHoldsSignalSource) {
    FrameHolder<BuiltFrame> f;
    wxMenuBar* bar = f->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, f->menuBar);
    ASSERT_EQ(bar->GetMenuCount(), 1u);
    EXPECT_EQ(bar->GetMenuLabelText(0), "Menu");
    wxMenu* menu = bar->GetMenu(0);
    EXPECT_EQ(menu, f->mainMenu);
    ASSERT_EQ(menu->GetMenuItemCount(), 1u);
    wxMenuItem* item = menu->FindItemByPosition(0);
    EXPECT_EQ(item, f->signalSourceItem);
    EXPECT_EQ(item->GetItemLabelText(), "Signal Source");
    EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
    EXPECT_TRUE(item->GetHelp().empty());
    EXPECT_EQ(bar->FindMenuItem("Menu", "Signal Source"), item->GetId());
}

// Cells of the grid-bag sizers: a misplaced control shows up here even when
// the window still looks plausible.
TEST(BuiltFrameLayout, ControlsSitInTheirGridCells) {
    FrameHolder<BuiltFrame> f;
    auto sizerOf = [](wxWindow* w) { return dynamic_cast<wxGridBagSizer*>(w->GetContainingSizer()); };
    wxGridBagSizer* left = sizerOf(f->leftVerticalSizeChoice);
    wxGridBagSizer* right = sizerOf(f->rightVerticalSizeChoice);
    wxGridBagSizer* leftReadout = sizerOf(f->leftTimeCaption);
    wxGridBagSizer* readout = sizerOf(f->rightTimeReadout);
    ASSERT_TRUE(left && right && leftReadout && readout);
    EXPECT_NE(left, right);
    EXPECT_EQ(left->GetHGap(), 12);
    EXPECT_EQ(left->GetVGap(), 0);
    EXPECT_EQ(right->GetHGap(), 0);
    EXPECT_EQ(readout->GetFlexibleDirection(), wxHORIZONTAL);
    EXPECT_EQ(left->GetFlexibleDirection(), wxBOTH);
    EXPECT_EQ(left->GetNonFlexibleGrowMode(), wxFLEX_GROWMODE_SPECIFIED);

    struct Cell {
        const char* name;
        wxWindow* window;
        wxGridBagSizer* sizer;
        int row, col;
    };
    const Cell cells[] = {
        {"leftVerticalSizeChoice", f->leftVerticalSizeChoice, left, 1, 1},
        {"leftVoltUnitChoice", f->leftVoltUnitChoice, left, 1, 2},
        {"leftVerticalSizeText", f->leftVerticalSizeText, left, 1, 3},
        {"leftTimeBaseChoice", f->leftTimeBaseChoice, left, 2, 1},
        {"leftTimeUnitChoice", f->leftTimeUnitChoice, left, 2, 2},
        {"leftTimeBaseText", f->leftTimeBaseText, left, 2, 3},
        {"leftThresholdSpin", f->leftThresholdSpin, left, 3, 1},
        {"leftThresholdUnitText", f->leftThresholdUnitText, left, 3, 2},
        {"leftThresholdText", f->leftThresholdText, left, 3, 3},
        {"leftVerticalPositionSpin", f->leftVerticalPositionSpin, left, 4, 1},
        {"leftVerticalPositionText", f->leftVerticalPositionText, left, 4, 2},
        {"leftSpectrumButton", f->leftSpectrumButton, left, 4, 3},
        {"leftOnOffButton", f->leftOnOffButton, left, 4, 4},
        {"leftHorizontalPositionSpin", f->leftHorizontalPositionSpin, left, 5, 1},
        {"leftHorizontalPositionText", f->leftHorizontalPositionText, left, 5, 2},
        {"leftSlopeChoice", f->leftSlopeChoice, left, 5, 3},
        {"leftSlopeText", f->leftSlopeText, left, 5, 4},
        {"rightVerticalSizeChoice", f->rightVerticalSizeChoice, right, 1, 0},
        {"rightVoltUnitChoice", f->rightVoltUnitChoice, right, 1, 1},
        {"rightVerticalSizeText", f->rightVerticalSizeText, right, 1, 2},
        {"rightTimeBaseChoice", f->rightTimeBaseChoice, right, 2, 0},
        {"rightTimeUnitChoice", f->rightTimeUnitChoice, right, 2, 1},
        {"rightTimeBaseText", f->rightTimeBaseText, right, 2, 2},
        {"rightThresholdSpin", f->rightThresholdSpin, right, 3, 0},
        {"rightThresholdUnitText", f->rightThresholdUnitText, right, 3, 1},
        {"rightThresholdText", f->rightThresholdText, right, 3, 2},
        {"rightVerticalPositionSpin", f->rightVerticalPositionSpin, right, 4, 0},
        {"rightVerticalPositionText", f->rightVerticalPositionText, right, 4, 1},
        {"rightSpectrumButton", f->rightSpectrumButton, right, 4, 2},
        {"rightOnOffButton", f->rightOnOffButton, right, 4, 3},
        {"rightHorizontalPositionSpin", f->rightHorizontalPositionSpin, right, 5, 0},
        {"rightHorizontalPositionText", f->rightHorizontalPositionText, right, 5, 1},
        {"rightSlopeChoice", f->rightSlopeChoice, right, 5, 2},
        {"rightSlopeText", f->rightSlopeText, right, 5, 3},
        {"leftTimeCaption", f->leftTimeCaption, leftReadout, 0, 0},
        {"leftTimeReadout", f->leftTimeReadout, leftReadout, 0, 3},
        {"leftVoltCaption", f->leftVoltCaption, leftReadout, 0, 4},
        {"leftVoltReadout", f->leftVoltReadout, leftReadout, 0, 8},
        {"rightTimeCaption", f->rightTimeCaption, readout, 0, 42},
        {"rightTimeReadout", f->rightTimeReadout, readout, 0, 45},
        {"rightVoltCaption", f->rightVoltCaption, readout, 0, 48},
        {"rightVoltReadout", f->rightVoltReadout, readout, 0, 53},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.name);
        EXPECT_EQ(sizerOf(cell.window), cell.sizer);
        EXPECT_EQ(cell.sizer->GetItemPosition(cell.window), wxGBPosition(cell.row, cell.col));
        EXPECT_EQ(cell.sizer->GetItemSpan(cell.window), wxGBSpan(1, 1));
        wxSizerItem* item = cell.sizer->GetItem(cell.window);
        EXPECT_EQ(item->GetFlag(), wxALL);
        EXPECT_EQ(item->GetBorder(), 5);
    }

    // The nested sizers and the three rows of the window.
    wxSizer* main = f->GetSizer();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->GetItemCount(), 3u);
    auto* controls = dynamic_cast<wxGridBagSizer*>(main->GetItem(size_t(0))->GetSizer());
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->GetItemPosition(left), wxGBPosition(0, 2));
    EXPECT_EQ(controls->GetItemPosition(right), wxGBPosition(0, 15));
    EXPECT_EQ(readout->GetItemPosition(leftReadout), wxGBPosition(0, 0));
    EXPECT_EQ(main->GetItem(size_t(2))->GetSizer(), readout);
    wxSizer* screen = main->GetItem(size_t(1))->GetSizer();
    ASSERT_NE(screen, nullptr);
    wxSizerItem* panelItem = screen->GetItem(f->screenPanel);
    ASSERT_NE(panelItem, nullptr);
    EXPECT_EQ(panelItem->GetFlag(), wxALL | wxEXPAND);
    EXPECT_EQ(panelItem->GetProportion(), 1);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(main->GetItem(i)->GetProportion(), 1) << i;
        EXPECT_EQ(main->GetItem(i)->GetFlag(), wxEXPAND) << i;
    }
}

// On screen at its start size: nothing overlaps, nothing is cut off, and
// the blocks come in order (controls, screen, readouts).
TEST(BuiltFrameLayout, ShownWindowHasNoOverlapOrClipping) {
    FrameHolder<BuiltFrame> f;
    f->Show();
    guitest::Pump(200);

    const wxSize client = f->GetClientSize();
    const wxRect screen = f->screenPanel->GetRect();
    std::vector<wxWindow*> children(f->GetChildren().begin(), f->GetChildren().end());
    for (size_t i = 0; i < children.size(); ++i) {
        const wxRect r = children[i]->GetRect();
        SCOPED_TRACE(children[i]->GetLabel().ToStdString() + " #" + std::to_string(i));
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.GetRight(), client.x - 1);
        EXPECT_LE(r.GetBottom(), client.y - 1);
        for (size_t j = i + 1; j < children.size(); ++j)
            EXPECT_FALSE(r.Intersects(children[j]->GetRect())) << "overlaps #" << j;
        // No control is smaller than its text needs at the font in force
        // (otherwise GTK hides a spin arrow or elides a choice's text).
        guitest::ExpectTextWhole(children[i]);
    }

    const wxWindow* leftBlock[] = {f->leftSlopeText, f->leftOnOffButton, f->leftVerticalSizeText};
    const wxWindow* rightBlock[] = {f->rightVerticalSizeChoice, f->rightThresholdSpin, f->rightHorizontalPositionSpin};
    for (const wxWindow* l : leftBlock)
        for (const wxWindow* r : rightBlock) EXPECT_LT(l->GetRect().GetRight(), r->GetRect().x);
    for (const wxWindow* w :
         {static_cast<wxWindow*>(f->leftHorizontalPositionSpin), static_cast<wxWindow*>(f->rightSlopeChoice)})
        EXPECT_LT(w->GetRect().GetBottom(), screen.y);
    for (const wxWindow* w : {static_cast<wxWindow*>(f->leftTimeCaption), static_cast<wxWindow*>(f->rightVoltReadout)})
        EXPECT_GT(w->GetRect().y, screen.GetBottom());
    EXPECT_LT(f->leftVoltReadout->GetRect().GetRight(), f->rightTimeCaption->GetRect().x);
    // "Off" fits the requested 45 x 23 at the usual desktop fonts (the
    // window tests also run at 11 and 12 points).
    EXPECT_EQ(f->leftOnOffButton->GetSize(), wxSize(45, 23));
}

// With less room than the full layout needs, the spacing gets denser first,
// then the screen yields down to 300 px; the rows never need more than the
// room (while the screen can yield), and with room enough the layout is the
// full one again.
TEST(BuiltFrameLayout, LayoutYieldsToTheRoomInOrder) {
    FrameHolder<BuiltFrame> f;
    f->Show();
    guitest::Pump(100);
    auto rows = [&] {
        int height = 0;
        for (wxSizerItem* item : f->GetSizer()->GetChildren()) height += item->GetMinSizeWithBorder().y;
        return height;
    };
    auto screenHeight = [&] { return f->screenPanel->GetMinSize().y; };
    const int full = rows();
    ASSERT_EQ(screenHeight(), 450);

    f->FitToRoom(full - 1);  // denser spacing is enough
    EXPECT_EQ(screenHeight(), 450);
    EXPECT_LE(rows(), full - 1);
    const int dense = rows();

    struct Case {
        int room;
        int screen;
    };
    for (const Case& c : {Case{dense - 40, 410}, Case{dense - 150, 300}, Case{dense - 400, 300}}) {
        f->FitToRoom(c.room);
        EXPECT_EQ(screenHeight(), c.screen) << c.room;
        EXPECT_EQ(f->screenPanel->GetMaxSize().y, c.screen) << c.room;
        if (c.screen > 300) {
            EXPECT_EQ(rows(), c.room);
        }
    }
    // Laid out at that height, the screen has it, and nothing overlaps.
    f->FitToRoom(dense - 40);
    f->SetClientSize(f->GetClientSize().x, dense - 40);
    guitest::Pump(100);
    EXPECT_EQ(f->screenPanel->GetSize().y, 410);
    EXPECT_GT(f->leftVoltReadout->GetRect().y, f->screenPanel->GetRect().GetBottom());
    EXPECT_LT(f->rightSlopeChoice->GetRect().GetBottom(), f->screenPanel->GetRect().y);

    EXPECT_TRUE(f->FitToRoom(full));
    EXPECT_EQ(rows(), full);
    EXPECT_EQ(screenHeight(), 450);
    EXPECT_FALSE(f->FitToRoom(full + 100));
}

// Tab goes through each block row by row, left to right, as the controls
// are seen: the left block first, then the right one, then the screen below
// them (its keyboard cursor reads the traces). The expected order comes from
// where the controls stand on the screen.
TEST(BuiltFrameLayout, TabFollowsTheRowsInBothBlocks) {
    FrameHolder<BuiltFrame> f;
    f->Show();
    guitest::Pump(100);
    std::vector<wxWindow*> tabOrder;
    for (wxWindow* child : f->GetChildren())
        if (child->CanAcceptFocusFromKeyboard()) tabOrder.push_back(child);
    ASSERT_FALSE(tabOrder.empty());
    EXPECT_EQ(tabOrder.back(), f->screenPanel);
    tabOrder.pop_back();

    // Seen order: the block (left of the screen's middle or not), then the
    // row (controls of one row share their vertical middle within a few
    // pixels), then the column.
    const int middle = f->GetClientSize().x / 2;
    auto seenBefore = [&](wxWindow* a, wxWindow* b) {
        const wxRect ra = a->GetRect(), rb = b->GetRect();
        const bool leftA = ra.GetLeft() < middle, leftB = rb.GetLeft() < middle;
        if (leftA != leftB) return leftA;
        const int rowA = ra.y + ra.height / 2, rowB = rb.y + rb.height / 2;
        if (std::abs(rowA - rowB) > 6) return rowA < rowB;
        return ra.x < rb.x;
    };
    std::vector<wxWindow*> seen = tabOrder;
    std::sort(seen.begin(), seen.end(), seenBefore);
    ASSERT_EQ(tabOrder.size(), 20u) << "ten controls a block";
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(tabOrder[i], seen[i]) << i << ": " << AccessibleName(seen[i]);
}

// A readout showing its widest value stays clear of the next caption: the
// times reach the time base (250 ms), the voltages 500 V over two thirds of a
// 300 px screen's height from a zero line moved 100 px, in millivolts.
TEST(BuiltFrameLayout, ReadoutsHoldTheirWidestValues) {
    FrameHolder<BuiltFrame> f;
    f->Show();
    guitest::Pump(100);
    for (wxStaticText* time : {f->leftTimeReadout, f->rightTimeReadout}) time->SetLabelText("-249.76");
    for (wxStaticText* volts : {f->leftVoltReadout, f->rightVoltReadout}) volts->SetLabelText("-833333.33");
    guitest::Pump(50);
    EXPECT_LT(f->leftTimeReadout->GetRect().GetRight(), f->leftVoltCaption->GetRect().x);
    EXPECT_LT(f->leftVoltReadout->GetRect().GetRight(), f->rightTimeCaption->GetRect().x);
    EXPECT_LT(f->rightTimeReadout->GetRect().GetRight(), f->rightVoltCaption->GetRect().x);
    EXPECT_LT(f->rightVoltReadout->GetRect().GetRight(), f->GetClientSize().x);
}

TEST(BuiltFrameLayout, SizeLimitsHoldWhenResized) {
    FrameHolder<BuiltFrame> f;
    f->Show();
    guitest::Pump(100);

    EXPECT_EQ(f->screenPanel->GetSize().y, 450);

    // Below the minimum the frame is clamped to a minimum that holds the
    // whole content: the panel keeps its 450 px height and the readout row
    // stays inside the window.
    f->SetSize(300, 200);
    guitest::Pump(100);
    const wxSize minimum = f->GetMinSize();
    EXPECT_GE(minimum.x, 800);
    EXPECT_GE(minimum.y, 553);
    EXPECT_EQ(f->GetSize(), minimum);
    EXPECT_GE(f->screenPanel->GetSize().x, 400);
    EXPECT_EQ(f->screenPanel->GetSize().y, 450);
    for (wxWindow* w : {static_cast<wxWindow*>(f->leftVoltReadout), static_cast<wxWindow*>(f->rightVoltReadout)}) {
        EXPECT_GT(w->GetRect().y, f->screenPanel->GetRect().GetBottom());
        EXPECT_LE(w->GetRect().GetBottom(), f->GetClientSize().y - 1);
        EXPECT_LE(w->GetRect().GetRight(), f->GetClientSize().x - 1);
    }
    EXPECT_LT(f->rightSlopeText->GetRect().GetRight(), f->GetClientSize().x);

    // The minimum is the rows' need plus everything around the client area
    // (here, without a window manager, the menu bar), as measured on the
    // shown window.
    wxSize rows(0, 0);
    for (wxSizerItem* item : f->GetSizer()->GetChildren()) {
        rows.x = std::max(rows.x, item->GetMinSizeWithBorder().x);
        rows.y += item->GetMinSizeWithBorder().y;
    }
    const wxSize around = f->GetSize() - f->GetClientSize();
    EXPECT_GT(around.y, 0) << "the menu bar";
    EXPECT_EQ(minimum, wxSize(std::max(800, rows.x + around.x), std::max(553, rows.y + around.y)));

    const wxRect area = wxDisplay(f.frame).GetClientArea();
    f->SetSize(area.width, area.height);
    guitest::Pump(100);
    EXPECT_GT(f->GetClientSize().x, 1350 + 10);  // wide enough to hit the cap
    EXPECT_EQ(f->screenPanel->GetSize().x, 1350);
    EXPECT_EQ(f->screenPanel->GetSize().y, 450);
}

// Overrides every handler and records the calls; it never passes an event on.
class RecordingFrame : public BuiltFrame {
public:
    std::map<std::string, int> calls;

#define RECORD(Handler, Event) \
    void Handler(Event&) override { ++calls[#Handler]; }
    RECORD(OnMainClose, wxCloseEvent)
    RECORD(OnLeftVerticalSizeChoice, wxCommandEvent)
    RECORD(OnLeftTimeBaseChoice, wxCommandEvent)
    RECORD(OnLeftThresholdSpin, wxSpinEvent)
    RECORD(OnLeftVoltUnitChoice, wxCommandEvent)
    RECORD(OnLeftTimeUnitChoice, wxCommandEvent)
    RECORD(OnLeftVerticalPositionSpin, wxSpinEvent)
    RECORD(OnLeftSpectrumButton, wxCommandEvent)
    RECORD(OnLeftOnOffDown, wxMouseEvent)
    RECORD(OnLeftHorizontalPositionSpin, wxSpinEvent)
    RECORD(OnLeftSlopeChoice, wxCommandEvent)
    RECORD(OnRightVerticalSizeChoice, wxCommandEvent)
    RECORD(OnRightVoltUnitChoice, wxCommandEvent)
    RECORD(OnRightTimeBaseChoice, wxCommandEvent)
    RECORD(OnRightTimeUnitChoice, wxCommandEvent)
    RECORD(OnRightThresholdSpin, wxSpinEvent)
    RECORD(OnRightVerticalPositionSpin, wxSpinEvent)
    RECORD(OnRightHorizontalPositionSpin, wxSpinEvent)
    RECORD(OnRightSlopeChoice, wxCommandEvent)
    RECORD(OnRightSpectrumButton, wxCommandEvent)
    RECORD(OnRightOnOffDown, wxMouseEvent)
    RECORD(OnScreenLeave, wxMouseEvent)
    RECORD(OnScreenMotion, wxMouseEvent)
    RECORD(OnScreenPaint, wxPaintEvent)
    RECORD(OnScreenSize, wxSizeEvent)
    RECORD(OnSignalSourceMenu, wxCommandEvent)
#undef RECORD
};

enum class Kind { Command, Spin, Mouse, Paint, Size, Close, Menu };

struct Route {
    const char* handler;  // "" when no handler may receive the event
    std::function<wxWindow*(BuiltFrame&)> source;
    wxEventType type;
    Kind kind;
};

std::unique_ptr<wxEvent> MakeEvent(const Route& route, BuiltFrame& frame) {
    wxWindow* source = route.source(frame);
    std::unique_ptr<wxEvent> event;
    switch (route.kind) {
        case Kind::Command:
            event = std::make_unique<wxCommandEvent>(route.type, source->GetId());
            break;
        case Kind::Spin:
            event = std::make_unique<wxSpinEvent>(route.type, source->GetId());
            break;
        case Kind::Mouse:
            event = std::make_unique<wxMouseEvent>(route.type);
            break;
        case Kind::Size:
            event = std::make_unique<wxSizeEvent>(wxSize(500, 450), source->GetId());
            break;
        case Kind::Close:
            event = std::make_unique<wxCloseEvent>(route.type, source->GetId());
            break;
        case Kind::Menu:
            event = std::make_unique<wxCommandEvent>(route.type, frame.signalSourceItem->GetId());
            break;
        case Kind::Paint:
            // The toolkit keeps wxPaintEvent's constructor private.
            event.reset(static_cast<wxEvent*>(CLASSINFO(wxPaintEvent)->CreateObject()));
            break;
    }
    event->SetEventObject(source);
    return event;
}

#define SOURCE(member) [](BuiltFrame& f) -> wxWindow* { return f.member; }
const std::vector<Route>& Routes() {
    static const std::vector<Route> routes = {
        {"OnMainClose", [](BuiltFrame& f) -> wxWindow* { return &f; }, wxEVT_CLOSE_WINDOW, Kind::Close},
        {"OnLeftVerticalSizeChoice", SOURCE(leftVerticalSizeChoice), wxEVT_CHOICE, Kind::Command},
        {"OnLeftTimeBaseChoice", SOURCE(leftTimeBaseChoice), wxEVT_CHOICE, Kind::Command},
        {"OnLeftThresholdSpin", SOURCE(leftThresholdSpin), wxEVT_SPINCTRL, Kind::Spin},
        {"OnLeftVoltUnitChoice", SOURCE(leftVoltUnitChoice), wxEVT_CHOICE, Kind::Command},
        {"OnLeftTimeUnitChoice", SOURCE(leftTimeUnitChoice), wxEVT_CHOICE, Kind::Command},
        {"OnLeftVerticalPositionSpin", SOURCE(leftVerticalPositionSpin), wxEVT_SPINCTRL, Kind::Spin},
        {"OnLeftSpectrumButton", SOURCE(leftSpectrumButton), wxEVT_BUTTON, Kind::Command},
        {"OnLeftOnOffDown", SOURCE(leftOnOffButton), wxEVT_LEFT_DOWN, Kind::Mouse},
        {"OnLeftHorizontalPositionSpin", SOURCE(leftHorizontalPositionSpin), wxEVT_SPINCTRL, Kind::Spin},
        {"OnLeftSlopeChoice", SOURCE(leftSlopeChoice), wxEVT_CHOICE, Kind::Command},
        {"OnRightVerticalSizeChoice", SOURCE(rightVerticalSizeChoice), wxEVT_CHOICE, Kind::Command},
        {"OnRightVoltUnitChoice", SOURCE(rightVoltUnitChoice), wxEVT_CHOICE, Kind::Command},
        {"OnRightTimeBaseChoice", SOURCE(rightTimeBaseChoice), wxEVT_CHOICE, Kind::Command},
        {"OnRightTimeUnitChoice", SOURCE(rightTimeUnitChoice), wxEVT_CHOICE, Kind::Command},
        {"OnRightThresholdSpin", SOURCE(rightThresholdSpin), wxEVT_SPINCTRL, Kind::Spin},
        {"OnRightVerticalPositionSpin", SOURCE(rightVerticalPositionSpin), wxEVT_SPINCTRL, Kind::Spin},
        {"OnRightHorizontalPositionSpin", SOURCE(rightHorizontalPositionSpin), wxEVT_SPINCTRL, Kind::Spin},
        {"OnRightSlopeChoice", SOURCE(rightSlopeChoice), wxEVT_CHOICE, Kind::Command},
        {"OnRightSpectrumButton", SOURCE(rightSpectrumButton), wxEVT_BUTTON, Kind::Command},
        {"OnRightOnOffDown", SOURCE(rightOnOffButton), wxEVT_LEFT_DOWN, Kind::Mouse},
        {"OnScreenLeave", SOURCE(screenPanel), wxEVT_LEAVE_WINDOW, Kind::Mouse},
        {"OnScreenMotion", SOURCE(screenPanel), wxEVT_MOTION, Kind::Mouse},
        {"OnScreenPaint", SOURCE(screenPanel), wxEVT_PAINT, Kind::Paint},
        {"OnScreenSize", SOURCE(screenPanel), wxEVT_SIZE, Kind::Size},
        {"OnSignalSourceMenu", [](BuiltFrame& f) -> wxWindow* { return &f; }, wxEVT_MENU, Kind::Menu},
    };
    return routes;
}

// Events that must reach no handler: the On/Off buttons react to the press
// only, the spectrum buttons to the click only, and a spin's text change is
// not a value change.
const std::vector<Route>& UnroutedEvents() {
    static const std::vector<Route> routes = {
        {"", SOURCE(leftOnOffButton), wxEVT_BUTTON, Kind::Command},
        {"", SOURCE(rightOnOffButton), wxEVT_BUTTON, Kind::Command},
        {"", SOURCE(leftOnOffButton), wxEVT_LEFT_UP, Kind::Mouse},
        {"", SOURCE(leftSpectrumButton), wxEVT_LEFT_DOWN, Kind::Mouse},
        {"", SOURCE(rightSpectrumButton), wxEVT_LEFT_DOWN, Kind::Mouse},
        {"", SOURCE(leftThresholdSpin), wxEVT_TEXT, Kind::Command},
        {"", SOURCE(screenPanel), wxEVT_LEFT_DOWN, Kind::Mouse},
    };
    return routes;
}
#undef SOURCE

TEST(BuiltFrameEvents, EachEventReachesExactlyItsHandler) {
    FrameHolder<RecordingFrame> f;
    ASSERT_EQ(Routes().size(), 26u);
    for (const Route& route : Routes()) {
        SCOPED_TRACE(route.handler);
        f->calls.clear();
        auto event = MakeEvent(route, *f);
        route.source(*f)->GetEventHandler()->ProcessEvent(*event);
        const std::map<std::string, int> expected{{route.handler, 1}};
        EXPECT_EQ(f->calls, expected);
    }
    for (const Route& route : UnroutedEvents()) {
        SCOPED_TRACE(route.source(*f)->GetLabel().ToStdString() + " " + std::to_string(route.type));
        f->calls.clear();
        auto event = MakeEvent(route, *f);
        route.source(*f)->GetEventHandler()->ProcessEvent(*event);
        EXPECT_TRUE(f->calls.empty());
    }
}

TEST(BuiltFrameEvents, DefaultHandlersPassEventsOn) {
    FrameHolder<BuiltFrame> f;
    for (const Route& route : Routes()) {
        if (route.kind == Kind::Close) continue;  // checked below
        SCOPED_TRACE(route.handler);
        auto event = MakeEvent(route, *f);
        route.source(*f)->GetEventHandler()->ProcessEvent(*event);
        EXPECT_TRUE(event->GetSkipped());
    }
    // Passing the close event on lets the toolkit close the frame as usual.
    f->Show();
    guitest::Pump(50);
    EXPECT_TRUE(f->Close());
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(f.frame));
}

}  // namespace
