/* The bench's X client, kept open for a whole run so that no figure pays for
 * starting a program.
 *
 *   tarnwick-xprobe keys    reads one key chord a line from stdin ("Control_L+s"),
 *                           presses it through XTEST, and answers "sent T" with
 *                           T the CLOCK_MONOTONIC seconds right after the presses
 *                           were flushed to the server; then releases the keys.
 *   tarnwick-xprobe watch   prints, for each top-level window,
 *                           "map WINDOW PID WIDTH HEIGHT T" when it is mapped,
 *                           "expose WINDOW T" at its first Expose and
 *                           "damage WINDOW X Y WIDTH HEIGHT T" for the first
 *                           drawings into it (DAMAGE extension).
 *
 * CLOCK_MONOTONIC is the clock of Python's time.perf_counter() on Linux, so the
 * driver compares these times with its own directly. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { MAX_WINDOWS = 512, DAMAGE_REPORTS = 8 };

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* Windows come and go under us: a request on one that is already gone is not an error here. */
static int ignore_errors(Display *display, XErrorEvent *error)
{
    (void)display;
    (void)error;
    return 0;
}

static int keys(Display *display)
{
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        fprintf(stderr, "tarnwick-xprobe: the X server has no XTEST extension\n");
        return 1;
    }
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\r\n")] = '\0';
        KeyCode codes[8];
        int count = 0;
        for (char *name = strtok(line, "+"); name && count < 8; name = strtok(NULL, "+")) {
            KeySym symbol = XStringToKeysym(name);
            KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
            if (!code) {
                printf("error unknown key %s\n", name);
                fflush(stdout);
                count = -1;
                break;
            }
            codes[count++] = code;
        }
        if (count <= 0)
            continue;
        for (int i = 0; i < count; ++i)
            XTestFakeKeyEvent(display, codes[i], True, CurrentTime);
        XFlush(display);
        double sent = now();
        for (int i = count - 1; i >= 0; --i)
            XTestFakeKeyEvent(display, codes[i], False, CurrentTime);
        XSync(display, False);
        printf("sent %.6f\n", sent);
        fflush(stdout);
    }
    return 0;
}

static long window_pid(Display *display, Window window)
{
    Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long items, left;
    unsigned char *data = NULL;
    long pid = 0;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left,
                           &data) == Success && data) {
        if (items == 1 && format == 32)
            pid = (long)*(unsigned long *)data;
        XFree(data);
    }
    return pid;
}

struct watched {
    Window window;
    Damage damage;
    int exposed;
    int damage_reports;
};

static struct watched *find(struct watched *list, int count, Window window)
{
    for (int i = 0; i < count; ++i)
        if (list[i].window == window)
            return &list[i];
    return NULL;
}

static int watch(Display *display)
{
    int damage_event, damage_error;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
        fprintf(stderr, "tarnwick-xprobe: the X server has no DAMAGE extension\n");
        return 1;
    }
    static struct watched list[MAX_WINDOWS];
    int count = 0;
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    printf("ready %.6f\n", now());
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        double t = now();
        if (event.type == CreateNotify && event.xcreatewindow.parent == root && count < MAX_WINDOWS) {
            Window window = event.xcreatewindow.window;
            XSelectInput(display, window, ExposureMask);
            list[count].window = window;
            list[count].damage = XDamageCreate(display, window, XDamageReportRawRectangles);
            list[count].exposed = 0;
            list[count].damage_reports = 0;
            ++count;
        } else if (event.type == MapNotify && event.xmap.event == root) {
            XWindowAttributes attributes;
            int width = 0, height = 0;
            if (XGetWindowAttributes(display, event.xmap.window, &attributes)) {
                width = attributes.width;
                height = attributes.height;
            }
            printf("map %lu %ld %d %d %.6f\n", event.xmap.window, window_pid(display, event.xmap.window), width,
                   height, t);
        } else if (event.type == Expose) {
            struct watched *w = find(list, count, event.xexpose.window);
            if (w && !w->exposed) {
                w->exposed = 1;
                printf("expose %lu %.6f\n", w->window, t);
            }
        } else if (event.type == damage_event + XDamageNotify) {
            XDamageNotifyEvent *damage = (XDamageNotifyEvent *)&event;
            struct watched *w = find(list, count, damage->drawable);
            if (w && w->damage_reports < DAMAGE_REPORTS) {
                ++w->damage_reports;
                printf("damage %lu %d %d %d %d %.6f\n", w->window, damage->area.x, damage->area.y,
                       damage->area.width, damage->area.height, t);
                if (w->damage_reports == DAMAGE_REPORTS) {
                    XDamageDestroy(display, w->damage);
                    w->damage = 0;
                }
            }
        } else if (event.type == DestroyNotify && event.xdestroywindow.event == root) {
            struct watched *w = find(list, count, event.xdestroywindow.window);
            if (w)
                *w = list[--count];
        } else {
            continue;
        }
        fflush(stdout);
    }
}

int main(int argc, char **argv)
{
    if (argc != 2 || (strcmp(argv[1], "keys") != 0 && strcmp(argv[1], "watch") != 0)) {
        fprintf(stderr, "usage: tarnwick-xprobe keys|watch\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "tarnwick-xprobe: cannot open the X display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    int status = strcmp(argv[1], "keys") == 0 ? keys(display) : watch(display);
    XCloseDisplay(display);
    return status;
}
