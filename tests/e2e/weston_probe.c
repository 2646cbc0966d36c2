/* A test module for weston's headless backend (weston --modules=...): what a
 * person and a window manager do to the program's windows, from inside the
 * compositor.
 *
 * Weston's headless backend has no input devices and no way to resize or
 * close a window from outside, so this module
 *  - adds a seat with a keyboard and a pointer (GTK expects one), and
 *  - reads commands, one a line, from the FIFO named by $OSC_WESTON_PROBE_DIR/commands:
 *      report         writes $OSC_WESTON_PROBE_DIR/report: one line per
 *                     mapped toplevel, `window X Y W H TITLE` (its window
 *                     geometry on the output, without shadows), then `end`
 *      size W H       asks every toplevel to take W x H (xdg_toplevel.configure,
 *                     as an interactive resize would)
 *      close TITLE    asks the toplevels titled TITLE (may be empty) to close
 *                     (xdg_toplevel.close, as a title bar's close button would)
 *
 * All of it runs on the compositor's one thread, in its event loop. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <libweston/libweston.h>
#include <libweston-desktop/libweston-desktop.h>

/* Exported by libweston for its backends, not declared in its public
 * headers (weston 10). */
void weston_seat_init(struct weston_seat* seat, struct weston_compositor* ec, const char* seat_name);
int weston_seat_init_pointer(struct weston_seat* seat);
int weston_seat_init_keyboard(struct weston_seat* seat, struct xkb_keymap* keymap);
void weston_seat_release(struct weston_seat* seat);

struct probe {
    struct weston_compositor* compositor;
    struct weston_seat seat;
    char dir[4096];
    int fd;
    char line[4096];
    size_t used;
    struct wl_listener destroy;
};

typedef void (*toplevel_fn)(struct weston_desktop_surface* surface, struct weston_view* view, void* data);

/* Calls `fn` once for each mapped toplevel (the first view of each). */
static void for_each_toplevel(struct probe* probe, toplevel_fn fn, void* data) {
    struct weston_view* view;
    struct weston_surface* seen[256];
    int count = 0;

    wl_list_for_each(view, &probe->compositor->view_list, link) {
        struct weston_desktop_surface* surface;
        int i, known = 0;

        if (!weston_surface_is_desktop_surface(view->surface)) continue;
        for (i = 0; i < count; i++) known |= seen[i] == view->surface;
        if (known || count == 256) continue;
        seen[count++] = view->surface;
        surface = weston_surface_get_desktop_surface(view->surface);
        fn(surface, view, data);
    }
}

static void report_one(struct weston_desktop_surface* surface, struct weston_view* view, void* data) {
    FILE* out = data;
    struct weston_geometry geometry = weston_desktop_surface_get_geometry(surface);
    const char* title = weston_desktop_surface_get_title(surface);

    fprintf(out, "window %d %d %d %d %s\n", (int)view->geometry.x + geometry.x, (int)view->geometry.y + geometry.y,
            geometry.width, geometry.height, title ? title : "");
}

static void size_one(struct weston_desktop_surface* surface, struct weston_view* view, void* data) {
    const int* size = data;

    (void)view;
    weston_desktop_surface_set_size(surface, size[0], size[1]);
}

static void close_one(struct weston_desktop_surface* surface, struct weston_view* view, void* data) {
    const char* wanted = data;
    const char* title = weston_desktop_surface_get_title(surface);

    (void)view;
    if (strcmp(title ? title : "", wanted) == 0) weston_desktop_surface_close(surface);
}

static void write_report(struct probe* probe) {
    char path[4200], temporary[4200];
    FILE* out;

    snprintf(path, sizeof path, "%s/report", probe->dir);
    snprintf(temporary, sizeof temporary, "%s/report.new", probe->dir);
    out = fopen(temporary, "w");
    if (!out) return;
    for_each_toplevel(probe, report_one, out);
    fprintf(out, "end\n");
    fclose(out);
    rename(temporary, path); /* whole or not at all for the reader */
}

static void run_command(struct probe* probe, char* command) {
    int size[2];

    if (strcmp(command, "report") == 0) {
        write_report(probe);
    } else if (sscanf(command, "size %d %d", &size[0], &size[1]) == 2) {
        for_each_toplevel(probe, size_one, size);
    } else if (strncmp(command, "close", 5) == 0) {
        const char* title = command[5] == ' ' ? command + 6 : "";
        for_each_toplevel(probe, close_one, (void*)title);
    } else {
        weston_log("weston_probe: unknown command '%s'\n", command);
    }
}

static int on_commands(int fd, uint32_t mask, void* data) {
    struct probe* probe = data;
    ssize_t got;

    (void)mask;
    while ((got = read(fd, probe->line + probe->used, sizeof probe->line - 1 - probe->used)) > 0) {
        char *start = probe->line, *newline;

        probe->used += (size_t)got;
        probe->line[probe->used] = '\0';
        while ((newline = strchr(start, '\n')) != NULL) {
            *newline = '\0';
            run_command(probe, start);
            start = newline + 1;
        }
        probe->used -= (size_t)(start - probe->line);
        memmove(probe->line, start, probe->used);
        if (probe->used == sizeof probe->line - 1) probe->used = 0; /* an overlong line: drop it */
    }
    return 0;
}

static void on_compositor_destroy(struct wl_listener* listener, void* data) {
    struct probe* probe = wl_container_of(listener, probe, destroy);

    (void)data;
    weston_seat_release(&probe->seat);
    close(probe->fd);
    free(probe);
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[]) {
    const char* dir = getenv("OSC_WESTON_PROBE_DIR");
    char path[4200];
    struct probe* probe;

    (void)argc;
    (void)argv;
    if (!dir) {
        weston_log("weston_probe: OSC_WESTON_PROBE_DIR is not set\n");
        return -1;
    }
    probe = calloc(1, sizeof *probe);
    if (!probe) return -1;
    probe->compositor = compositor;
    snprintf(probe->dir, sizeof probe->dir, "%s", dir);
    snprintf(path, sizeof path, "%s/commands", dir);
    /* Read and write, so the FIFO never reads as closed between writers. */
    probe->fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (probe->fd < 0) {
        weston_log("weston_probe: cannot open %s: %s\n", path, strerror(errno));
        free(probe);
        return -1;
    }
    weston_seat_init(&probe->seat, compositor, "probe");
    weston_seat_init_pointer(&probe->seat);
    weston_seat_init_keyboard(&probe->seat, NULL);
    wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), probe->fd, WL_EVENT_READABLE, on_commands,
                         probe);
    probe->destroy.notify = on_compositor_destroy;
    wl_signal_add(&compositor->destroy_signal, &probe->destroy);
    weston_log("weston_probe: reading %s\n", path);
    return 0;
}
