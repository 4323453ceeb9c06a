/*
 * The window manager of the test display: it manages nothing. Each window is mapped, moved, sized and
 * stacked exactly as its program asks, with no frame, placement or focus of its own, as on a display
 * without a window manager; all it adds is the WM_STATE property a window manager keeps. Wine waits
 * on that property each time it hides or shows a window (up to 2 s when no manager is there to set it),
 * so without it every hidden window stalls the program that hid it.
 *
 *   state_keeper_wm READY_FILE
 * creates READY_FILE once it holds the display, and runs until the display closes. Exits 1 if another
 * window manager holds the display.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>

enum { kWithdrawnState = 0, kNormalState = 1 };

static int g_other_manager;

/* Windows go away between an event and the request that answers it; such errors are expected. */
static int ignore_error(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

static int note_other_manager(Display* display, XErrorEvent* error)
{
    (void)display;
    if (error->error_code == BadAccess)
        g_other_manager = 1;
    return 0;
}

static void set_state(Display* display, Atom wm_state, Window window, long state)
{
    long value[2] = {state, None};
    XChangeProperty(display, window, wm_state, wm_state, 32, PropModeReplace, (unsigned char*)value, 2);
}

/* Override-redirect windows never pass through a manager and carry no state. */
static int is_managed(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && !attributes.override_redirect;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: state_keeper_wm READY_FILE\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "state_keeper_wm: cannot open the display\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    Atom wm_state = XInternAtom(display, "WM_STATE", False);

    XSetErrorHandler(note_other_manager);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    if (g_other_manager) {
        fprintf(stderr, "state_keeper_wm: another window manager holds the display\n");
        return 1;
    }
    XSetErrorHandler(ignore_error);
    FILE* ready = fopen(argv[1], "w");
    if (!ready) {
        fprintf(stderr, "state_keeper_wm: cannot create %s\n", argv[1]);
        return 1;
    }
    fclose(ready);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case MapRequest:
            XMapWindow(display, event.xmaprequest.window);
            set_state(display, wm_state, event.xmaprequest.window, kNormalState);
            break;
        case ConfigureRequest: {
            const XConfigureRequestEvent* request = &event.xconfigurerequest;
            XWindowChanges changes = {request->x,       request->y,     request->width, request->height,
                                      request->border_width, request->above, request->detail};
            XConfigureWindow(display, request->window, (unsigned int)request->value_mask, &changes);
            break;
        }
        case UnmapNotify:
            /* A withdrawn window (a real unmap, or the synthetic one that announces a withdrawal). */
            if (is_managed(display, event.xunmap.window))
                set_state(display, wm_state, event.xunmap.window, kWithdrawnState);
            break;
        default:
            break;
        }
        XFlush(display);
    }
}
