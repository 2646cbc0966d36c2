// Layout of the signal source dialog: builds the controls and routes their
// events to virtual handlers. The defaults only pass the event on; the
// behaviour lives in SignalSourceFormLogic. GUI thread only.
#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>

class SignalSourceForm : public wxDialog {
public:
    SignalSourceForm(wxWindow* parent, const wxString& title, const wxSize& size);
    ~SignalSourceForm() override;

    // Opens centred on the main window, wherever that is now (the dialog is
    // made once and shown again and again).
    int ShowModal() override;

    // Owned by the dialog's window tree.
    wxRadioBox* signalChoiceRadioBox;
    wxButton* okayButton;
    wxButton* cancelButton;
    wxStaticText* frequencyLabel;  // second parameter's label
    wxStaticText* amplitudeLabel;  // first parameter's label
    wxChoice* frequencyChoice;     // second parameter's values
    wxChoice* amplitudeChoice;     // first parameter's values
    wxStaticText* signalTypeLabel;
    wxChoice* signalTypeChoice;

    // Widens the three lists (110 px at least) where their items' text needs
    // more, and the dialog where its content then needs more. For after the
    // items or labels change.
    void KeepTextsWhole();
    // Names the three lists after their labels as they read now and ties
    // each label to its list. For after the labels change.
    void NameLists();

protected:
    virtual void OnDialogActivate(wxActivateEvent& event) { event.Skip(); }
    virtual void OnDialogClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnDialogInit(wxInitDialogEvent& event) { event.Skip(); }
    virtual void OnSignalChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOkay(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFrequencyChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAmplitudeChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSignalTypeChoice(wxCommandEvent& event) { event.Skip(); }

private:
    // The content area the dialog is laid out for (logical pixels).
    wxSize designedClient;
};
