#include "x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstring>
#include <thread>

struct X11Clipboard::State {
    Display* display = nullptr;
    Window window = 0;
    Atom clipboard = 0, targetsAtom = 0, property = 0, incr = 0;
    bool owned = false;
    std::vector<std::string> targets;
    Render render;
    Window lastForeign = 0;
    // With XFIXES, the server tells of every new owner, also one window taking the selection again.
    int fixesEvent = -1;
    bool ownerChanged = false;

    Atom atom(const std::string& name) const { return XInternAtom(display, name.c_str(), False); }

    // Answers one SelectionRequest: TARGETS lists the offer, a target of the offer gets its rendered bytes.
    void answer(const XSelectionRequestEvent& req) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = req.display;
        reply.xselection.requestor = req.requestor;
        reply.xselection.selection = req.selection;
        reply.xselection.target = req.target;
        reply.xselection.time = req.time;
        reply.xselection.property = None;
        // Old clients name no property: the target's name serves.
        Atom prop = req.property != None ? req.property : req.target;
        if (owned && req.selection == clipboard) {
            if (req.target == targetsAtom) {
                std::vector<Atom> list{targetsAtom};
                for (const std::string& t : targets) list.push_back(atom(t));
                XChangeProperty(display, req.requestor, prop, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
                reply.xselection.property = prop;
            } else {
                for (const std::string& t : targets) {
                    if (atom(t) != req.target) continue;
                    std::vector<uint8_t> bytes = render ? render(t) : std::vector<uint8_t>{};
                    if (!bytes.empty()) {
                        XChangeProperty(display, req.requestor, prop, req.target, 8, PropModeReplace, bytes.data(),
                                        int(bytes.size()));
                        reply.xselection.property = prop;
                    }
                    break;
                }
            }
        }
        XSendEvent(display, req.requestor, False, 0, &reply);
        XFlush(display);
    }

    void handle(XEvent& e) {
        if (e.type == SelectionRequest) answer(e.xselectionrequest);
        else if (e.type == SelectionClear && e.xselectionclear.selection == clipboard) owned = false;
        else if (fixesEvent >= 0 && e.type == fixesEvent + XFixesSelectionNotify) ownerChanged = true;
    }
};

std::unique_ptr<X11Clipboard> X11Clipboard::Open(const char* displayName) {
    auto s = std::make_unique<State>();
    s->display = XOpenDisplay(displayName);
    if (!s->display) return nullptr;
    s->window = XCreateSimpleWindow(s->display, DefaultRootWindow(s->display), 0, 0, 1, 1, 0, 0, 0);
    s->clipboard = s->atom("CLIPBOARD");
    s->targetsAtom = s->atom("TARGETS");
    s->property = s->atom("LUMORA_SELECTION");
    s->incr = s->atom("INCR");
    int fixesError = 0;
    if (XFixesQueryExtension(s->display, &s->fixesEvent, &fixesError))
        XFixesSelectSelectionInput(s->display, s->window, s->clipboard, XFixesSetSelectionOwnerNotifyMask);
    else
        s->fixesEvent = -1;
    return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(s)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<State> state) : s_(std::move(state)) {}

X11Clipboard::~X11Clipboard() {
    XDestroyWindow(s_->display, s_->window);
    XCloseDisplay(s_->display);
}

void X11Clipboard::Offer(std::vector<std::string> targets, Render render) {
    s_->targets = std::move(targets);
    s_->render = std::move(render);
    XSetSelectionOwner(s_->display, s_->clipboard, s_->window, CurrentTime);
    s_->owned = XGetSelectionOwner(s_->display, s_->clipboard) == s_->window;
    s_->lastForeign = 0;
    XFlush(s_->display);
}

void X11Clipboard::Serve() {
    while (XPending(s_->display)) {
        XEvent e;
        XNextEvent(s_->display, &e);
        s_->handle(e);
    }
}

bool X11Clipboard::ForeignOwnerChanged(std::vector<std::string>& targets) {
    Window owner = XGetSelectionOwner(s_->display, s_->clipboard);
    bool again = s_->ownerChanged;
    s_->ownerChanged = false;
    if (owner == None || owner == s_->window || (owner == s_->lastForeign && !again)) return false;
    s_->lastForeign = owner;
    s_->owned = false;
    targets.clear();
    std::vector<uint8_t> list = Fetch("TARGETS");
    for (size_t i = 0; i + sizeof(Atom) <= list.size(); i += sizeof(Atom)) {
        Atom a;
        std::memcpy(&a, &list[i], sizeof a);
        if (char* name = XGetAtomName(s_->display, a)) {
            targets.emplace_back(name);
            XFree(name);
        }
    }
    return true;
}

std::vector<uint8_t> X11Clipboard::Fetch(const std::string& target) {
    Display* d = s_->display;
    XDeleteProperty(d, s_->window, s_->property);
    XConvertSelection(d, s_->clipboard, s_->atom(target), s_->property, s_->window, CurrentTime);
    XFlush(d);
    XEvent e{};
    bool got = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!got && std::chrono::steady_clock::now() < until) {
        // Requests for our own selection are answered while waiting.
        while (!got && XPending(d)) {
            XNextEvent(d, &e);
            if (e.type == SelectionNotify && e.xselection.requestor == s_->window) got = true;
            else s_->handle(e);
        }
        if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<uint8_t> bytes;
    if (!got || e.xselection.property == None) return bytes;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Large transfers in pieces (INCR) are not taken: their data is refused.
    if (XGetWindowProperty(d, s_->window, s_->property, 0, 0x1000000, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && type != s_->incr && after == 0) {
        // Xlib hands 32-bit items as longs.
        size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
        bytes.assign(data, data + count * unit);
    }
    if (data) XFree(data);
    return bytes;
}
