#include <wx/app.h>

#include "app/WorkingFrame.h"

class MyApp : public wxApp {
public:
    bool OnInit() override {
        // Parses the toolkit's standard switches; false ends the program
        // before any window opens or the engine is touched.
        if (!wxApp::OnInit()) return false;
        auto* frame = new WorkingFrame();
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(MyApp);
