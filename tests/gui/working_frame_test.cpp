// The oscilloscope window wired up, with no capture device (the test's ALSA
// configuration has none): start-up, screen handlers and channel settings.
#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <tuple>

#include "acquisition/AcquisitionController.h"
#include "acquisition/ChannelPlot.h"
#include "acquisition/EngineReady.h"
#include "app/WorkingFrame.h"
#include "generators/SignalSourceFormLogic.h"
#include "spectrum/SpectrumFrame.h"
#include "spectrum/SpectrumPair.h"
#include "tests/gui/GuiTestUtil.h"
#include "tests/gui/ScreenCapture.h"

namespace {

const char* const kFailureText =
    "Opening PortAudio stream did not succeed,\nreopening application after verify Recording Devices\nmay solve "
    "this problem";

// Counts message boxes, checks their texts and answers OK, so nothing blocks.
class MessageBoxWatcher : public wxModalDialogHook {
public:
    MessageBoxWatcher() { Register(); }
    ~MessageBoxWatcher() override { Unregister(); }
    int shown = 0;
    wxString caption, message;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = wxDynamicCast(dialog, wxMessageDialog)) {
            ++shown;
            caption = box->GetTitle();
            message = box->GetMessage();
            return wxID_OK;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

class WorkingFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        watcher = new MessageBoxWatcher();
        frame = new WorkingFrame();
        frame->exitProcess = [this](int status) { exitStatus = status; };
        frame->abandonProcess = [this](int status) { abandonStatus = status; };
    }
    void TearDown() override {
        frame->Destroy();  // stops and joins the workers
        guitest::Pump(20);
        delete watcher;
    }

    static void Spin(wxSpinCtrl* spin, int value) {
        spin->SetValue(value);
        wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
        event.SetEventObject(spin);
        event.SetPosition(value);
        spin->GetEventHandler()->ProcessEvent(event);
    }
    static void PressLeft(wxWindow* window) {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
    static std::vector<std::string> Entries(wxChoice* choice) {
        std::vector<std::string> items;
        for (unsigned int i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i).ToStdString());
        return items;
    }

    MessageBoxWatcher* watcher = nullptr;
    WorkingFrame* frame = nullptr;
    int exitStatus = -1;
    int abandonStatus = -1;  // set only if the stop outlasted the deadline
};

TEST_F(WorkingFrameTest, StartFailureShowsTheMessageOnceAndLeavesPlotsOff) {
    EXPECT_FALSE(engineReady.load());
    EXPECT_EQ(watcher->shown, 1);
    EXPECT_EQ(watcher->caption, "Message");
    EXPECT_EQ(watcher->message, kFailureText);
    EXPECT_FALSE(frame->leftPlot->enabled);
    EXPECT_FALSE(frame->rightPlot->enabled);
    EXPECT_EQ(frame->rightPlot->workDC, frame->leftPlot->workDC);
    EXPECT_EQ(frame->controller->currentProvider.load(), frame->controller->audioProvider.get());
    EXPECT_TRUE(frame->controller->running);
    EXPECT_EQ(frame->signalSourceDialog, nullptr);  // made when its menu item is first chosen
    EXPECT_EQ(frame->GetTitle(), "Oscilloscope");
}

TEST_F(WorkingFrameTest, ReadoutsUseTheTraceScale) {
    ChannelPlot& left = *frame->leftPlot;
    left.width = 1340;
    left.height = 450;
    left.centerY = 225;
    frame->UpdateReadouts(670, 0);
    EXPECT_EQ(frame->leftTimeReadout->GetLabel(), "0.50");
    EXPECT_EQ(frame->leftVoltReadout->GetLabel(), "50.00");  // verticalSize at half the height
    frame->UpdateReadouts(670, 300);
    EXPECT_EQ(frame->leftVoltReadout->GetLabel(), "-16.67");

    // Leaving the screen resets only the right readouts.
    frame->rightPlot->width = 1340;
    frame->UpdateReadouts(670, 300);
    EXPECT_EQ(frame->rightTimeReadout->GetLabel(), "0.50");
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    frame->screenPanel->GetEventHandler()->ProcessEvent(leave);
    EXPECT_EQ(frame->rightTimeReadout->GetLabel(), "0.00");
    EXPECT_EQ(frame->rightVoltReadout->GetLabel(), "0.00");
    EXPECT_EQ(frame->leftVoltReadout->GetLabel(), "-16.67");
}

TEST_F(WorkingFrameTest, SizeEventsKeepTheZeroLinesWhereThePositionControlsSay) {
    frame->Show();
    guitest::Pump(100);
    Spin(frame->leftVerticalPositionSpin, 30);
    Spin(frame->rightVerticalPositionSpin, -20);
    ChannelPlot& left = *frame->leftPlot;
    ChannelPlot& right = *frame->rightPlot;
    EXPECT_EQ(left.centerY, 195);
    EXPECT_EQ(right.centerY, 245);

    // A panel of another height (as GTK gave it when the frame's minimum was
    // too small for the content), then the 450 px one again.
    frame->screenPanel->SetSize(900, 278);
    ASSERT_TRUE(guitest::PumpUntil([&] { return left.height.load() == 278; }));
    EXPECT_EQ(left.width.load(), 900);
    EXPECT_EQ(right.width.load(), 900);
    EXPECT_EQ(right.height.load(), 278);
    EXPECT_EQ(left.centerY, 139 - 30);
    EXPECT_EQ(right.centerY, 139 + 20);

    frame->Layout();
    ASSERT_TRUE(guitest::PumpUntil([&] { return left.height.load() == 450; }));
    EXPECT_EQ(left.width.load(), frame->screenPanel->GetSize().GetWidth());
    EXPECT_EQ(left.centerY, 195);
    EXPECT_EQ(right.centerY, 245);
    // The zero line reads 0 and the top row the full vertical size.
    frame->UpdateReadouts(10, 195);
    EXPECT_EQ(frame->leftVoltReadout->GetLabel(), "0.00");
    Spin(frame->leftVerticalPositionSpin, 0);
    frame->UpdateReadouts(10, 0);
    EXPECT_EQ(frame->leftVoltReadout->GetLabel(), "50.00");
}

TEST_F(WorkingFrameTest, ValueChoicesConvertWithTheUnitInForce) {
    guitest::SelectChoice(frame->leftTimeBaseChoice, 2);  // "25" mSec
    EXPECT_DOUBLE_EQ(frame->leftPlot->timeBase, 0.025);
    guitest::SelectChoice(frame->leftVerticalSizeChoice, 2);  // "500" mV
    EXPECT_DOUBLE_EQ(frame->leftPlot->verticalSize, 0.5);

    guitest::SelectChoice(frame->leftTimeUnitChoice, 0);  // "Sec"
    EXPECT_EQ(Entries(frame->leftTimeBaseChoice),
              (std::vector<std::string>{"0.001", "0.005", "0.025", "0.125", "0.25"}));
    EXPECT_EQ(frame->leftTimeBaseChoice->GetSelection(), 2);
    EXPECT_DOUBLE_EQ(frame->leftPlot->timeBase, 0.025);
    EXPECT_EQ(frame->leftTimeInMs, 0);
    guitest::SelectChoice(frame->leftTimeUnitChoice, 0);  // again: nothing changes
    EXPECT_EQ(frame->leftTimeBaseChoice->GetString(0), "0.001");
    guitest::SelectChoice(frame->leftTimeBaseChoice, 3);  // "0.125" Sec
    EXPECT_DOUBLE_EQ(frame->leftPlot->timeBase, 0.125);

    // The right list keeps its own unit.
    guitest::SelectChoice(frame->rightTimeBaseChoice, 2);
    EXPECT_DOUBLE_EQ(frame->rightPlot->timeBase, 0.025);

    guitest::SelectChoice(frame->leftTimeUnitChoice, 1);  // back to "mSec"
    EXPECT_EQ(Entries(frame->leftTimeBaseChoice), (std::vector<std::string>{"1", "5", "25", "125", "250"}));
    EXPECT_EQ(frame->leftTimeInMs, 1);

    guitest::SelectChoice(frame->rightVoltUnitChoice, 0);  // "Volts"
    EXPECT_EQ(Entries(frame->rightVerticalSizeChoice), (std::vector<std::string>{"0.05", "0.1", "0.5"}));
    guitest::SelectChoice(frame->rightVerticalSizeChoice, 1);
    EXPECT_DOUBLE_EQ(frame->rightPlot->verticalSize, 0.1);
    guitest::SelectChoice(frame->rightVoltUnitChoice, 1);
    EXPECT_EQ(Entries(frame->rightVerticalSizeChoice), (std::vector<std::string>{"50", "100", "500"}));
}

// Real input through the display: a focused On/Off button toggles on space
// and on enter exactly as a press does, and a mouse click toggles once.
TEST_F(WorkingFrameTest, OnOffButtonsToggleOnceFromKeyboardAndMouse) {
    frame->Show();
    frame->Raise();
    guitest::Pump(200);
    wxUIActionSimulator sim;
    struct Channel {
        wxButton* button;
        ChannelPlot* plot;
        ChannelPlot* other;
    };
    for (const Channel& c : {Channel{frame->leftOnOffButton, frame->leftPlot.get(), frame->rightPlot.get()},
                             Channel{frame->rightOnOffButton, frame->rightPlot.get(), frame->leftPlot.get()}}) {
        SCOPED_TRACE(c.button == frame->leftOnOffButton ? "left" : "right");
        const bool otherBefore = c.other->enabled;
        c.button->SetFocus();
        ASSERT_TRUE(guitest::PumpUntil([&] { return wxWindow::FindFocus() == c.button; }, 2000));
        struct Step {
            int key;  // 0: a mouse click on the button
            bool enabled;
            const char* label;
            const char* state;  // the end of the accessible name
        };
        const std::string side = c.button == frame->leftOnOffButton ? "Left" : "Right";
        EXPECT_EQ(guitest::AccessibleName(c.button), side + " trace, off");
        // Both plots start off (no capture device): the first action enables.
        for (const Step& step : {Step{WXK_SPACE, true, "Off", "on"}, Step{WXK_RETURN, false, "On", "off"},
                                 Step{0, true, "Off", "on"}, Step{WXK_SPACE, false, "On", "off"}}) {
            if (step.key) {
                c.button->SetFocus();
                sim.Char(step.key);
            } else {
                sim.MouseMove(c.button->ClientToScreen(wxPoint(c.button->GetSize().x / 2, c.button->GetSize().y / 2)));
                guitest::Pump(50);
                sim.MouseClick();
            }
            guitest::Pump(200);
            EXPECT_EQ(c.plot->enabled, step.enabled) << step.key;
            EXPECT_EQ(c.button->GetLabel().ToStdString(), step.label) << step.key;
            EXPECT_EQ(guitest::AccessibleName(c.button), side + " trace, " + step.state) << step.key;
        }
        EXPECT_EQ(c.other->enabled, otherBefore);
    }
}

// One channel's controls and what they act on. Every handler is driven for
// each channel in turn and must change that channel and leave the other as
// it was, so a handler that reads or writes the other side fails.
struct ChannelUnderTest {
    const char* name;
    int sign;  // +1 left, -1 right: spin values differ between the channels
    wxChoice* verticalSize;
    wxChoice* voltUnit;
    wxChoice* timeBase;
    wxChoice* timeUnit;
    wxChoice* slope;
    wxSpinCtrl* threshold;
    wxSpinCtrl* verticalPosition;
    wxSpinCtrl* horizontalPosition;
    wxButton* spectrum;
    wxButton* onOff;
    ChannelPlot* plot;
    int* timeInMs;
    int* voltsInMv;
    std::atomic<bool>* slopeSetting;
    SinusoidalSignalGenerator* sine;  // the current source's: slopes reach it
    SpectrumFrame* window;
};

// What the tests read back from one channel.
struct ChannelState {
    double verticalSize, timeBase, threshold;
    int centerY, offsetX, timeInMs, voltsInMv;
    bool positiveSlope, sineSlope, enabled, windowShown;
    std::string timeEntry, voltEntry, onOffLabel;
    bool operator==(const ChannelState& o) const {
        return std::tie(verticalSize, timeBase, threshold, centerY, offsetX, timeInMs, voltsInMv, positiveSlope,
                        sineSlope, enabled, windowShown, timeEntry, voltEntry, onOffLabel) ==
               std::tie(o.verticalSize, o.timeBase, o.threshold, o.centerY, o.offsetX, o.timeInMs, o.voltsInMv,
                        o.positiveSlope, o.sineSlope, o.enabled, o.windowShown, o.timeEntry, o.voltEntry, o.onOffLabel);
    }
};

std::ostream& operator<<(std::ostream& out, const ChannelState& s) {
    return out << "verticalSize " << s.verticalSize << " timeBase " << s.timeBase << " threshold " << s.threshold
               << " centerY " << s.centerY << " offsetX " << s.offsetX << " timeInMs " << s.timeInMs << " voltsInMv "
               << s.voltsInMv << " positiveSlope " << s.positiveSlope << " sineSlope " << s.sineSlope << " enabled "
               << s.enabled << " windowShown " << s.windowShown << " entries " << s.timeEntry << "/" << s.voltEntry
               << " label " << s.onOffLabel;
}

ChannelState StateOf(const ChannelUnderTest& c) {
    return {c.plot->verticalSize.load(),
            c.plot->timeBase.load(),
            c.plot->threshold.load(),
            c.plot->centerY.load(),
            c.plot->offsetX.load(),
            *c.timeInMs,
            *c.voltsInMv,
            c.slopeSetting->load(),
            c.sine->buffer->GetSlope(),
            c.plot->enabled.load(),
            c.window->IsShown(),
            c.timeBase->GetString(4).ToStdString(),
            c.verticalSize->GetString(2).ToStdString(),
            c.onOff->GetLabel().ToStdString()};
}

TEST_F(WorkingFrameTest, EachChannelsHandlersActOnThatChannelOnly) {
    WorkingFrame& f = *frame;
    const ChannelUnderTest channels[] = {
        {"left", 1, f.leftVerticalSizeChoice, f.leftVoltUnitChoice, f.leftTimeBaseChoice, f.leftTimeUnitChoice,
         f.leftSlopeChoice, f.leftThresholdSpin, f.leftVerticalPositionSpin, f.leftHorizontalPositionSpin,
         f.leftSpectrumButton, f.leftOnOffButton, f.leftPlot.get(), &f.leftTimeInMs, &f.leftVoltsInMv,
         &f.controller->leftSlope, f.controller->leftSine.get(), f.spectrumPair->leftWindow},
        {"right", -1, f.rightVerticalSizeChoice, f.rightVoltUnitChoice, f.rightTimeBaseChoice, f.rightTimeUnitChoice,
         f.rightSlopeChoice, f.rightThresholdSpin, f.rightVerticalPositionSpin, f.rightHorizontalPositionSpin,
         f.rightSpectrumButton, f.rightOnOffButton, f.rightPlot.get(), &f.rightTimeInMs, &f.rightVoltsInMv,
         &f.controller->rightSlope, f.controller->rightSine.get(), f.spectrumPair->rightWindow},
    };
    f.leftPlot->SetSize(1000, 450);
    f.rightPlot->SetSize(1000, 450);
    f.controller->UseSineSource(0.1f, 1000.f, 0.1f, 1000.f);

    struct Action {
        const char* what;
        std::function<void(const ChannelUnderTest&)> act;
        std::function<void(const ChannelUnderTest&, ChannelState&)> expect;  // on the acting channel's state
    };
    const Action actions[] = {
        {"vertical size \"500\"", [](const ChannelUnderTest& c) { guitest::SelectChoice(c.verticalSize, 2); },
         [](const ChannelUnderTest&, ChannelState& s) { s.verticalSize = 0.5; }},
        {"time base \"125\"", [](const ChannelUnderTest& c) { guitest::SelectChoice(c.timeBase, 3); },
         [](const ChannelUnderTest&, ChannelState& s) { s.timeBase = 0.125; }},
        {"threshold ±120", [](const ChannelUnderTest& c) { Spin(c.threshold, 120 * c.sign); },
         [](const ChannelUnderTest& c, ChannelState& s) { s.threshold = 0.12 * c.sign; }},
        {"vertical position ±40", [](const ChannelUnderTest& c) { Spin(c.verticalPosition, 40 * c.sign); },
         [](const ChannelUnderTest& c, ChannelState& s) { s.centerY = 225 - 40 * c.sign; }},
        {"horizontal position ∓25", [](const ChannelUnderTest& c) { Spin(c.horizontalPosition, -25 * c.sign); },
         [](const ChannelUnderTest& c, ChannelState& s) { s.offsetX = -25 * c.sign; }},
        {"slope \"Negative\"", [](const ChannelUnderTest& c) { guitest::SelectChoice(c.slope, 1); },
         [](const ChannelUnderTest&, ChannelState& s) { s.positiveSlope = s.sineSlope = false; }},
        {"slope \"Positive\"", [](const ChannelUnderTest& c) { guitest::SelectChoice(c.slope, 0); },
         [](const ChannelUnderTest&, ChannelState& s) { s.positiveSlope = s.sineSlope = true; }},
        {"time unit \"Sec\"", [](const ChannelUnderTest& c) { guitest::SelectChoice(c.timeUnit, 0); },
         [](const ChannelUnderTest&, ChannelState& s) {
             s.timeInMs = 0;
             s.timeEntry = "0.25";
         }},
        {"volt unit \"Volts\"", [](const ChannelUnderTest& c) { guitest::SelectChoice(c.voltUnit, 0); },
         [](const ChannelUnderTest&, ChannelState& s) {
             s.voltsInMv = 0;
             s.voltEntry = "0.5";
         }},
        // Values chosen now are read in the channel's own new unit.
        {"time base \"0.005\" s", [](const ChannelUnderTest& c) { guitest::SelectChoice(c.timeBase, 1); },
         [](const ChannelUnderTest&, ChannelState& s) { s.timeBase = 0.005; }},
        {"vertical size \"0.1\" V", [](const ChannelUnderTest& c) { guitest::SelectChoice(c.verticalSize, 1); },
         [](const ChannelUnderTest&, ChannelState& s) { s.verticalSize = 0.1; }},
        {"\"Spectrum\"",
         [](const ChannelUnderTest& c) {
             wxCommandEvent click(wxEVT_BUTTON, c.spectrum->GetId());
             click.SetEventObject(c.spectrum);
             c.spectrum->GetEventHandler()->ProcessEvent(click);
         },
         [](const ChannelUnderTest&, ChannelState& s) { s.windowShown = true; }},
        {"On/Off press", [](const ChannelUnderTest& c) { PressLeft(c.onOff); },
         [](const ChannelUnderTest&, ChannelState& s) {
             s.enabled = true;  // both start off after the failed start
             s.onOffLabel = "Off";
         }},
        {"On/Off press again", [](const ChannelUnderTest& c) { PressLeft(c.onOff); },
         [](const ChannelUnderTest&, ChannelState& s) {
             s.enabled = false;
             s.onOffLabel = "On";
         }},
    };

    for (int acting = 0; acting < 2; ++acting) {
        const ChannelUnderTest& c = channels[acting];
        const ChannelUnderTest& other = channels[1 - acting];
        for (const Action& action : actions) {
            SCOPED_TRACE(std::string(c.name) + " " + action.what);
            ChannelState expected = StateOf(c);
            const ChannelState otherBefore = StateOf(other);
            action.act(c);
            action.expect(c, expected);
            EXPECT_EQ(StateOf(c), expected);
            EXPECT_EQ(StateOf(other), otherBefore);
        }
    }
    f.spectrumPair->HideWindows();
}

// The readouts come from the pointer's real position converted to the
// panel's client coordinates, not from the event's own coordinates.
TEST_F(WorkingFrameTest, MotionReadsThePointerInPanelCoordinates) {
    frame->Show();
    frame->Raise();
    guitest::Pump(200);
    ChannelPlot& left = *frame->leftPlot;
    ChannelPlot& right = *frame->rightPlot;
    left.SetSize(1000, 450);
    right.SetSize(1000, 450);
    left.timeBase = 0.002;
    right.timeBase = 0.004;
    right.verticalSize = 0.1;
    right.SetVerticalPosition(-20);

    const wxPoint inPanel(250, 90);
    wxUIActionSimulator sim;
    sim.MouseMove(frame->screenPanel->ClientToScreen(inPanel));
    ASSERT_TRUE(
        guitest::PumpUntil([&] { return frame->screenPanel->ScreenToClient(wxGetMousePosition()) == inPanel; }, 2000));
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetEventObject(frame->screenPanel);
    motion.SetPosition(wxPoint(7, 400));  // ignored
    frame->screenPanel->GetEventHandler()->ProcessEvent(motion);

    EXPECT_EQ(frame->leftTimeReadout->GetLabel(), "0.50");    // 2 ms / 1000 px * 250
    EXPECT_EQ(frame->leftVoltReadout->GetLabel(), "30.00");   // 50 mV / 225 px * (225 - 90)
    EXPECT_EQ(frame->rightTimeReadout->GetLabel(), "1.00");   // 4 ms / 1000 px * 250
    EXPECT_EQ(frame->rightVoltReadout->GetLabel(), "68.89");  // 100 mV / 225 px * (245 - 90)
}

TEST_F(WorkingFrameTest, GeneratorTracesReachTheScreen) {
    frame->leftPlot->enabled = true;
    frame->controller->UseSineSource(0.04f, 1000.f, 0.f, 0.f);
    // The worker draws within a few frames; the view then holds the sine's
    // crest 0.04 / 0.05 of the half height above the zero line.
    const int crestY = 225 - static_cast<int>(225 * 0.8f);
    auto crestDrawn = [&] {
        std::lock_guard<std::mutex> lock(frame->leftPlot->canvasLock);
        for (int x = 0; x < frame->leftPlot->width; ++x)
            for (int y = crestY - 2; y <= crestY + 2; ++y)
                if (frame->leftPlot->viewDC.At(x, y) == PixelSurface::kGreen && y % 50 != 0 && x % 5 != 0) return true;
        return false;
    };
    EXPECT_TRUE(guitest::PumpUntil(crestDrawn, 3000));
}

// A unit change rewrites its value list: a screen reader hears the new value
// from the unit choice's description (spoken when it changes on the focused
// control); the list says its unit, a position its pixels.
TEST_F(WorkingFrameTest, UnitChangesAreDescribedWithTheRewrittenValue) {
    using guitest::AccessibleDescription;
    EXPECT_EQ(AccessibleDescription(frame->leftVoltUnitChoice), "Left vertical size 50 millivolts");
    guitest::SelectChoice(frame->leftVoltUnitChoice, 0);
    EXPECT_EQ(AccessibleDescription(frame->leftVoltUnitChoice), "Left vertical size 0.05 volts");
    EXPECT_EQ(AccessibleDescription(frame->leftVerticalSizeChoice), "volts");
    guitest::SelectChoice(frame->leftVerticalSizeChoice, 2);
    EXPECT_EQ(AccessibleDescription(frame->leftVoltUnitChoice), "Left vertical size 0.5 volts");
    guitest::SelectChoice(frame->rightTimeUnitChoice, 0);
    EXPECT_EQ(AccessibleDescription(frame->rightTimeUnitChoice), "Right time base 0.001 seconds");
    EXPECT_EQ(AccessibleDescription(frame->rightTimeBaseChoice), "seconds");
    EXPECT_EQ(AccessibleDescription(frame->leftHorizontalPositionSpin), "pixels");
}

// The keyboard cursor reads a sine of 40 mV and 1000 Hz without sight: a
// column at a time (Ctrl+Right) across the screen, 1 ms wide, the left
// voltage readout goes from 40 mV at the crest to -40 mV at the trough half
// a period (half the screen) later; what is spoken says the channel and the
// units, and that the right channel, off, draws no trace.
TEST_F(WorkingFrameTest, KeyboardCursorReadsTheTraceWithChannelAndUnits) {
    frame->leftPlot->enabled = true;
    frame->controller->UseSineSource(0.04f, 1000.f, 0.f, 0.f);
    ASSERT_TRUE(guitest::PumpUntil([&] { return frame->leftPlot->TraceRowAt(1) != ChannelPlot::kNoTrace; }, 3000));
    const int width = frame->leftPlot->width;
    wxWindow* screen = frame->screenPanel;
    guitest::PressKey(screen, WXK_HOME);
    double crest = -1e9, trough = 1e9;
    int crestAt = -1, troughAt = -1;
    std::string spokenAtCrest;
    for (int x = 0; x < width; ++x) {
        EXPECT_EQ(frame->cursorColumn, x);
        double mv = 0.0;
        ASSERT_TRUE(frame->leftVoltReadout->GetLabel().ToCDouble(&mv));
        if (mv > crest) crest = mv, crestAt = x, spokenAtCrest = guitest::AccessibleDescription(screen);
        if (mv < trough) trough = mv, troughAt = x;
        guitest::PressKey(screen, WXK_RIGHT, true);
    }
    const double row = 50.0 / (frame->leftPlot->height / 2);  // mV a pixel row stands for
    EXPECT_NEAR(crest, 40.0, row);
    EXPECT_NEAR(trough, -40.0, row);
    EXPECT_NEAR(troughAt - crestAt, width / 2, width * 0.03);
    char expected[128];
    std::snprintf(expected, sizeof expected, "Left, %.2f milliseconds, %.2f millivolts. Right, %.2f milliseconds, no trace",
                  crestAt * 1.0 / width, crest, crestAt * 1.0 / width);
    EXPECT_EQ(spokenAtCrest, expected);
    // A division a step; the screen's edges hold the cursor.
    guitest::PressKey(screen, WXK_HOME);
    guitest::PressKey(screen, WXK_RIGHT);
    EXPECT_EQ(frame->cursorColumn, 50);
    guitest::PressKey(screen, WXK_LEFT);
    guitest::PressKey(screen, WXK_LEFT);
    EXPECT_EQ(frame->cursorColumn, 0);
}

// The screen is refreshed only where the picture changed, and the paint copy
// takes only those rows again: after small changes the screen must still show
// the view exactly.
TEST_F(WorkingFrameTest, ScreenShowsTheViewAfterSmallChanges) {
    frame->Show();
    ChannelPlot& left = *frame->leftPlot;
    left.enabled = true;
    frame->controller->UseSineSource(0.f, 1000.f, 0.f, 0.f);  // a flat line on the zero line
    auto screenShowsView = [&] {
        const wxImage image = guitest::ScreenPixels(frame->screenPanel->GetScreenRect());
        std::lock_guard<std::mutex> lock(left.canvasLock);
        const int w = std::min(image.GetWidth(), left.width.load());
        const int h = std::min(image.GetHeight(), left.height.load());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool green = image.GetGreen(x, y) > 128 && image.GetRed(x, y) < 128;
                if (green != (left.viewDC.At(x, y) == PixelSurface::kGreen)) return false;
            }
        return w > 0 && h > 0;
    };
    auto lineAt = [&](int y) {
        std::lock_guard<std::mutex> lock(left.canvasLock);
        return left.viewDC.At(7, y) == PixelSurface::kGreen;  // column 7 has no graticule dots
    };
    ASSERT_TRUE(guitest::PumpUntil([&] { return lineAt(225) && screenShowsView(); }, 5000));
    left.SetVerticalPosition(3);  // three rows up: a thin band changes
    ASSERT_TRUE(guitest::PumpUntil([&] { return lineAt(222) && screenShowsView(); }, 5000));
    left.SetVerticalPosition(-40);
    ASSERT_TRUE(guitest::PumpUntil([&] { return lineAt(265) && screenShowsView(); }, 5000));
    left.enabled = false;  // the graticule alone
    ASSERT_TRUE(guitest::PumpUntil([&] { return !lineAt(265) && screenShowsView(); }, 5000));
}

TEST_F(WorkingFrameTest, CloseHidesAtOnceAndExitsWithZeroFromTheEventLoop) {
    frame->Show();
    frame->spectrumPair->ShowLeftWindow();
    guitest::Pump(50);
    const auto start = std::chrono::steady_clock::now();
    frame->Close();
    // The handler returns with everything hidden and stopped drawing; the
    // exit is still to come, so the hides reach the display first.
    EXPECT_FALSE(frame->IsShown());
    EXPECT_FALSE(frame->spectrumPair->leftWindow->IsShown());
    EXPECT_FALSE(frame->spectrumPair->leftWindow->IsRunning());
    EXPECT_FALSE(frame->leftPlot->enabled);
    EXPECT_FALSE(frame->rightPlot->enabled);
    EXPECT_EQ(exitStatus, -1);

    // A second request while the exit is pending changes nothing.
    frame->Close();
    ASSERT_TRUE(guitest::PumpUntil([&] { return exitStatus != -1 || abandonStatus != -1; }, 3000));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(abandonStatus, -1) << "the stop did not end by the deadline";
    EXPECT_FALSE(frame->controller->running);
    EXPECT_GE(elapsed, std::chrono::milliseconds(WorkingFrame::kExitDelayMs));
}

}  // namespace
