// xdnd-drop WINDOW FILE: drops FILE on the X window WINDOW (a decimal or 0x id) as a file manager does, by the
// XDND protocol: enter, position at the pointer, drop, then hand over the file's URI when the window asks.
// Exit status 0 once the window said it finished, 1 when it refused or did not answer within 5 seconds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Shared by send and main: main must set both before the first send, because every message names
// source as its sender in data.l[0].
Display* display;
Window source;

Atom atom(const char* name) { return XInternAtom(display, name, False); }

// Sends one 32-bit client message straight to target with no event mask, so its owner gets it
// whatever it selects; the flush pushes it out at once, as main then polls instead of blocking.
void send(Window target, const char* type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = display;
    e.xclient.window = target;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &e);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xdnd-drop WINDOW FILE\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xdnd-drop: cannot open the display\n");
        return 1;
    }
    // Base 0 lets strtoul take decimal or 0x ids; text it cannot parse gives window 0.
    const Window target = Window(std::strtoul(argv[1], nullptr, 0));
    const std::string uri = std::string("file://") + argv[2] + "\r\n";
    // A 1x1 window that is never mapped; it only owns the selection and names the drag's source.
    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = atom("XdndSelection"), uriList = atom("text/uri-list");
    // The target fetches the data by converting XdndSelection from its owner, so ownership must be
    // set before the drop.
    XSetSelectionOwner(display, selection, source, CurrentTime);

    int rootX = 0, rootY = 0, wx, wy;
    unsigned mask;
    Window root, child;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &wx, &wy, &mask);
    // Protocol version 5 sits in the top byte of data.l[1]; bit 0 stays clear, so the one type in
    // data.l[2] is the whole list.
    send(target, "XdndEnter", 5L << 24, long(uriList), 0, 0);
    // Root x goes in the high 16 bits and y in the low: (300, 200) packs to 19661000.
    send(target, "XdndPosition", 0, (long(rootX) << 16) | rootY, CurrentTime, long(atom("XdndActionCopy")));

    bool dropped = false;
    // Whole seconds, so the wait can end up to a second short of five.
    const time_t giveUp = std::time(nullptr) + 5;
    while (std::time(nullptr) < giveUp) {
        if (!XPending(display)) {
            struct timespec pause{0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
            continue;
        }
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == ClientMessage && e.xclient.message_type == atom("XdndStatus")) {
            // Bit 0 of data.l[1] is the window's accept flag.
            if (!(e.xclient.data.l[1] & 1)) {
                std::fprintf(stderr, "xdnd-drop: the window refused the drop\n");
                send(target, "XdndLeave", 0, 0, 0, 0);
                return 1;
            }
            // Only the first accepting status sends the drop; later ones repeat nothing.
            if (!dropped) send(target, "XdndDrop", 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (e.type == SelectionRequest) {
            // The window asks for the dropped data: the file's URI.
            XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = display;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            // Property None tells the requestor that a target other than text/uri-list was
            // refused.
            reply.xselection.property = None;
            if (r.target == uriList) {
                XChangeProperty(display, r.requestor, r.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uri.data()), int(uri.size()));
                reply.xselection.property = r.property;
            }
            XSendEvent(display, r.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndFinished")) {
            XCloseDisplay(display);
            return 0;
        }
    }
    std::fprintf(stderr, "xdnd-drop: no answer from the window\n");
    return 1;
}
