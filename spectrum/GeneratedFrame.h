// Layout of a spectrum window: a drawing panel above one row of captions and
// choices. Routes the panel's and the choices' events to virtual handlers
// whose defaults only pass the event on; SpectrumFrame overrides them.
// GUI thread only.
#pragma once

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>

class GeneratedFrame : public wxFrame {
public:
    GeneratedFrame(const wxString& title, const wxSize& size);
    ~GeneratedFrame() override;

    // Gives every control its accessible name, starting with `side` ("Left"
    // or "Right": the two windows look alike).
    void NameControls(const wxString& side);
    wxString side;  // as NameControls was given it

    // Owned by the frame's window tree; all but the panel are the frame's
    // children, not the panel's.
    wxPanel* canvasPanel;
    wxStaticText* captionText;
    wxStaticText* readoutText;
    wxChoice* modeChoice;  // "FFT", "time/Freq"
    wxStaticText* scalingText;
    wxChoice* scalingChoice;       // bar height factor
    wxChoice* maxFrequencyChoice;  // Hz
    wxStaticText* maxFrequencyText;

protected:
    virtual void OnSpectrumClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnCanvasLeftDown(wxMouseEvent& event) { event.Skip(); }
    virtual void OnCanvasMotion(wxMouseEvent& event) { event.Skip(); }
    virtual void OnCanvasPaint(wxPaintEvent& event) { event.Skip(); }
    virtual void OnCanvasSize(wxSizeEvent& event) { event.Skip(); }
    virtual void OnModeChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnScalingChoice(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMaxFrequencyChoice(wxCommandEvent& event) { event.Skip(); }
};
