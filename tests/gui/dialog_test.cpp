// Signal source dialog: opening state, source and type handling, storing and
// restoring the confirmed choice, the lookups, and applying the choice to the
// oscilloscope's controller and the spectrum pair (recording fakes).
#include <gtest/gtest.h>
#include <wx/modalhook.h>

#include <functional>
#include <string>
#include <vector>

#include "generators/ApplySavedChoice.h"
#include "generators/SignalSourceFormLogic.h"
#include "GuiTestUtil.h"

namespace {

// Runs `script` inside the modal loop of the next ShowModal (the dialog is
// shown and initialised by then). Whatever the script does, the dialog is
// ended afterwards (code 99) so that a failing test never blocks.
class ScriptedModalHook : public wxModalDialogHook {
public:
    explicit ScriptedModalHook(std::function<void(wxDialog*)> script) : script(std::move(script)) { Register(); }
    ~ScriptedModalHook() override { Unregister(); }

    int entered = 0;

protected:
    int Enter(wxDialog* dialog) override {
        ++entered;
        dialog->CallAfter([this, dialog] {
            script(dialog);
            if (dialog->IsModal()) dialog->EndModal(99);
        });
        return wxID_NONE;  // show it for real
    }
    void Exit(wxDialog*) override {}

private:
    std::function<void(wxDialog*)> script;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { dialog = new SignalSourceFormLogic(nullptr); }
    void TearDown() override {
        dialog->Destroy();
        guitest::Pump(10);
    }

    // What the toolkit sends at every opening.
    void Open() { dialog->InitDialog(); }

    void SelectSource(int item) {
        dialog->signalChoiceRadioBox->SetSelection(item);
        wxCommandEvent event(wxEVT_RADIOBOX, dialog->signalChoiceRadioBox->GetId());
        event.SetEventObject(dialog->signalChoiceRadioBox);
        event.SetInt(item);
        dialog->signalChoiceRadioBox->GetEventHandler()->ProcessEvent(event);
    }

    static void Click(wxButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    void CloseBox() { dialog->Close(); }

    // Confirms "Custom" with the given type and positions.
    void Confirm(int type, int first, int second) {
        Open();
        SelectSource(1);
        guitest::SelectChoice(dialog->signalTypeChoice, type);
        guitest::SelectChoice(dialog->amplitudeChoice, first);
        guitest::SelectChoice(dialog->frequencyChoice, second);
        Click(dialog->okayButton);
    }

    std::vector<std::string> Items(wxChoice* choice) const {
        std::vector<std::string> items;
        for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i).ToStdString());
        return items;
    }

    SignalSourceFormLogic* dialog = nullptr;
};

TEST_F(DialogTest, FreshDialogIsHiddenWithLayoutTexts) {
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Signal Source");
    EXPECT_EQ(dialog->signalChoiceRadioBox->GetSelection(), 0);
    EXPECT_EQ(dialog->signalChoiceRadioBox->GetString(0), "Audio");
    EXPECT_EQ(dialog->signalChoiceRadioBox->GetString(1), "Custom");
    EXPECT_EQ(dialog->signalTypeChoice->GetStringSelection(), "Sinusoidal");
    EXPECT_EQ(Items(dialog->signalTypeChoice), (std::vector<std::string>{"Sinusoidal", "Gaussian Noise", "PWM"}));
    EXPECT_EQ(dialog->amplitudeChoice->GetCount(), 0u);
    EXPECT_EQ(dialog->frequencyChoice->GetCount(), 0u);
    EXPECT_EQ(dialog->amplitudeLabel->GetLabel(), "Amplitude");
    EXPECT_EQ(dialog->frequencyLabel->GetLabel(), "Frequncy");
    EXPECT_EQ(dialog->savedSource, 0);
    EXPECT_EQ(dialog->savedSignalType, 0);
    EXPECT_FALSE(dialog->HasFlag(wxRESIZE_BORDER));

    // Source on top, parameters below it, buttons at the bottom; in the
    // parameter grid the type, then the first, then the second parameter.
    auto top = [](wxWindow* w) { return w->GetPosition().y; };
    EXPECT_LT(top(dialog->signalChoiceRadioBox), top(dialog->signalTypeChoice));
    EXPECT_LT(top(dialog->signalTypeChoice), top(dialog->amplitudeChoice));
    EXPECT_LT(top(dialog->amplitudeChoice), top(dialog->frequencyChoice));
    EXPECT_LT(top(dialog->frequencyChoice), top(dialog->okayButton));
    EXPECT_LT(top(dialog->amplitudeLabel), top(dialog->frequencyLabel));
    EXPECT_LT(dialog->okayButton->GetPosition().x, dialog->cancelButton->GetPosition().x);
    EXPECT_LT(dialog->amplitudeLabel->GetPosition().x, dialog->amplitudeChoice->GetPosition().x);
    EXPECT_GE(dialog->amplitudeChoice->GetSize().x, 110);
}

// A real modal run: the first opening's state is seen from inside the modal
// loop, then the close box ends it with code 1 and restores the choice.
TEST_F(DialogTest, FirstModalOpeningThenCloseBox) {
    bool sawDialog = false;
    ScriptedModalHook hook([&](wxDialog* shown) {
        ASSERT_EQ(shown, dialog);
        sawDialog = true;
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_EQ(dialog->signalChoiceRadioBox->GetSelection(), 0);
        EXPECT_EQ(dialog->signalTypeChoice->GetStringSelection(), "Sinusoidal");
        EXPECT_EQ(dialog->amplitudeLabel->GetLabel(), "Amplitude");
        EXPECT_EQ(dialog->frequencyLabel->GetLabel(), "Frequency");
        EXPECT_EQ(dialog->amplitudeChoice->GetStringSelection(), "500");
        EXPECT_EQ(dialog->frequencyChoice->GetStringSelection(), "20000");
        EXPECT_FALSE(dialog->signalTypeChoice->IsEnabled());
        EXPECT_FALSE(dialog->amplitudeChoice->IsEnabled());
        EXPECT_FALSE(dialog->frequencyChoice->IsEnabled());
        EXPECT_FALSE(dialog->okayButton->IsEnabled());
        EXPECT_TRUE(dialog->cancelButton->IsEnabled());
        // A change that the close box must undo.
        SelectSource(1);
        guitest::SelectChoice(dialog->signalTypeChoice, 1);
        dialog->Close();
    });
    EXPECT_EQ(dialog->ShowModal(), 1);
    EXPECT_EQ(hook.entered, 1);
    EXPECT_TRUE(sawDialog);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->savedSource, 0);
    EXPECT_EQ(dialog->savedSignalType, 0);
    EXPECT_EQ(dialog->signalChoiceRadioBox->GetSelection(), 0);
    EXPECT_EQ(dialog->signalTypeChoice->GetSelection(), 0);
}

// Okay inside a real modal loop; the next modal opening shows the choice.
TEST_F(DialogTest, ModalOkayStoresAndNextOpeningShowsIt) {
    {
        ScriptedModalHook hook([&](wxDialog*) {
            SelectSource(1);
            guitest::SelectChoice(dialog->signalTypeChoice, 1);
            guitest::SelectChoice(dialog->amplitudeChoice, 2);
            guitest::SelectChoice(dialog->frequencyChoice, 3);
            Click(dialog->okayButton);
        });
        EXPECT_EQ(dialog->ShowModal(), 1);
    }
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->savedSource, 1);
    EXPECT_EQ(dialog->savedSignalType, 1);
    EXPECT_EQ(dialog->savedPositions[1], std::make_pair(2, 3));
    EXPECT_EQ(dialog->GetGaussianParameters(), std::make_pair(0.5, 1.0));

    ScriptedModalHook hook([&](wxDialog*) {
        EXPECT_EQ(dialog->signalChoiceRadioBox->GetSelection(), 1);
        EXPECT_EQ(dialog->signalTypeChoice->GetStringSelection(), "Gaussian Noise");
        EXPECT_EQ(dialog->amplitudeLabel->GetLabel(), "Variance");
        EXPECT_EQ(dialog->frequencyLabel->GetLabel(), "Mean");
        EXPECT_EQ(dialog->amplitudeChoice->GetStringSelection(), "0.5");
        EXPECT_EQ(dialog->frequencyChoice->GetStringSelection(), "1");
        EXPECT_TRUE(dialog->signalTypeChoice->IsEnabled());
        EXPECT_TRUE(dialog->amplitudeChoice->IsEnabled());
        EXPECT_TRUE(dialog->frequencyChoice->IsEnabled());
        EXPECT_FALSE(dialog->okayButton->IsEnabled());
        Click(dialog->cancelButton);
    });
    EXPECT_EQ(dialog->ShowModal(), 1);
    EXPECT_EQ(dialog->savedSignalType, 1);
}

// Shown as for the user, with either type's lists and labels: every text is
// whole at the font in force, inside the dialog, and nothing overlaps.
TEST_F(DialogTest, EveryTextIsWholeAndInsideTheDialog) {
    Open();
    SelectSource(1);
    dialog->Show();
    for (int type : {1, 0}) {
        SCOPED_TRACE(type);
        guitest::SelectChoice(dialog->signalTypeChoice, type);
        guitest::Pump(100);
        const wxSize client = dialog->GetClientSize();
        std::vector<wxWindow*> children(dialog->GetChildren().begin(), dialog->GetChildren().end());
        for (size_t i = 0; i < children.size(); ++i) {
            guitest::ExpectTextWhole(children[i]);
            const wxRect r = children[i]->GetRect();
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.GetRight(), client.x - 1) << children[i]->GetLabel();
            EXPECT_LE(r.GetBottom(), client.y - 1) << children[i]->GetLabel();
            for (size_t j = i + 1; j < children.size(); ++j)
                EXPECT_FALSE(r.Intersects(children[j]->GetRect()))
                    << children[i]->GetLabel() << " overlaps " << children[j]->GetLabel();
        }
    }
    // The lists keep at least their requested width, and the dialog at least
    // its requested size.
    for (wxChoice* list : {dialog->signalTypeChoice, dialog->amplitudeChoice, dialog->frequencyChoice})
        EXPECT_GE(list->GetSize().x, 110);
    EXPECT_GE(dialog->GetSize().x, 334);
    EXPECT_GE(dialog->GetSize().y, 355);
    dialog->Hide();
}

TEST_F(DialogTest, SourceChoiceEnablesListsAndOkay) {
    Open();
    SelectSource(1);
    EXPECT_TRUE(dialog->signalTypeChoice->IsEnabled());
    EXPECT_TRUE(dialog->amplitudeChoice->IsEnabled());
    EXPECT_TRUE(dialog->frequencyChoice->IsEnabled());
    EXPECT_TRUE(dialog->okayButton->IsEnabled());

    SelectSource(0);
    EXPECT_FALSE(dialog->signalTypeChoice->IsEnabled());
    EXPECT_FALSE(dialog->amplitudeChoice->IsEnabled());
    EXPECT_FALSE(dialog->frequencyChoice->IsEnabled());
    EXPECT_TRUE(dialog->okayButton->IsEnabled()) << "Okay stays enabled until the next opening";

    // Any value list selection enables Okay as well.
    Open();
    EXPECT_FALSE(dialog->okayButton->IsEnabled());
    guitest::SelectChoice(dialog->amplitudeChoice, 1);
    EXPECT_TRUE(dialog->okayButton->IsEnabled());
    Open();
    guitest::SelectChoice(dialog->frequencyChoice, 1);
    EXPECT_TRUE(dialog->okayButton->IsEnabled());
}

struct TypeCase {
    int type;
    const char* firstLabel;
    const char* secondLabel;
    std::vector<std::string> firstValues;
    std::vector<std::string> secondValues;
};

TEST_F(DialogTest, TypeChangeRebuildsLabelsAndListsAndSelectsFirstEntries) {
    const TypeCase cases[] = {
        {1, "Variance", "Mean", {"5", "1", "0.5", "0.2"}, {"-2", "-1", "0", "1", "2"}},
        {2, "Amplitude", "Duty Cycle", {"250", "100", "50", "10"}, {"100", "75", "50", "25", "0"}},
        {0,
         "Amplitude",
         "Frequency",
         {"500", "250", "100", "50", "10"},
         {"20000", "10000", "5000", "1000", "500", "100", "50", "10", "1"}},
    };
    Open();
    SelectSource(1);
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        guitest::SelectChoice(dialog->amplitudeChoice, 3);
        guitest::SelectChoice(dialog->frequencyChoice, 3);
        guitest::SelectChoice(dialog->signalTypeChoice, c.type);
        EXPECT_EQ(dialog->amplitudeLabel->GetLabel(), c.firstLabel);
        EXPECT_EQ(dialog->frequencyLabel->GetLabel(), c.secondLabel);
        EXPECT_EQ(Items(dialog->amplitudeChoice), c.firstValues);
        EXPECT_EQ(Items(dialog->frequencyChoice), c.secondValues);
        EXPECT_EQ(dialog->amplitudeChoice->GetSelection(), 0);
        EXPECT_EQ(dialog->frequencyChoice->GetSelection(), 0);
        EXPECT_TRUE(dialog->okayButton->IsEnabled());
    }
}

TEST_F(DialogTest, LabelsAreShownLiterally) {
    dialog->secondLabels[0] = "Fre&quency";
    Open();
    EXPECT_EQ(dialog->frequencyLabel->GetLabelText(), "Fre&quency");
}

// Only the saved type's positions are ever restored: switching to a type
// whose positions were confirmed earlier still selects its first entries.
TEST_F(DialogTest, SwitchingTypeSelectsFirstEntriesWhateverWasConfirmed) {
    Confirm(0, 3, 3);
    Confirm(1, 2, 2);
    Open();
    guitest::SelectChoice(dialog->signalTypeChoice, 0);
    EXPECT_EQ(dialog->amplitudeChoice->GetSelection(), 0);
    EXPECT_EQ(dialog->frequencyChoice->GetSelection(), 0);
    EXPECT_EQ(dialog->savedPositions[0], std::make_pair(3, 3));
}

TEST_F(DialogTest, OkayStoresOnlyTheShownTypesPositions) {
    Confirm(0, 4, 8);
    Confirm(2, 1, 4);
    EXPECT_EQ(dialog->savedSource, 1);
    EXPECT_EQ(dialog->savedSignalType, 2);
    EXPECT_EQ(dialog->savedPositions[0], std::make_pair(4, 8));
    EXPECT_EQ(dialog->savedPositions[1], std::make_pair(0, 0));
    EXPECT_EQ(dialog->savedPositions[2], std::make_pair(1, 4));

    // "PWM" is accepted; the next opening shows it with its lists.
    Open();
    EXPECT_EQ(dialog->signalTypeChoice->GetStringSelection(), "PWM");
    EXPECT_EQ(dialog->frequencyLabel->GetLabel(), "Duty Cycle");
    EXPECT_EQ(dialog->amplitudeChoice->GetStringSelection(), "100");
    EXPECT_EQ(dialog->frequencyChoice->GetStringSelection(), "0");
}

// Cancel and the close box both restore the confirmed choice; the positions
// land in the lists still shown (those of the type being edited), a
// position past a list's end leaves it unselected, and the next opening
// rebuilds the confirmed type's lists.
TEST_F(DialogTest, CancelAndCloseBoxRestoreConfirmedChoice) {
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "Cancel" : "close box");
        Confirm(0, 4, 8);  // "10" and "1" Hz: past the end of the noise lists
        Open();
        guitest::SelectChoice(dialog->signalTypeChoice, 1);
        guitest::SelectChoice(dialog->amplitudeChoice, 1);
        SelectSource(0);
        if (way == 0) {
            Click(dialog->cancelButton);
        } else {
            CloseBox();
        }
        EXPECT_FALSE(dialog->IsShown());
        EXPECT_EQ(dialog->savedSource, 1);
        EXPECT_EQ(dialog->savedSignalType, 0);
        EXPECT_EQ(dialog->signalChoiceRadioBox->GetSelection(), 1);
        EXPECT_EQ(dialog->signalTypeChoice->GetSelection(), 0);
        EXPECT_EQ(dialog->amplitudeLabel->GetLabel(), "Variance") << "labels are not rebuilt on restore";
        EXPECT_EQ(dialog->amplitudeChoice->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(dialog->frequencyChoice->GetSelection(), wxNOT_FOUND);

        Open();
        EXPECT_EQ(dialog->amplitudeLabel->GetLabel(), "Amplitude");
        EXPECT_EQ(dialog->amplitudeChoice->GetStringSelection(), "10");
        EXPECT_EQ(dialog->frequencyChoice->GetStringSelection(), "1");
        Click(dialog->cancelButton);
    }
}

TEST_F(DialogTest, CancelWithinRangeSelectsSavedPositionsInShownLists) {
    Confirm(1, 2, 3);
    Open();
    guitest::SelectChoice(dialog->signalTypeChoice, 0);  // sine lists, positions (0, 0)
    Click(dialog->cancelButton);
    EXPECT_EQ(dialog->amplitudeChoice->GetStringSelection(), "100");   // sine entry 2
    EXPECT_EQ(dialog->frequencyChoice->GetStringSelection(), "1000");  // sine entry 3
    EXPECT_EQ(dialog->savedPositions[1], std::make_pair(2, 3));
}

TEST_F(DialogTest, LookupsReadSavedPositionsNotControls) {
    struct Case {
        int first, second;
        std::pair<double, double> sine;   // (frequency, amplitude entry)
        std::pair<double, double> noise;  // (variance, mean)
    };
    const Case cases[] = {
        {0, 0, {20000.0, 500.0}, {5.0, -2.0}},
        {3, 4, {500.0, 50.0}, {0.2, 2.0}},
        {2, 2, {5000.0, 100.0}, {0.5, 0.0}},
        {4, 8, {1.0, 10.0}, {0.0, 0.0}},  // noise not looked up here
    };
    Open();
    guitest::SelectChoice(dialog->amplitudeChoice, 1);  // controls are ignored
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "," << c.second);
        dialog->savedPositions[0] = {c.first, c.second};
        EXPECT_EQ(dialog->GetSinusoidalParameters(), c.sine);
        if (c.first < 4) {
            dialog->savedPositions[1] = {c.first, c.second};
            EXPECT_EQ(dialog->GetGaussianParameters(), c.noise);
        }
    }
}

// --- Applying the saved choice ----------------------------------------------

struct Call {
    std::string name;
    std::vector<double> values;
    bool operator==(const Call& other) const { return name == other.name && values == other.values; }
};

void PrintTo(const Call& call, std::ostream* os) {
    *os << call.name << "(";
    for (double v : call.values) *os << v << " ";
    *os << ")";
}

// Records each switch under the name of the operation the real object runs
// for it (AcquisitionController's or SpectrumPair's).
struct RecordingSwitch final : ISourceSwitch {
    RecordingSwitch(std::vector<Call>* log, std::string audio, std::string sine, std::string noise)
        : log(log), audio(std::move(audio)), sine(std::move(sine)), noise(std::move(noise)) {}
    void SwitchToAudio() override { log->push_back({audio, {}}); }
    void SwitchToSine(float la, float lf, float ra, float rf) override { log->push_back({sine, {la, lf, ra, rf}}); }
    void SwitchToNoise(double lv, double lm, double rv, double rm) override {
        log->push_back({noise, {lv, lm, rv, rm}});
    }
    std::vector<Call>* log;
    std::string audio, sine, noise;
};

class ApplyTest : public DialogTest {
protected:
    std::vector<Call> Apply() {
        std::vector<Call> log;
        RecordingSwitch controller(&log, "controller.UseAudioSource", "controller.UseSineSource",
                                   "controller.UseNoiseSource");
        RecordingSwitch pair(&log, "pair.UseAudioSources", "pair.UseSineSources", "pair.UseNoiseSources");
        ApplySavedChoice(*dialog, controller, pair);
        return log;
    }
};

TEST_F(ApplyTest, AudioSwitchesControllerThenPair) {
    std::vector<Call> expected = {{"controller.UseAudioSource", {}}, {"pair.UseAudioSources", {}}};
    EXPECT_EQ(Apply(), expected) << "fresh dialog: Audio";

    // Back to Audio after a custom source; type and positions are not read.
    Confirm(1, 3, 4);
    Open();
    SelectSource(0);
    Click(dialog->okayButton);
    EXPECT_EQ(Apply(), expected);
}

TEST_F(ApplyTest, SinusoidalSendsAmplitudeInSampleUnitsAsFloat) {
    Confirm(0, 0, 0);  // "500", "20000"
    const std::vector<double> values = {0.5f, 20000.0f, 0.5f, 20000.0f};
    EXPECT_EQ(Apply(), (std::vector<Call>{{"controller.UseSineSource", values}, {"pair.UseSineSources", values}}));

    Confirm(0, 3, 3);  // "50", "1000": 0.05 narrowed from double
    const double amplitude = static_cast<float>(50 / 1000.0);
    const std::vector<double> small = {amplitude, 1000.0f, amplitude, 1000.0f};
    EXPECT_EQ(Apply(), (std::vector<Call>{{"controller.UseSineSource", small}, {"pair.UseSineSources", small}}));
}

TEST_F(ApplyTest, GaussianSendsListedValues) {
    Confirm(1, 0, 0);  // "5", "-2"
    const std::vector<double> values = {5.0, -2.0, 5.0, -2.0};
    EXPECT_EQ(Apply(), (std::vector<Call>{{"controller.UseNoiseSource", values}, {"pair.UseNoiseSources", values}}));

    Confirm(1, 3, 2);  // "0.2", "0": not narrowed here
    const std::vector<double> other = {0.2, 0.0, 0.2, 0.0};
    EXPECT_EQ(Apply(), (std::vector<Call>{{"controller.UseNoiseSource", other}, {"pair.UseNoiseSources", other}}));
}

TEST_F(ApplyTest, PwmAndUnknownTypesChangeNothing) {
    Confirm(2, 1, 1);
    EXPECT_TRUE(Apply().empty());
    dialog->savedSignalType = 7;
    EXPECT_TRUE(Apply().empty());
}

}  // namespace
