// A small X client for the end-to-end test: creates the window-manager
// atoms that a bare X server lacks (the framework only looks them up, and
// without them its windows take no close request), waits for a top-level
// window by the start of its name and prints its geometry, or asks it to
// close the way a window manager's close button does.
//   xwindow-tool atoms
//   xwindow-tool wait <name prefix> <seconds>
//   xwindow-tool close <name prefix>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// WM_NAME as its bytes, whatever its encoding (the framework writes UTF-8).
std::string nameOf (Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string result;
    if (XGetWindowProperty (display, window, XA_WM_NAME, 0, 1024, False, AnyPropertyType,
                            &type, &format, &count, &after, &data) == Success
        && data != nullptr && format == 8)
        result.assign (reinterpret_cast<const char*> (data), count);
    if (data != nullptr)
        XFree (data);
    return result;
}

Window find (Display* display, Window parent, const std::string& prefix)
{
    if (nameOf (display, parent).rfind (prefix, 0) == 0)
        return parent;

    Window root = 0, ignored = 0, found = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, parent, &root, &ignored, &children, &count))
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = find (display, children[i], prefix);
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

bool isViewable (Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes (display, window, &attributes) && attributes.map_state == IsViewable;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || (argc < 3 && std::strcmp (argv[1], "atoms") != 0))
    {
        std::fprintf (stderr, "usage: %s atoms | wait|close <name prefix> [seconds]\n", argv[0]);
        return 2;
    }

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no display\n");
        return 2;
    }

    if (std::strcmp (argv[1], "atoms") == 0)
    {
        // Atoms outlive the client that made them while the server does not
        // reset (Xvfb -noreset).
        for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
            XInternAtom (display, name, False);
        XCloseDisplay (display);
        return 0;
    }

    const std::string command = argv[1];
    const std::string prefix = argv[2];
    const int seconds = argc > 3 ? std::atoi (argv[3]) : 0;
    const Window root = DefaultRootWindow (display);

    Window window = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (seconds);
    for (;;)
    {
        window = find (display, root, prefix);
        if ((window != 0 && isViewable (display, window)) || std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    int status = 1;
    if (window != 0 && command == "wait")
    {
        XWindowAttributes a;
        XGetWindowAttributes (display, window, &a);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child);
        std::printf ("%dx%d+%d+%d\n", a.width, a.height, x, y);
        status = 0;
    }
    else if (window != 0 && command == "close")
    {
        XEvent event;
        std::memset (&event, 0, sizeof (event));
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        status = XSendEvent (display, window, False, NoEventMask, &event) ? 0 : 1;
        XFlush (display);
    }

    XCloseDisplay (display);
    return status;
}
