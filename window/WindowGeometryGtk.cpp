// GTK 3 (see WindowGeometry.h). Reaches the GTK widgets through wx's public
// handles only.
#include "window/WindowGeometry.h"
#include "window/ResizeGtk.h"
#include "window/WorkAreaGtk.h"

#ifndef __WXGTK3__
#error "compiled for wxGTK 3 only (drawing/CMakeLists.txt)"
#endif

#include <wx/menu.h>

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace {
struct Search {
    GtkWidget* content;  // the window's regular child: the menu bar and the client area
    int titleHeight = 0;
};
}  // namespace

// Where GTK draws the title bar itself (client-side decorations: GTK_CSD=1,
// GNOME, most Wayland compositors), wx's frame size leaves it out (X11) or
// adds the shadows around it (Wayland): this measures what GTK drew. Where a
// Wayland compositor draws it (KWin), wx's size leaves it out too: the
// compositor's figures tell it. Elsewhere, and before the window is on the
// screen, wx's frame size.
wxSize geometry::VisibleSize(wxTopLevelWindow* window) {
    GtkWidget* widget = window->GetHandle();
    if (widget == nullptr || !GTK_IS_WINDOW(widget)) return window->GetSize();
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(widget))) {
        const wxSize decorations = workarea::DecorationsOnWayland(window);
        if (decorations != wxSize()) return window->GetSize() + decorations;
    }
#endif
    // GTK keeps the title bar it draws as a child of the window beside the
    // regular one, from the window's first showing on.
    Search search{gtk_bin_get_child(GTK_BIN(widget))};
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            auto* s = static_cast<Search*>(data);
            if (child == s->content || !gtk_widget_get_visible(child)) return;
            int natural = 0;
            gtk_widget_get_preferred_height(child, nullptr, &natural);
            s->titleHeight += natural;
        },
        &search);
    if (search.titleHeight == 0) return window->GetSize();
    // The client area, the menu bar over it and the title bar over both (from
    // what each asks for, not from allocations, which lag behind a resize).
    int menuHeight = 0;
    if (auto* frame = wxDynamicCast(window, wxFrame))
        if (wxMenuBar* bar = frame->GetMenuBar())
            gtk_widget_get_preferred_height(bar->GetHandle(), &menuHeight, nullptr);
    const wxSize client = window->GetClientSize();
    return wxSize(client.x, client.y + menuHeight + search.titleHeight);
}

wxRect geometry::WorkArea(wxTopLevelWindow* window) {
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) return workarea::OnWayland(window);
#endif
    return workarea::OnX11(window);
}

bool geometry::WorkAreaKnown(wxTopLevelWindow* window) {
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) return workarea::KnownOnWayland(window);
#endif
    (void)window;
    return true;
}

bool geometry::HoldClientMinimum(wxFrame* frame, const wxSize& content) {
    // GTK keeps a window at least as large as its widgets need and tells
    // the window manager or compositor that size as the window's minimum.
    // Asked of the box that holds the menu bar and the client area (the
    // window's one child; the client area itself is the toolkit's and
    // ignores such requests), it adds the title bar and the shadows it draws
    // with client-side decorations, in the units of the hint (on Wayland it
    // then leaves the shadows out of it): the decorations are measured by
    // GTK itself, whoever draws them, and the window grows to the request by
    // itself.
    GtkWidget* window = frame->GetHandle();
    GtkWidget* box = window != nullptr && GTK_IS_BIN(window) ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
    if (box == nullptr) return false;
    int menuHeight = 0;
    if (wxMenuBar* bar = frame->GetMenuBar())
        if (GtkWidget* menu = bar->GetHandle()) gtk_widget_get_preferred_height(menu, &menuHeight, nullptr);
    int requestedWidth = 0, requestedHeight = 0;
    gtk_widget_get_size_request(box, &requestedWidth, &requestedHeight);
    if (requestedWidth != content.x || requestedHeight != content.y + menuHeight)
        gtk_widget_set_size_request(box, content.x, content.y + menuHeight);
    return true;
}

void geometry::SetClientSize(wxTopLevelWindow* window, const wxSize& client) {
    GtkWidget* widget = window->GetHandle();
    GtkWidget* box = widget != nullptr && GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
    if (box == nullptr) {
        window->SetClientSize(client);
        return;
    }
    // GTK sizes a window by its content (the menu bar and the client area):
    // a title bar and shadows it draws itself come on top, as does the
    // window manager's frame.
    int menuHeight = 0;
    if (auto* frame = wxDynamicCast(window, wxFrame))
        if (wxMenuBar* bar = frame->GetMenuBar())
            gtk_widget_get_preferred_height(bar->GetHandle(), &menuHeight, nullptr);
    if (window->IsShown()) {
        gtk_window_resize(GTK_WINDOW(widget), client.x, client.y + menuHeight);
        return;
    }
    // wx applies its own idea of the size when it shows the window: made as
    // small as it gets, the window then grows to its content's request.
    gtk_widget_set_size_request(box, client.x, client.y + menuHeight);
    window->SetSize(wxSize(1, 1));
}

void geometry::SetClientHeight(wxTopLevelWindow* window, int height) {
    GtkWidget* widget = window->GetHandle();
    GdkWindow* gdkWindow = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    bool x11 = gdkWindow != nullptr && window->IsShown();
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) x11 = false;
#endif
    if (!x11) {
        SetClientSize(window, wxSize(window->GetClientSize().x, height));
        return;
    }
    // The GdkWindow holds the client area, the menu bar and what GTK draws
    // around them (its title bar and shadows): all but the client area stay.
    resize::HeightOnX11(GTK_WINDOW(widget), gdk_window_get_height(gdkWindow) + height - window->GetClientSize().y);
}

void geometry::KeepGivenWidthAfterRestore(wxTopLevelWindow* window) {
    GtkWidget* widget = window->GetHandle();
    if (widget == nullptr || !GTK_IS_WINDOW(widget)) return;
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) return;
#endif
    resize::KeepGivenWidthOnX11(GTK_WINDOW(widget));
}

bool geometry::SizeIsCurrent(wxTopLevelWindow* window) {
    GtkWidget* widget = window->GetHandle();
    GdkWindow* gdkWindow = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    if (gdkWindow == nullptr) return true;
    // GDK's own figures are those of the last configure event it handled;
    // gdk_window_get_geometry asks the X server (elsewhere it gives GDK's
    // own figures, and the answer is true).
    int x = 0, y = 0, width = 0, height = 0;
    gdk_window_get_geometry(gdkWindow, &x, &y, &width, &height);
    return width == gdk_window_get_width(gdkWindow) && height == gdk_window_get_height(gdkWindow);
}

void geometry::CentreOnParent(wxTopLevelWindow* window) {
    GtkWidget* widget = window->GetHandle();
    if (widget == nullptr || !GTK_IS_WINDOW(widget)) {
        window->CentreOnParent(wxBOTH);
        return;
    }
    // GTK places it as it maps it the first time, at its real size.
    gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_CENTER_ON_PARENT);
    // Shown before, it would come back where it was (wx moves it there as
    // it shows it again): centred here by the size it had on the screen.
    auto* parent = wxDynamicCast(window->GetParent() ? wxGetTopLevelParent(window->GetParent()) : nullptr,
                                 wxTopLevelWindow);
    if (!gtk_widget_get_realized(widget) || parent == nullptr || !parent->IsShown()) return;
    const wxRect around(parent->GetPosition(), VisibleSize(parent));
    const wxSize own = VisibleSize(window);
    const int x = around.x + (around.width - own.x) / 2, y = around.y + (around.height - own.y) / 2;
    window->Move(x, y);
    // GTK would ask for the place it computed when it first showed it; the
    // hidden X window itself is put there too, where it is mapped again.
    gtk_window_move(GTK_WINDOW(widget), x, y);
    if (GdkWindow* gdkWindow = gtk_widget_get_window(widget)) gdk_window_move(gdkWindow, x, y);
}
