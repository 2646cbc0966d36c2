#include "generators/SignalSourceForm.h"

#include <wx/gbsizer.h>

#include "window/AccessibleName.h"
#include "window/ListPopup.h"
#include "window/TextRoom.h"
#include "window/WindowGeometry.h"

#include <algorithm>

namespace {

wxGridBagSizer* MakeGridBagSizer() {
    auto* sizer = new wxGridBagSizer(0, 0);
    sizer->SetFlexibleDirection(wxBOTH);
    sizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    return sizer;
}

const wxGBSpan kOneCell(1, 1);

// The lists' width when their items need no more, in logical pixels
// (FromDIP of the dialog).
const wxSize kListSize(110, -1);

}  // namespace

SignalSourceForm::SignalSourceForm(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size, wxDEFAULT_DIALOG_STYLE), designedClient(size) {
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    wxGridBagSizer* mainSizer = MakeGridBagSizer();

    // Source: "Audio" (0) or "Custom" (1), one below the other.
    wxGridBagSizer* sourceSizer = MakeGridBagSizer();
    const wxString sourceItems[] = {wxT("Audio"), wxT("Custom")};
    signalChoiceRadioBox = new wxRadioBox(this, wxID_ANY, wxT("Signal Choice"), wxDefaultPosition, wxDefaultSize,
                                          WXSIZEOF(sourceItems), sourceItems, 1, wxRA_SPECIFY_COLS);
    signalChoiceRadioBox->SetSelection(0);
    sourceSizer->Add(signalChoiceRadioBox, wxGBPosition(2, 2), kOneCell, wxALL, 5);
    mainSizer->Add(sourceSizer, wxGBPosition(0, 0), kOneCell, wxEXPAND, 5);

    wxGridBagSizer* buttonSizer = MakeGridBagSizer();
    okayButton = new wxButton(this, wxID_ANY, wxT("Okay"));
    buttonSizer->Add(okayButton, wxGBPosition(1, 3), kOneCell, wxALL, 5);
    cancelButton = new wxButton(this, wxID_ANY, wxT("Cancel"));
    buttonSizer->Add(cancelButton, wxGBPosition(1, 4), kOneCell, wxALL, 5);
    mainSizer->Add(buttonSizer, wxGBPosition(4, 0), kOneCell, wxEXPAND, 5);

    // Parameters: type in row 0, first value list in row 1, second in row 2.
    wxGridBagSizer* parameterSizer = MakeGridBagSizer();
    frequencyLabel = accessible::NewText(this, wxT("Frequncy"));
    parameterSizer->Add(frequencyLabel, wxGBPosition(2, 1), kOneCell, wxALL, 5);

    amplitudeLabel = accessible::NewText(this, wxT("Amplitude"));
    parameterSizer->Add(amplitudeLabel, wxGBPosition(1, 1), kOneCell, wxALL, 5);

    frequencyChoice = new wxChoice(this, wxID_ANY);
    frequencyChoice->SetSelection(0);
    frequencyChoice->SetMinSize(FromDIP(kListSize));
    parameterSizer->Add(frequencyChoice, wxGBPosition(2, 2), kOneCell, wxALL, 5);

    amplitudeChoice = new wxChoice(this, wxID_ANY);
    amplitudeChoice->SetSelection(0);
    amplitudeChoice->SetMinSize(FromDIP(kListSize));
    parameterSizer->Add(amplitudeChoice, wxGBPosition(1, 2), kOneCell, wxALL, 5);

    signalTypeLabel = accessible::NewText(this, wxT("Signal Type"));
    parameterSizer->Add(signalTypeLabel, wxGBPosition(0, 1), kOneCell, wxALL, 5);

    const wxString typeItems[] = {wxT("Sinusoidal"), wxT("Gaussian Noise"), wxT("PWM")};
    signalTypeChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(typeItems), typeItems);
    signalTypeChoice->SetSelection(0);
    signalTypeChoice->SetMinSize(FromDIP(kListSize));
    parameterSizer->Add(signalTypeChoice, wxGBPosition(0, 2), kOneCell, wxALL, 5);

    mainSizer->Add(parameterSizer, wxGBPosition(2, 0), kOneCell, wxEXPAND, 5);

    SetSizer(mainSizer);
    // The dialog opens over the main window, on a laptop's short screen
    // near its bottom edge.
    for (wxChoice* list : {signalTypeChoice, amplitudeChoice, frequencyChoice}) OpenListWhole(list);
    KeepTextsWhole();
    // Tab as the dialog reads: the source, the parameters top to bottom,
    // then the buttons (they are made in another order).
    okayButton->MoveAfterInTabOrder(frequencyChoice);
    cancelButton->MoveAfterInTabOrder(okayButton);
    amplitudeChoice->MoveBeforeInTabOrder(frequencyChoice);
    signalTypeChoice->MoveBeforeInTabOrder(amplitudeChoice);
    // A dialog, spoken by its title (GTK would make it a frame).
    accessible::SetDialogRole(this);
    accessible::AnnounceWhenShown(this);
    NameLists();
    geometry::CentreOnParent(this);

    // Dynamic connections, so the derived class's overrides receive the events.
    Bind(wxEVT_ACTIVATE, &SignalSourceForm::OnDialogActivate, this);
    Bind(wxEVT_CLOSE_WINDOW, &SignalSourceForm::OnDialogClose, this);
    Bind(wxEVT_INIT_DIALOG, &SignalSourceForm::OnDialogInit, this);
    signalChoiceRadioBox->Bind(wxEVT_RADIOBOX, &SignalSourceForm::OnSignalChoice, this);
    okayButton->Bind(wxEVT_BUTTON, &SignalSourceForm::OnOkay, this);
    cancelButton->Bind(wxEVT_BUTTON, &SignalSourceForm::OnCancel, this);
    frequencyChoice->Bind(wxEVT_CHOICE, &SignalSourceForm::OnFrequencyChoice, this);
    amplitudeChoice->Bind(wxEVT_CHOICE, &SignalSourceForm::OnAmplitudeChoice, this);
    signalTypeChoice->Bind(wxEVT_CHOICE, &SignalSourceForm::OnSignalTypeChoice, this);
}

int SignalSourceForm::ShowModal() {
    geometry::CentreOnParent(this);
    return wxDialog::ShowModal();
}

void SignalSourceForm::KeepTextsWhole() {
    for (wxChoice* list : {signalTypeChoice, amplitudeChoice, frequencyChoice})
        textroom::KeepTextWhole(list, FromDIP(kListSize));
    // The dialog's size is that of its content area, whoever draws the
    // title bar over it, and larger only where the content needs more (it
    // has no resize border: the user cannot make room).
    const wxSize needed = GetSizer()->GetMinSize();
    geometry::SetClientSize(this, wxSize(std::max(needed.x, designedClient.x), std::max(needed.y, designedClient.y)));
    Layout();
}

void SignalSourceForm::NameLists() {
    accessible::SetName(signalTypeChoice, signalTypeLabel->GetLabelText());
    accessible::SetName(amplitudeChoice, amplitudeLabel->GetLabelText());
    accessible::SetName(frequencyChoice, frequencyLabel->GetLabelText());
    // Each label stands before its list, which GTK would not tie it to.
    accessible::TieLabel(signalTypeLabel, signalTypeChoice);
    accessible::TieLabel(amplitudeLabel, amplitudeChoice);
    accessible::TieLabel(frequencyLabel, frequencyChoice);
}

SignalSourceForm::~SignalSourceForm() {
    Unbind(wxEVT_ACTIVATE, &SignalSourceForm::OnDialogActivate, this);
    Unbind(wxEVT_CLOSE_WINDOW, &SignalSourceForm::OnDialogClose, this);
    Unbind(wxEVT_INIT_DIALOG, &SignalSourceForm::OnDialogInit, this);
    signalChoiceRadioBox->Unbind(wxEVT_RADIOBOX, &SignalSourceForm::OnSignalChoice, this);
    okayButton->Unbind(wxEVT_BUTTON, &SignalSourceForm::OnOkay, this);
    cancelButton->Unbind(wxEVT_BUTTON, &SignalSourceForm::OnCancel, this);
    frequencyChoice->Unbind(wxEVT_CHOICE, &SignalSourceForm::OnFrequencyChoice, this);
    amplitudeChoice->Unbind(wxEVT_CHOICE, &SignalSourceForm::OnAmplitudeChoice, this);
    signalTypeChoice->Unbind(wxEVT_CHOICE, &SignalSourceForm::OnSignalTypeChoice, this);
}
