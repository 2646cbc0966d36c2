// What a screen reader takes from the windows: which visible text labels
// which control, the dialog's role and name, and the order Tab goes in.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/BuiltFrame.h"
#include "generators/SignalSourceFormLogic.h"
#include "spectrum/GeneratedFrame.h"
#include "tests/gui/GuiTestUtil.h"

namespace {

using guitest::AccessibleLabels;
using Labels = std::vector<std::string>;

// Every control but the static texts themselves, and the window: labelled
// by exactly the texts `expected` gives it, none where it gives nothing.
void ExpectLabels(wxWindow* top, const std::map<wxWindow*, Labels>& expected) {
    std::vector<wxWindow*> windows{top};
    for (wxWindow* child : top->GetChildren())
        if (!wxDynamicCast(child, wxStaticText)) windows.push_back(child);
    for (wxWindow* window : windows) {
        const auto found = expected.find(window);
        const Labels want = found == expected.end() ? Labels{} : found->second;
        EXPECT_EQ(AccessibleLabels(window), want) << guitest::AccessibleName(window);
    }
}

// GTK ties a text to whatever control was made after it; a screen reader
// then speaks that text before, or instead of, the control's own name
// ("Slope" for the right vertical size). Only the texts that belong to a
// control label it: a threshold's unit, the spectrum's scaling factor and
// maximum frequency, the dialog's parameter names.
TEST(ScreenReaderLabels, EachControlIsLabelledOnlyByTheTextBesideIt) {
    auto* frame = new BuiltFrame();
    auto* dialog = new SignalSourceFormLogic(frame);  // made after the frame's last text
    dialog->InitDialog();
    auto* spectrum = new GeneratedFrame("Frequnecy Display", wxSize(713, 406));
    spectrum->NameControls("Left");
    // The toolkit ties texts to controls when it orders them for Tab, once
    // shown, at idle time.
    for (wxWindow* window : {static_cast<wxWindow*>(frame), static_cast<wxWindow*>(dialog), static_cast<wxWindow*>(spectrum)})
        window->Show();
    guitest::Pump(200);

    ExpectLabels(frame, {{frame->leftThresholdSpin, {"mVolts"}}, {frame->rightThresholdSpin, {"mVolts"}}});
    ExpectLabels(dialog, {{dialog->signalTypeChoice, {"Signal Type"}},
                          {dialog->amplitudeChoice, {"Amplitude"}},
                          {dialog->frequencyChoice, {"Frequency"}}});
    ExpectLabels(spectrum, {{spectrum->scalingChoice, {"Scaling factor:"}},
                            {spectrum->maxFrequencyChoice, {"MaxFrequency:"}}});

    // A label that changes with the signal type keeps labelling its list.
    guitest::SelectChoice(dialog->signalTypeChoice, 1);
    EXPECT_EQ(AccessibleLabels(dialog->amplitudeChoice), Labels{"Variance"});
    EXPECT_EQ(AccessibleLabels(dialog->frequencyChoice), Labels{"Mean"});

    spectrum->Destroy();
    dialog->Destroy();
    frame->Destroy();
    guitest::Pump(10);
}

// Announced as a dialog, by its title; Tab reads it as it is seen: the
// source, the type, the two values, then the buttons.
TEST(ScreenReaderLabels, SignalSourceIsADialogTabbedTopToBottom) {
    auto* frame = new BuiltFrame();
    auto* dialog = new SignalSourceFormLogic(frame);
    dialog->InitDialog();
    EXPECT_EQ(guitest::AccessibleRole(dialog), "dialog");
    EXPECT_EQ(guitest::AccessibleName(dialog), "Signal Source");

    std::vector<wxWindow*> tabOrder;
    for (wxWindow* child : dialog->GetChildren())
        if (!wxDynamicCast(child, wxStaticText)) tabOrder.push_back(child);
    const std::vector<wxWindow*> seen{dialog->signalChoiceRadioBox, dialog->signalTypeChoice, dialog->amplitudeChoice,
                                      dialog->frequencyChoice,      dialog->okayButton,       dialog->cancelButton};
    EXPECT_EQ(tabOrder, seen);

    dialog->Destroy();
    frame->Destroy();
    guitest::Pump(10);
}

}  // namespace
