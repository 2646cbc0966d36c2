// The work area on Wayland (see WorkAreaGtk.h).
//
// No Wayland client is told where the desktop's bars and docks are, and GDK
// reports each output whole. What the compositor does tell: the bounds it
// would give a new window (xdg-shell's configure_bounds: the size of the work
// area, GNOME and KDE send it), and the size it grants a maximised window,
// which is the work area of that output. So the area of an output is the
// latest grant on it, else the bounds, else the output less room for a top
// bar; always in the units windows are sized in and never more than the
// output. Positions stay the output's: no client learns where its windows
// are.
//
// A compositor that draws the windows' title bars itself (KDE's KWin: GTK
// asks it to where it prefers to) leaves them out of the size it configures
// and grants: neither the window nor GTK sees them. No protocol tells their
// size, but the compositor's figures do: it bounds a window it decorates
// (xdg-decoration, server side) by the work area less its decorations, and a
// bare one by the work area itself. The difference between the two is the
// decorations, which count in a window's size as the user sees it and in the
// work area learnt from a grant. Asked of two probes rather than taken from
// a grant and the bounds: both come before any window is shown, so the main
// window, which is seldom maximised, fits from its first showing; and a
// compositor that will not decorate the probe (xdg-decoration's answer is
// client side) gets none counted.
#include "window/WorkAreaGtk.h"

#include "window/WindowGeometry.h"

#include <wx/toplevel.h>

#include <gdk/gdkwayland.h>
#include <gtk/gtk.h>
#include <wayland-client.h>

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// What a wl_output of our own says about an output: its position in the
// compositor's layout, its current mode (device pixels, as the output is
// mounted) and its scale.
struct OutputFacts {
    wl_output* output = nullptr;
    int x = 0, y = 0;
    int width = 0, height = 0;
    int scale = 1;
    bool sideways = false;
};

void OnGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*,
                int32_t transform) {
    auto* facts = static_cast<OutputFacts*>(data);
    facts->x = x;
    facts->y = y;
    facts->sideways = (transform & 1) != 0;  // 90 and 270 degrees, flipped or not
}
void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto* facts = static_cast<OutputFacts*>(data);
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    facts->width = width;
    facts->height = height;
}
void OnDone(void*, wl_output*) {}
void OnScale(void* data, wl_output*, int32_t factor) { static_cast<OutputFacts*>(data)->scale = factor; }
// Bound at version 2: no name or description events.
const wl_output_listener kOutputListener = {OnGeometry, OnMode, OnDone, OnScale, nullptr, nullptr};

// What the compositor says of one window it would place (a toplevel that
// is never shown): the bounds it would give it (xdg-shell's configure_bounds,
// version 4: the size of the work area where it would place the window, empty
// where it sends none), and whether it decorates it.
struct ProbeFacts {
    wxSize bounds;
    bool serverSide = false;
};

// What the compositor says, asked on our own: every output, and what it
// says of a bare window (`bounds`) and, where it decorates windows on
// request (xdg-decoration), of a window it decorates (`decorated`).
struct CompositorFacts {
    std::vector<std::unique_ptr<OutputFacts>> outputs;
    wl_compositor* compositor = nullptr;
    xdg_wm_base* shell = nullptr;
    zxdg_decoration_manager_v1* decorations = nullptr;
    ProbeFacts bare;
    ProbeFacts decorated;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* facts = static_cast<CompositorFacts*>(data);
    const std::string_view which(interface);
    if (which == wl_output_interface.name) {
        facts->outputs.push_back(std::make_unique<OutputFacts>());
        OutputFacts* output = facts->outputs.back().get();
        output->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
        wl_output_add_listener(output->output, &kOutputListener, output);
    } else if (which == wl_compositor_interface.name) {
        facts->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    } else if (which == xdg_wm_base_interface.name && version >= 4) {
        facts->shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 4));
    } else if (which == zxdg_decoration_manager_v1_interface.name) {
        facts->decorations = static_cast<zxdg_decoration_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
    }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnPing(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShellListener = {OnPing};
void OnSurfaceConfigure(void*, xdg_surface*, uint32_t) {}
const xdg_surface_listener kSurfaceListener = {OnSurfaceConfigure};
void OnConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void OnClose(void*, xdg_toplevel*) {}
void OnBounds(void* data, xdg_toplevel*, int32_t width, int32_t height) {
    if (width > 0 && height > 0) static_cast<ProbeFacts*>(data)->bounds = wxSize(width, height);
}
// Bound at version 4: no wm_capabilities event.
const xdg_toplevel_listener kToplevelListener = {OnConfigure, OnClose, OnBounds, nullptr};
void OnDecorationMode(void* data, zxdg_toplevel_decoration_v1*, uint32_t mode) {
    static_cast<ProbeFacts*>(data)->serverSide = mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
}
const zxdg_toplevel_decoration_v1_listener kDecorationListener = {OnDecorationMode};

// A toplevel that is never given a buffer, so never shown: the compositor
// answers its first commit with a configure, the bounds among it.
struct Probe {
    wl_surface* surface = nullptr;
    xdg_surface* shellSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;

    // Decorated by the compositor where `decorations` is given.
    Probe(const CompositorFacts& facts, ProbeFacts* out, zxdg_decoration_manager_v1* decorations) {
        surface = wl_compositor_create_surface(facts.compositor);
        shellSurface = xdg_wm_base_get_xdg_surface(facts.shell, surface);
        xdg_surface_add_listener(shellSurface, &kSurfaceListener, nullptr);
        toplevel = xdg_surface_get_toplevel(shellSurface);
        xdg_toplevel_add_listener(toplevel, &kToplevelListener, out);
        if (decorations != nullptr) {
            decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations, toplevel);
            zxdg_toplevel_decoration_v1_add_listener(decoration, &kDecorationListener, out);
            zxdg_toplevel_decoration_v1_set_mode(decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        }
        wl_surface_commit(surface);
    }
    ~Probe() {
        if (decoration != nullptr) zxdg_toplevel_decoration_v1_destroy(decoration);
        xdg_toplevel_destroy(toplevel);
        xdg_surface_destroy(shellSurface);
        wl_surface_destroy(surface);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
};

// Asks on a queue of our own, so that GDK's events stay GDK's. Round trips:
// the globals, then what each says and the probes' configures. Runs between
// GDK's reads (from the main loop's dispatch), as GDK's own round trips do.
CompositorFacts AskCompositor(wl_display* display) {
    CompositorFacts facts;
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry, &kRegistryListener, &facts);
    wl_display_roundtrip_queue(display, queue);
    if (facts.compositor != nullptr && facts.shell != nullptr) {
        xdg_wm_base_add_listener(facts.shell, &kShellListener, nullptr);
        const Probe bare(facts, &facts.bare, nullptr);
        std::unique_ptr<Probe> decorated;
        if (facts.decorations != nullptr)
            decorated = std::make_unique<Probe>(facts, &facts.decorated, facts.decorations);
        wl_display_roundtrip_queue(display, queue);
    }
    if (facts.decorations != nullptr) zxdg_decoration_manager_v1_destroy(facts.decorations);
    if (facts.shell != nullptr) xdg_wm_base_destroy(facts.shell);
    if (facts.compositor != nullptr) wl_compositor_destroy(facts.compositor);
    for (auto& output : facts.outputs) wl_output_destroy(output->output);
    wl_registry_destroy(registry);
    wl_display_flush(display);
    wl_event_queue_destroy(queue);
    return facts;
}

// The output as GDK reports it (its geometry and scale) in the units windows
// are sized in. GDK gives the compositor's layout figures, which are those
// units except in a layout that counts device pixels (GNOME's default,
// "physical" mode): there an output's layout size equals its mode's, and a
// window of scale S covers it with 1/S as many units.
wxRect InWindowUnits(const CompositorFacts& facts, const GdkRectangle& geometry, int scale) {
    const wxRect reported(geometry.x, geometry.y, geometry.width, geometry.height);
    if (scale <= 1) return reported;
    for (const auto& output : facts.outputs) {
        const int width = output->sideways ? output->height : output->width;
        const int height = output->sideways ? output->width : output->height;
        if (output->x != geometry.x || output->y != geometry.y) continue;
        if (width == geometry.width && height == geometry.height && output->scale == scale)
            return wxRect(geometry.x / scale, geometry.y / scale, geometry.width / scale, geometry.height / scale);
    }
    return reported;
}

// What is known of one output, kept on GDK's monitor object (it dies with
// the output).
struct Known {
    GdkRectangle geometry{};
    int scale = 0;
    wxRect output;  // the output in window units
    wxSize bounds;      // the compositor's bounds for a new window; empty where it sends none
    wxSize decorations; // what the compositor's own decorations add to a window it decorates
    wxSize granted;     // the latest maximised window's size as the user sees it; empty until one
};

Known* KnownOf(GdkMonitor* monitor) {
    static const char* const kKey = "oscilloscope-work-area";
    auto* known = static_cast<Known*>(g_object_get_data(G_OBJECT(monitor), kKey));
    if (known == nullptr) {
        known = new Known;
        g_object_set_data_full(G_OBJECT(monitor), kKey, known, [](gpointer p) { delete static_cast<Known*>(p); });
    }
    return known;
}

GdkMonitor* MonitorOf(wxTopLevelWindow* window) {
    GdkDisplay* display = gdk_display_get_default();
    GtkWidget* widget = window->GetHandle();
    GdkWindow* gdkWindow = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    GdkMonitor* monitor = gdkWindow != nullptr ? gdk_display_get_monitor_at_window(display, gdkWindow) : nullptr;
    if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    return monitor;
}

// Whether the compositor draws the window's decorations: GTK asks it to
// where the compositor prefers to, unless told to draw its own (GTK_CSD=1),
// which it then marks with the "csd" style class from the window's
// realisation on.
bool DecoratedByCompositor(wxTopLevelWindow* window) {
    GtkWidget* widget = window->GetHandle();
    if (widget == nullptr || !GTK_IS_WINDOW(widget) || !gtk_window_get_decorated(GTK_WINDOW(widget))) return false;
    if (!gdk_wayland_display_prefers_ssd(gtk_widget_get_display(widget))) return false;
    return !gtk_style_context_has_class(gtk_widget_get_style_context(widget), "csd");
}

// Whether the window got a configure event (GDK's, for the compositor's
// configure or the toolkit's own resize) since it was last mapped; kept on
// the window.
const char* const kConfiguredKey = "oscilloscope-configured";

void FollowConfigures(GtkWidget* widget) {
    if (g_object_get_data(G_OBJECT(widget), kConfiguredKey) != nullptr) return;
    g_object_set_data_full(G_OBJECT(widget), kConfiguredKey, new bool(false),
                           [](gpointer p) { delete static_cast<bool*>(p); });
    g_signal_connect(widget, "configure-event", G_CALLBACK(+[](GtkWidget* w, GdkEventConfigure*, gpointer) {
                         *static_cast<bool*>(g_object_get_data(G_OBJECT(w), kConfiguredKey)) = true;
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(widget, "unmap", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                         *static_cast<bool*>(g_object_get_data(G_OBJECT(w), kConfiguredKey)) = false;
                     }),
                     nullptr);
}

// Brings the output's figures in `known` up to date when GDK's report of
// `monitor` changed (asking the compositor again).
void UpdateOutput(Known& known, GdkMonitor* monitor) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    if (scale == known.scale && gdk_rectangle_equal(&geometry, &known.geometry)) return;
    known.geometry = geometry;
    known.scale = scale;
    const CompositorFacts facts = AskCompositor(gdk_wayland_display_get_wl_display(gdk_monitor_get_display(monitor)));
    known.output = InWindowUnits(facts, geometry, scale);
    // The bounds come in the layout's units too.
    const int divisor = std::max(1, known.output.width > 0 ? geometry.width / known.output.width : 1);
    known.bounds = wxSize(facts.bare.bounds.x / divisor, facts.bare.bounds.y / divisor);
    known.decorations = wxSize();
    const wxSize decorated = facts.decorated.bounds;
    if (facts.decorated.serverSide && decorated.x > 0 && decorated.y > 0 && known.bounds.x > 0)
        known.decorations = wxSize(std::max(0, known.bounds.x - decorated.x / divisor),
                                   std::max(0, known.bounds.y - decorated.y / divisor));
    known.granted = wxSize();
}

// Brings `known` up to date for `window` on `monitor`: the output's figures,
// and the size granted to the window when it is maximised and laid out at
// what the compositor configured. GDK marks a window shown maximised so
// before the compositor has answered (at the window's own size, until its
// first configure), and lays a window that becomes maximised out once at the
// new size with the shadows it had unmaximised: the grant is a layout after
// a configure, at the surface's size, with nothing around the window as the
// user sees it but the compositor's decorations.
void Update(Known& known, GdkMonitor* monitor, wxTopLevelWindow* window) {
    UpdateOutput(known, monitor);
    GtkWidget* widget = window->GetHandle();
    if (widget == nullptr) return;
    FollowConfigures(widget);
    GdkWindow* surface = gtk_widget_get_window(widget);
    if (surface == nullptr || !gtk_widget_get_mapped(widget)) return;
    if (!*static_cast<bool*>(g_object_get_data(G_OBJECT(widget), kConfiguredKey))) return;
    const GdkWindowState state = gdk_window_get_state(surface);
    if ((state & GDK_WINDOW_STATE_MAXIMIZED) == 0 || (state & GDK_WINDOW_STATE_FULLSCREEN) != 0) return;
    const wxSize laidOut(gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    if (laidOut != wxSize(gdk_window_get_width(surface), gdk_window_get_height(surface))) return;
    const wxSize around = DecoratedByCompositor(window) ? known.decorations : wxSize();
    if (laidOut + around != geometry::VisibleSize(window)) return;
    if (laidOut.x > 1 && laidOut.y > 1) known.granted = laidOut + around;
}

}  // namespace

wxRect workarea::OnWayland(wxTopLevelWindow* window) {
    GdkMonitor* monitor = MonitorOf(window);
    if (monitor == nullptr) return wxRect();
    Known& known = *KnownOf(monitor);
    Update(known, monitor, window);
    // The latest grant, else the bounds for a new window, else the output.
    // A figure larger than the output (a compositor keeping a window's
    // minimum over its maximised size) says nothing about the area.
    const wxSize learnt = known.granted.x > 0 ? known.granted : known.bounds;
    if (learnt.x <= 0 || learnt.y <= 0) {
        // A compositor that tells nothing (xdg-shell before version 4, such
        // as weston 10) and constrains nothing: the output less room for a
        // top bar as tall as the common desktops' largest (48 px; GNOME's
        // and weston's take 32), until a maximised window is granted a size.
        const int bar = window->FromDIP(48);
        return wxRect(known.output.x, known.output.y + bar, known.output.width, known.output.height - bar);
    }
    return wxRect(known.output.GetPosition(),
                  wxSize(std::min(learnt.x, known.output.width), std::min(learnt.y, known.output.height)));
}

bool workarea::KnownOnWayland(wxTopLevelWindow* window) {
    GdkMonitor* monitor = MonitorOf(window);
    if (monitor == nullptr) return false;
    Known& known = *KnownOf(monitor);
    Update(known, monitor, window);
    return known.granted.x > 0;
}

wxSize workarea::DecorationsOnWayland(wxTopLevelWindow* window) {
    if (!DecoratedByCompositor(window)) return wxSize();
    GdkMonitor* monitor = MonitorOf(window);
    if (monitor == nullptr) return wxSize();
    Known& known = *KnownOf(monitor);
    UpdateOutput(known, monitor);
    return known.decorations;
}
