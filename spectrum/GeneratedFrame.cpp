#include "spectrum/GeneratedFrame.h"

#include <wx/gbsizer.h>
#include <wx/sizer.h>

#include "window/AccessibleName.h"
#include "window/ListPopup.h"
#include "window/PicturePanel.h"
#include "window/TextRoom.h"

GeneratedFrame::GeneratedFrame(const wxString& title, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, size, wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL,
              wxASCII_STR(wxFrameNameStr)) {
    SetSizeHints(FromDIP(wxSize(600, 400)), wxDefaultSize);

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    // Takes the keyboard focus: the keyboard cursor reads the picture.
    canvasPanel = new PicturePanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    mainSizer->Add(canvasPanel, 1, wxEXPAND | wxALL, 5);

    auto* controlSizer = new wxGridBagSizer(0, 0);
    controlSizer->SetFlexibleDirection(wxBOTH);
    controlSizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    const wxGBSpan oneCell(1, 1);

    captionText = accessible::NewText(this, wxT("Frequency: "));
    controlSizer->Add(captionText, wxGBPosition(0, 0), oneCell, wxALL, 5);

    readoutText = accessible::NewText(this, wxT(" 000.0"));
    // Room for the widest readout ("%g" of a frequency: six digits, a point
    // and, below 0.0001 Hz, an exponent): the label grows with its text, its
    // cell keeps this width, so the row never moves when the window is laid
    // out again (shown again, maximised).
    readoutText->SetMinSize(wxSize(readoutText->GetTextExtent(wxT("8.88888e-05")).x, -1));
    controlSizer->Add(readoutText, wxGBPosition(0, 10), oneCell, wxALL, 5);

    const wxString modeItems[] = {wxT("FFT"), wxT("time/Freq")};
    modeChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(modeItems), modeItems, 0);
    modeChoice->SetSelection(0);
    controlSizer->Add(modeChoice, wxGBPosition(0, 20), oneCell, wxBOTTOM, 5);

    scalingText = accessible::NewText(this, wxT("Scaling factor:"));
    controlSizer->Add(scalingText, wxGBPosition(0, 23), oneCell, wxALL, 5);

    const wxString scalingItems[] = {wxT("10"), wxT("5"), wxT("1"), wxT("0.5"), wxT("0.1")};
    scalingChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(50, -1)), WXSIZEOF(scalingItems),
                                 scalingItems, 0);
    scalingChoice->SetSelection(2);
    textroom::KeepTextWhole(scalingChoice);  // 50 px unless "0.5" needs more
    controlSizer->Add(scalingChoice, wxGBPosition(0, 24), oneCell, 0, 5);

    const wxString maxFrequencyItems[] = {wxT("5000"),  wxT("10000"), wxT("15000"),
                                          wxT("20000"), wxT("30000"), wxT("40000")};
    maxFrequencyChoice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(maxFrequencyItems),
                                      maxFrequencyItems, 0);
    maxFrequencyChoice->SetSelection(0);
    controlSizer->Add(maxFrequencyChoice, wxGBPosition(0, 28), oneCell, 0, 5);

    maxFrequencyText = accessible::NewText(this, wxT("MaxFrequency:"));
    controlSizer->Add(maxFrequencyText, wxGBPosition(0, 26), oneCell, wxALL, 5);

    mainSizer->Add(controlSizer, 0, wxEXPAND, 5);
    // The row sits at the bottom of a maximised window, at the screen's edge.
    for (wxChoice* choice : {modeChoice, scalingChoice, maxFrequencyChoice}) OpenListWhole(choice);

    // The picture comes last in the Tab order, so that the window opens on
    // its first list: focused, the picture carries the keyboard cursor's
    // frame and line over the bars (Shift+Tab reaches it).
    canvasPanel->MoveAfterInTabOrder(maxFrequencyChoice);
    SetSizer(mainSizer);
    Layout();
    Centre(wxBOTH);

    // Dynamic connections, so SpectrumFrame's overrides receive the events.
    Bind(wxEVT_CLOSE_WINDOW, &GeneratedFrame::OnSpectrumClose, this);
    canvasPanel->Bind(wxEVT_LEFT_DOWN, &GeneratedFrame::OnCanvasLeftDown, this);
    canvasPanel->Bind(wxEVT_MOTION, &GeneratedFrame::OnCanvasMotion, this);
    canvasPanel->Bind(wxEVT_PAINT, &GeneratedFrame::OnCanvasPaint, this);
    canvasPanel->Bind(wxEVT_SIZE, &GeneratedFrame::OnCanvasSize, this);
    modeChoice->Bind(wxEVT_CHOICE, &GeneratedFrame::OnModeChoice, this);
    scalingChoice->Bind(wxEVT_CHOICE, &GeneratedFrame::OnScalingChoice, this);
    maxFrequencyChoice->Bind(wxEVT_CHOICE, &GeneratedFrame::OnMaxFrequencyChoice, this);
}

void GeneratedFrame::NameControls(const wxString& side) {
    this->side = side;
    accessible::SetName(canvasPanel, side + " spectrum picture");
    accessible::SetName(readoutText, side + " frequency readout, hertz");
    accessible::SetName(modeChoice, side + " spectrum mode");
    accessible::SetName(scalingChoice, side + " scaling factor");
    accessible::SetName(maxFrequencyChoice, side + " maximum frequency");
    accessible::AnnounceWhenShown(this);
    accessible::TieLabel(scalingText, scalingChoice);
    accessible::TieLabel(maxFrequencyText, maxFrequencyChoice);
}

GeneratedFrame::~GeneratedFrame() {
    Unbind(wxEVT_CLOSE_WINDOW, &GeneratedFrame::OnSpectrumClose, this);
    canvasPanel->Unbind(wxEVT_LEFT_DOWN, &GeneratedFrame::OnCanvasLeftDown, this);
    canvasPanel->Unbind(wxEVT_MOTION, &GeneratedFrame::OnCanvasMotion, this);
    canvasPanel->Unbind(wxEVT_PAINT, &GeneratedFrame::OnCanvasPaint, this);
    canvasPanel->Unbind(wxEVT_SIZE, &GeneratedFrame::OnCanvasSize, this);
    modeChoice->Unbind(wxEVT_CHOICE, &GeneratedFrame::OnModeChoice, this);
    scalingChoice->Unbind(wxEVT_CHOICE, &GeneratedFrame::OnScalingChoice, this);
    maxFrequencyChoice->Unbind(wxEVT_CHOICE, &GeneratedFrame::OnMaxFrequencyChoice, this);
}
