// The work area on Wayland (see WorkAreaGtk.h).
//
// No Wayland client is told where the desktop's bars and docks are, and GDK
// reports each output whole. What the compositor does tell: the size it
// grants a maximised window, which is the work area of that output (less a
// title bar it draws itself, which the window then does not count around its
// client area either). So the area of an output is the output itself, in the
// units windows are sized in, until a window maximised on it has been granted
// a size, and that size from then on (the latest grant: a dock may come or
// go). Positions stay the output's: no client learns where its windows are.
#include "drawing/WorkAreaGtk.h"

#include "drawing/WindowGeometry.h"

#include <wx/toplevel.h>

#include <gdk/gdkwayland.h>
#include <gtk/gtk.h>
#include <wayland-client.h>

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

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::string_view(interface) != wl_output_interface.name) return;
    auto* outputs = static_cast<std::vector<std::unique_ptr<OutputFacts>>*>(data);
    outputs->push_back(std::make_unique<OutputFacts>());
    OutputFacts* facts = outputs->back().get();
    facts->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    wl_output_add_listener(facts->output, &kOutputListener, facts);
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// Every output's facts, asked on a queue of our own so that GDK's events stay
// GDK's. Two round trips: one for the outputs, one for what each says. Runs
// between GDK's reads (from the main loop's dispatch), as GDK's own round
// trips do.
std::vector<std::unique_ptr<OutputFacts>> AskOutputs(wl_display* display) {
    std::vector<std::unique_ptr<OutputFacts>> outputs;
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry, &kRegistryListener, &outputs);
    wl_display_roundtrip_queue(display, queue);
    wl_display_roundtrip_queue(display, queue);
    for (auto& facts : outputs) wl_output_destroy(facts->output);
    wl_registry_destroy(registry);
    wl_event_queue_destroy(queue);
    return outputs;
}

// The output as GDK reports it (its geometry and scale) in the units windows
// are sized in. GDK gives the compositor's layout figures, which are those
// units except in a layout that counts device pixels (GNOME's default,
// "physical" mode): there an output's layout size equals its mode's, and a
// window of scale S covers it with 1/S as many units.
wxRect InWindowUnits(wl_display* display, const GdkRectangle& geometry, int scale) {
    const wxRect reported(geometry.x, geometry.y, geometry.width, geometry.height);
    if (scale <= 1) return reported;
    for (const auto& facts : AskOutputs(display)) {
        const int width = facts->sideways ? facts->height : facts->width;
        const int height = facts->sideways ? facts->width : facts->height;
        if (facts->x != geometry.x || facts->y != geometry.y) continue;
        if (width == geometry.width && height == geometry.height && facts->scale == scale)
            return wxRect(geometry.x / scale, geometry.y / scale, geometry.width / scale, geometry.height / scale);
    }
    return reported;
}

// What is known of one output, kept on GDK's monitor object (it dies with
// the output).
struct Known {
    GdkRectangle geometry{};
    int scale = 0;
    wxRect output;          // the output in window units
    wxSize granted;         // the latest maximised window's size; empty until one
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

// Brings `known` up to date for `window` on `monitor`: the output's figures
// when GDK's report of it changed, and the size granted to the window when
// it is maximised and laid out at what the compositor configured. GDK marks a
// window shown maximised so before the compositor has answered (at the
// window's own size, until its first configure), and lays a window that
// becomes maximised out once at the new size with the shadows it had
// unmaximised: the grant is a layout after a configure, at the surface's
// size, with nothing around the window as the user sees it.
void Update(Known& known, GdkMonitor* monitor, wxTopLevelWindow* window) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    if (scale != known.scale || !gdk_rectangle_equal(&geometry, &known.geometry)) {
        known.geometry = geometry;
        known.scale = scale;
        known.output = InWindowUnits(gdk_wayland_display_get_wl_display(gdk_monitor_get_display(monitor)), geometry,
                                     scale);
        known.granted = wxSize();
    }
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
    if (laidOut != geometry::VisibleSize(window)) return;
    if (laidOut.x > 1 && laidOut.y > 1) known.granted = laidOut;
}

}  // namespace

wxRect workarea::OnWayland(wxTopLevelWindow* window) {
    GdkMonitor* monitor = MonitorOf(window);
    if (monitor == nullptr) return wxRect();
    Known& known = *KnownOf(monitor);
    Update(known, monitor, window);
    if (known.granted.x <= 0) return known.output;
    // A grant larger than the output (a compositor keeping a window's
    // minimum over its maximised size) says nothing about the area.
    return wxRect(known.output.GetPosition(),
                  wxSize(std::min(known.granted.x, known.output.width), std::min(known.granted.y, known.output.height)));
}

bool workarea::KnownOnWayland(wxTopLevelWindow* window) {
    GdkMonitor* monitor = MonitorOf(window);
    if (monitor == nullptr) return false;
    Known& known = *KnownOf(monitor);
    Update(known, monitor, window);
    return known.granted.x > 0;
}
