#include "generators/SignalSourceFormLogic.h"

namespace {
// Every way of leaving the dialog ends the modal loop with this code; the
// main window ignores it and applies the saved choice regardless.
constexpr int kClosedCode = 1;
}  // namespace

SignalSourceFormLogic::SignalSourceFormLogic(wxWindow* mainWindow)
    : SignalSourceForm(mainWindow, wxT("Signal Source"), wxWindow::FromDIP(wxSize(334, 355), mainWindow)) {
    // Sine amplitudes in thousandths of a sample unit, frequencies in Hz.
    presets[kSinusoidal].firstValues = {"500", "250", "100", "50", "10"};
    presets[kSinusoidal].secondValues = {"20000", "10000", "5000", "1000", "500", "100", "50", "10", "1"};
    presets[kGaussianNoise].firstValues = {"5", "1", "0.5", "0.2"};
    presets[kGaussianNoise].secondValues = {"-2", "-1", "0", "1", "2"};
    // Offered, but no generator uses these.
    presets[kPwm].firstValues = {"250", "100", "50", "10"};
    presets[kPwm].secondValues = {"100", "75", "50", "25", "0"};

    firstLabels[kSinusoidal] = "Amplitude";
    firstLabels[kGaussianNoise] = "Variance";
    firstLabels[kPwm] = "Amplitude";
    secondLabels[kSinusoidal] = "Frequency";
    secondLabels[kGaussianNoise] = "Mean";
    secondLabels[kPwm] = "Duty Cycle";
}

std::pair<double, double> SignalSourceFormLogic::GetSinusoidalParameters() const {
    const auto& positions = savedPositions[kSinusoidal];
    const ParameterPresets& values = presets[kSinusoidal];
    return {std::stod(values.secondValues.at(positions.second)), std::stod(values.firstValues.at(positions.first))};
}

std::pair<double, double> SignalSourceFormLogic::GetGaussianParameters() const {
    const auto& positions = savedPositions[kGaussianNoise];
    const ParameterPresets& values = presets[kGaussianNoise];
    return {std::stod(values.firstValues.at(positions.first)), std::stod(values.secondValues.at(positions.second))};
}

void SignalSourceFormLogic::UpdateSourceControls() {
    const bool custom = signalChoiceRadioBox->GetSelection() != kAudio;
    signalTypeChoice->Enable(custom);
    amplitudeChoice->Enable(custom);
    frequencyChoice->Enable(custom);
}

void SignalSourceFormLogic::UpdateSignalType() {
    const int type = signalTypeChoice->GetSelection();
    ShowParameterLabels(type);
    if (IsKnownType(type)) {
        FillChoice(amplitudeChoice, presets[type].firstValues);
        FillChoice(frequencyChoice, presets[type].secondValues);
    }
    amplitudeChoice->SetSelection(0);
    frequencyChoice->SetSelection(0);
    KeepTextsWhole();  // new items and labels: lay the dialog out again
}

void SignalSourceFormLogic::ShowParameterLabels(int type) {
    if (!IsKnownType(type)) return;  // no type selected: keep the labels
    // Literal texts: an ampersand is shown, not taken as a mnemonic.
    amplitudeLabel->SetLabelText(wxString::FromUTF8(firstLabels[type].c_str()));
    frequencyLabel->SetLabelText(wxString::FromUTF8(secondLabels[type].c_str()));
    NameLists();
}

void SignalSourceFormLogic::FillChoice(wxChoice* choice, const std::vector<std::string>& values) {
    choice->Clear();
    for (const std::string& value : values) choice->Append(wxString::FromUTF8(value.c_str()));
}

void SignalSourceFormLogic::RestoreChoice() {
    signalChoiceRadioBox->SetSelection(savedSource);
    signalTypeChoice->SetSelection(savedSignalType);
    if (IsKnownType(savedSignalType)) {
        // The lists may belong to another type (changed, then cancelled); a
        // position beyond a list's end leaves it without a selection.
        const auto& positions = savedPositions[savedSignalType];
        amplitudeChoice->SetSelection(positions.first < static_cast<int>(amplitudeChoice->GetCount()) ? positions.first
                                                                                                      : wxNOT_FOUND);
        frequencyChoice->SetSelection(
            positions.second < static_cast<int>(frequencyChoice->GetCount()) ? positions.second : wxNOT_FOUND);
    }
    amplitudeChoice->Refresh(true);
    frequencyChoice->Refresh(true);
}

void SignalSourceFormLogic::StoreChoice() {
    savedSource = signalChoiceRadioBox->GetSelection();
    savedSignalType = signalTypeChoice->GetSelection();
    if (IsKnownType(savedSignalType)) {
        savedPositions[savedSignalType] = {amplitudeChoice->GetSelection(), frequencyChoice->GetSelection()};
    }
}

void SignalSourceFormLogic::Finish() {
    // The dialog is only ever shown modally; should it be shown otherwise,
    // hide it instead of asserting in EndModal.
    if (IsModal()) {
        EndModal(kClosedCode);
    } else {
        SetReturnCode(kClosedCode);
        Hide();
    }
}

void SignalSourceFormLogic::OnDialogActivate(wxActivateEvent&) {}

void SignalSourceFormLogic::OnDialogClose(wxCloseEvent&) {
    RestoreChoice();
    Finish();
}

// Sent at every opening, before the dialog becomes visible.
void SignalSourceFormLogic::OnDialogInit(wxInitDialogEvent&) {
    UpdateSignalType();
    RestoreChoice();
    UpdateSourceControls();
    okayButton->Disable();
}

void SignalSourceFormLogic::OnSignalChoice(wxCommandEvent&) {
    UpdateSourceControls();
    okayButton->Enable();
}

void SignalSourceFormLogic::OnOkay(wxCommandEvent&) {
    StoreChoice();
    Finish();
}

void SignalSourceFormLogic::OnCancel(wxCommandEvent&) {
    RestoreChoice();
    Finish();
}

void SignalSourceFormLogic::OnFrequencyChoice(wxCommandEvent&) { okayButton->Enable(); }

void SignalSourceFormLogic::OnAmplitudeChoice(wxCommandEvent&) { okayButton->Enable(); }

void SignalSourceFormLogic::OnSignalTypeChoice(wxCommandEvent&) {
    UpdateSignalType();
    okayButton->Enable();
}
