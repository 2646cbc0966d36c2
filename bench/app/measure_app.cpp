// Measurement harness: the real main window and spectrum windows in the
// toolkit's own event loop, set up as a user would through the "Signal
// Source" dialog and the "Spectrum" buttons, with the oscilloscope's frames
// and screen repaints counted. scripts/measure-app runs it and reads its CPU
// time and peak memory from /proc; the harness reports the frames (fps: what
// the scope drew), the paints (only frames that changed the picture are
// painted, so a steady signal needs few) and, as a cross-check, its own CPU
// time over the same window.
//
//   measure_app --scenario scope-sine|spectra-sine|scope-audio|spectra-audio
//               [--warmup S] [--seconds S] [--maximize] [--time-freq]
//
// --time-freq puts the left spectrum window in "time/Freq", as its mode
// choice would.
//
// Prints "ready" when the measured window starts, then one line of results:
//   result scenario=... seconds=... frames=... fps=... paints=... cpu_percent=... engine_ready=...
#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "acquisition/AcquisitionController.h"
#include "acquisition/ChannelPlot.h"
#include "acquisition/EngineReady.h"
#include "app/ProcessSetup.h"
#include "app/WorkingFrame.h"
#include "spectrum/SpectrumPair.h"

namespace {

// The dialog's entries "50" (thousandths of a sample unit) and "1000" Hz.
constexpr float kAmplitude = 0.05f;
constexpr float kFrequency = 1000.0f;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The main window with its screen repaints counted (GUI thread only).
class CountingFrame : public WorkingFrame {
public:
    void OnScreenPaint(wxPaintEvent& event) override {
        WorkingFrame::OnScreenPaint(event);
        ++paints;
    }
    long paints = 0;

    // Frames the acquisition worker has published to the screen so far.
    unsigned Frames() {
        std::lock_guard<std::mutex> lock(leftPlot->canvasLock);
        return leftPlot->frameNumber;
    }
};

// Answers the start-failure message box, so that a machine without a capture
// device does not block the run.
class MessageBoxAnswer : public wxModalDialogHook {
public:
    MessageBoxAnswer() { Register(); }
    ~MessageBoxAnswer() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override { return wxDynamicCast(dialog, wxMessageDialog) ? wxID_OK : wxID_NONE; }
    void Exit(wxDialog*) override {}
};

class MeasureApp : public wxApp {
public:
    MeasureApp() { PrepareProcess(); }  // as the program does

    void OnInitCmdLine(wxCmdLineParser& parser) override {
        wxApp::OnInitCmdLine(parser);
        parser.AddOption("", "scenario", "scope-sine, spectra-sine, scope-audio or spectra-audio");
        parser.AddOption("", "warmup", "seconds before the measured window (default 3)", wxCMD_LINE_VAL_DOUBLE);
        parser.AddOption("", "seconds", "length of the measured window (default 20)", wxCMD_LINE_VAL_DOUBLE);
        parser.AddSwitch("", "maximize", "maximise the main window (1350 px screen)");
        parser.AddSwitch("", "time-freq", "the left spectrum window in \"time/Freq\"");
    }

    bool OnCmdLineParsed(wxCmdLineParser& parser) override {
        if (!wxApp::OnCmdLineParsed(parser)) {
            return false;
        }
        wxString value;
        if (parser.Found("scenario", &value)) {
            scenario = value.ToStdString();
        }
        parser.Found("warmup", &warmup);
        parser.Found("seconds", &seconds);
        maximize = parser.Found("maximize");
        timeFreq = parser.Found("time-freq");
        return scenario == "scope-sine" || scenario == "spectra-sine" || scenario == "scope-audio" ||
               scenario == "spectra-audio";
    }

    bool OnInit() override {
        if (!wxApp::OnInit()) {
            return false;
        }
        answer = new MessageBoxAnswer();
        frame = new CountingFrame();
        frame->Show();
        if (maximize) {
            frame->Maximize();
        }
        if (!engineReady) {
            // As a user would after the failure message: switch both traces on.
            frame->leftPlot->enabled = true;
            frame->rightPlot->enabled = true;
        }
        const bool audio = scenario == "scope-audio" || scenario == "spectra-audio";
        if (!audio) {
            // What the dialog's "Custom", "Sinusoidal", "50", "1000", "Okay" applies.
            frame->controller->UseSineSource(kAmplitude, kFrequency, kAmplitude, kFrequency);
            frame->spectrumPair->UseSineSources(kAmplitude, kFrequency, kAmplitude, kFrequency);
        }
        if (scenario == "spectra-sine" || scenario == "spectra-audio") {
            frame->spectrumPair->ShowLeftWindow();
            frame->spectrumPair->ShowRightWindow();
            if (timeFreq) {
                // What choosing the mode list's second item sends.
                SpectrumFrame* window = frame->spectrumPair->leftWindow;
                window->modeChoice->SetSelection(1);
                wxCommandEvent choice(wxEVT_CHOICE, window->modeChoice->GetId());
                choice.SetInt(1);
                choice.SetEventObject(window->modeChoice);
                window->modeChoice->GetEventHandler()->ProcessEvent(choice);
            }
            frame->Raise();
        }
        timer.Bind(wxEVT_TIMER, &MeasureApp::OnTimer, this);
        timer.StartOnce(static_cast<int>(warmup * 1000.0));
        return true;
    }

private:
    void OnTimer(wxTimerEvent&) {
        if (!measuring) {
            measuring = true;
            startPaints = frame->paints;
            startFrames = frame->Frames();
            startCpu = ProcessCpuSeconds();
            startWall = std::chrono::steady_clock::now();
            std::printf("ready\n");
            std::fflush(stdout);
            timer.StartOnce(static_cast<int>(seconds * 1000.0));
            return;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - startWall).count();
        const double cpu = ProcessCpuSeconds() - startCpu;
        const long paints = frame->paints - startPaints;
        const unsigned frames = frame->Frames() - startFrames;
        std::printf("result scenario=%s seconds=%.2f frames=%u fps=%.2f paints=%ld cpu_percent=%.2f engine_ready=%d\n",
                    scenario.c_str(), wall, frames, static_cast<double>(frames) / wall, paints, 100.0 * cpu / wall,
                    engineReady ? 1 : 0);
        std::fflush(stdout);
        frame->Close();  // the program's own way out: stops everything, exits 0
    }

    std::string scenario = "scope-sine";
    double warmup = 3.0;
    double seconds = 20.0;
    bool maximize = false;
    bool timeFreq = false;
    CountingFrame* frame = nullptr;
    MessageBoxAnswer* answer = nullptr;
    wxTimer timer;
    bool measuring = false;
    long startPaints = 0;
    unsigned startFrames = 0;
    double startCpu = 0.0;
    std::chrono::steady_clock::time_point startWall;
};

}  // namespace

wxIMPLEMENT_APP(MeasureApp);
