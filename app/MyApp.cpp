#include <wx/app.h>

#include "app/ProcessSetup.h"
#include "app/WorkingFrame.h"

class MyApp : public wxApp {
public:
    MyApp() { PrepareProcess(); }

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
