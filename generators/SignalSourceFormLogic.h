// The signal source dialog: keeps the choice last confirmed with "Okay"
// (source, signal type and two list positions per type), rebuilds the
// parameter labels and lists when the type changes, and turns the confirmed
// positions into numbers. It never touches the generators: the main window
// applies the saved choice after the dialog closes (ApplySavedChoice.h).
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "generators/SignalSourceForm.h"

// The fixed value lists of one signal type.
struct ParameterPresets {
    std::vector<std::string> firstValues;   // shown in amplitudeChoice
    std::vector<std::string> secondValues;  // shown in frequencyChoice
};

class SignalSourceFormLogic : public SignalSourceForm {
public:
    static constexpr int kAudio = 0;
    static constexpr int kCustom = 1;
    static constexpr int kSinusoidal = 0;
    static constexpr int kGaussianNoise = 1;
    static constexpr int kPwm = 2;
    static constexpr int kTypeCount = 3;

    explicit SignalSourceFormLogic(wxWindow* mainWindow);

    // Confirmed sine parameters: (frequency in Hz, amplitude entry in
    // thousandths of a sample unit, not yet divided by 1000).
    std::pair<double, double> GetSinusoidalParameters() const;
    // Confirmed noise parameters: (variance, mean), as listed.
    std::pair<double, double> GetGaussianParameters() const;

    void UpdateSourceControls();
    void UpdateSignalType();
    void ShowParameterLabels(int type);
    void RestoreChoice();
    void StoreChoice();
    static void FillChoice(wxChoice* choice, const std::vector<std::string>& values);

    std::int32_t savedSource = kAudio;
    std::int32_t savedSignalType = kSinusoidal;
    // Per type: (position in amplitudeChoice, position in frequencyChoice).
    std::pair<std::int32_t, std::int32_t> savedPositions[kTypeCount] = {};
    ParameterPresets presets[kTypeCount];
    std::string firstLabels[kTypeCount];
    std::string secondLabels[kTypeCount];

protected:
    void OnDialogActivate(wxActivateEvent& event) override;
    void OnDialogClose(wxCloseEvent& event) override;
    void OnDialogInit(wxInitDialogEvent& event) override;
    void OnSignalChoice(wxCommandEvent& event) override;
    void OnOkay(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;
    void OnFrequencyChoice(wxCommandEvent& event) override;
    void OnAmplitudeChoice(wxCommandEvent& event) override;
    void OnSignalTypeChoice(wxCommandEvent& event) override;

private:
    // Ends the modal loop with return code 1 (hides the dialog).
    void Finish();
    static bool IsKnownType(int type) { return type >= 0 && type < kTypeCount; }
};
