#include "x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Another client's window may go away in the middle of a transfer; the errors that brings on the clipboard's own
// connection are dropped instead of ending the program, and every other connection's go to the handler before.
Display* quietDisplay = nullptr;
XErrorHandler earlierHandler = nullptr;
int dropOwnErrors(Display* d, XErrorEvent* e) {
    if (d == quietDisplay) return 0;
    return earlierHandler ? earlierHandler(d, e) : 0;
}

// The most a piece of a transfer in pieces (INCR) holds: a quarter of the server's largest request, and no more
// than 256 KiB so that each piece goes out quickly between the program's own events.
size_t PieceBytes(Display* d) {
    long units = XExtendedMaxRequestSize(d);  // of four bytes
    if (units <= 0) units = XMaxRequestSize(d);
    size_t requestBytes = size_t(units) * 4;
    return std::clamp<size_t>(requestBytes / 4, 4096, 256 * 1024);
}

// How long a transfer in pieces waits for the other client's next step before it is given up.
constexpr auto kIncomingPieceWait = std::chrono::milliseconds(1500);
constexpr auto kOutgoingPieceWait = std::chrono::seconds(10);
// The most another client's data may amount to; a picture beyond it is refused.
constexpr size_t kMostIncomingBytes = size_t(256) << 20;
// How long the end waits for the clipboard manager to take the data over.
constexpr auto kHandOverWait = std::chrono::seconds(3);

}  // namespace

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
    size_t pieceBytes = 0;

    // Data going to another client in pieces: the next piece is written when it deletes the last one.
    struct Outgoing {
        Window requestor;
        Atom property, type;
        std::vector<uint8_t> bytes;
        size_t sent = 0;
        Clock::time_point deadline;
    };
    std::vector<Outgoing> outgoing;

    Atom atom(const std::string& name) const { return XInternAtom(display, name.c_str(), False); }

    // The data itself when it fits in one request, else INCR with its size and the data in pieces to come.
    void put(Window requestor, Atom prop, Atom type, std::vector<uint8_t> bytes) {
        if (bytes.size() <= pieceBytes) {
            XChangeProperty(display, requestor, prop, type, 8, PropModeReplace, bytes.data(), int(bytes.size()));
            return;
        }
        std::erase_if(outgoing, [&](const Outgoing& o) { return o.requestor == requestor && o.property == prop; });
        // Told of the requestor's property deletions before INCR is there to delete.
        XSelectInput(display, requestor, PropertyChangeMask);
        long size = long(std::min<size_t>(bytes.size(), 0x7FFFFFFF));
        XChangeProperty(display, requestor, prop, incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size),
                        1);
        outgoing.push_back({requestor, prop, type, std::move(bytes), 0, Clock::now() + kOutgoingPieceWait});
    }

    // The requestor deleted what it was given: the next piece, or an empty one when all was sent.
    void nextPiece(const XPropertyEvent& e) {
        auto o = std::find_if(outgoing.begin(), outgoing.end(),
                              [&](const Outgoing& t) { return t.requestor == e.window && t.property == e.atom; });
        if (o == outgoing.end()) return;
        size_t n = std::min(pieceBytes, o->bytes.size() - o->sent);
        XChangeProperty(display, o->requestor, o->property, o->type, 8, PropModeReplace, o->bytes.data() + o->sent,
                        int(n));
        o->sent += n;
        o->deadline = Clock::now() + kOutgoingPieceWait;
        if (n == 0) finish(o);
        XFlush(display);
    }

    void finish(std::vector<Outgoing>::iterator o) {
        Window w = o->requestor;
        outgoing.erase(o);
        bool more = std::any_of(outgoing.begin(), outgoing.end(), [&](const Outgoing& t) { return t.requestor == w; });
        // The clipboard's own window keeps telling of its property's new values.
        if (!more && w != window) XSelectInput(display, w, NoEventMask);
    }

    // Transfers whose requestor stopped taking pieces (it ended, or gave up) are dropped.
    void dropStalled() {
        auto now = Clock::now();
        for (auto o = outgoing.begin(); o != outgoing.end();)
            if (o->deadline < now) {
                finish(o);
                o = outgoing.begin();
            } else {
                ++o;
            }
    }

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
                        put(req.requestor, prop, req.target, std::move(bytes));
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
        else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) nextPiece(e.xproperty);
        else if (fixesEvent >= 0 && e.type == fixesEvent + XFixesSelectionNotify) ownerChanged = true;
    }

    // Waits up to `ms` for the server to send something.
    bool await(int ms) {
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        return XPending(display) || poll(&p, 1, std::max(ms, 0)) > 0;
    }

    // Waits until `until` for an event that `wanted` picks, handling the others as they come.
    template <class Pick>
    bool next(XEvent& e, Clock::time_point until, Pick wanted) {
        while (true) {
            while (XPending(display)) {
                XNextEvent(display, &e);
                if (wanted(e)) return true;
                handle(e);
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            await(int(std::min<long long>(left, 50)));
        }
    }

    // The property's whole value, deleted once read; false when it is not there or too large.
    bool take(Atom& type, std::vector<uint8_t>& bytes) {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool ok = XGetWindowProperty(display, window, property, 0, long(kMostIncomingBytes / 4), True,
                                     AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
                  type != None && after == 0;
        if (ok && data) {
            // Xlib hands 32-bit items as longs.
            size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
            bytes.assign(data, data + count * unit);
        }
        if (data) XFree(data);
        return ok;
    }

    // At the end, data still offered goes to the desktop's clipboard manager, if there is one, so that it
    // outlives the program: the manager is asked to save all targets (SAVE_TARGETS with no list in the
    // property), and its requests are answered until it tells it is done, or gives no answer in time.
    void handOver() {
        if (!owned || XGetSelectionOwner(display, clipboard) != window) return;
        Atom manager = atom("CLIPBOARD_MANAGER");
        if (XGetSelectionOwner(display, manager) == None) return;
        XDeleteProperty(display, window, property);
        XConvertSelection(display, manager, atom("SAVE_TARGETS"), property, window, CurrentTime);
        XFlush(display);
        XEvent e;
        next(e, Clock::now() + kHandOverWait, [&](const XEvent& ev) {
            return ev.type == SelectionNotify && ev.xselection.requestor == window &&
                   ev.xselection.selection == manager;
        });
    }

    // The pieces of an INCR transfer, each taken as its owner writes it, until the empty one that ends it.
    std::vector<uint8_t> takePieces() {
        std::vector<uint8_t> all, piece;
        XEvent e;
        auto newValue = [&](const XEvent& ev) {
            return ev.type == PropertyNotify && ev.xproperty.window == window && ev.xproperty.atom == property &&
                   ev.xproperty.state == PropertyNewValue;
        };
        while (next(e, Clock::now() + kIncomingPieceWait, newValue)) {
            Atom type = None;
            piece.clear();
            if (!take(type, piece)) continue;
            if (piece.empty()) return all;
            if (all.size() + piece.size() > kMostIncomingBytes) break;
            all.insert(all.end(), piece.begin(), piece.end());
        }
        // Given up: the owner's later pieces find the property gone with nobody waiting.
        XDeleteProperty(display, window, property);
        return {};
    }
};

std::unique_ptr<X11Clipboard> X11Clipboard::Open(const char* displayName) {
    auto s = std::make_unique<State>();
    s->display = XOpenDisplay(displayName);
    if (!s->display) return nullptr;
    quietDisplay = s->display;
    XErrorHandler before = XSetErrorHandler(dropOwnErrors);
    if (before != dropOwnErrors) earlierHandler = before;
    s->window = XCreateSimpleWindow(s->display, DefaultRootWindow(s->display), 0, 0, 1, 1, 0, 0, 0);
    // Pieces of a transfer from another client show as new values of the window's property.
    XSelectInput(s->display, s->window, PropertyChangeMask);
    s->clipboard = s->atom("CLIPBOARD");
    s->targetsAtom = s->atom("TARGETS");
    s->property = s->atom("LUMORA_SELECTION");
    s->incr = s->atom("INCR");
    s->pieceBytes = PieceBytes(s->display);
    int fixesError = 0;
    if (XFixesQueryExtension(s->display, &s->fixesEvent, &fixesError))
        XFixesSelectSelectionInput(s->display, s->window, s->clipboard, XFixesSetSelectionOwnerNotifyMask);
    else
        s->fixesEvent = -1;
    return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(s)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<State> state) : s_(std::move(state)) {}

X11Clipboard::~X11Clipboard() {
    s_->handOver();
    XDestroyWindow(s_->display, s_->window);
    XCloseDisplay(s_->display);
    if (quietDisplay == s_->display) quietDisplay = nullptr;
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
    // While pieces are going out, the requestor's next step is waited for a little, as it comes within
    // a moment; never more than a few milliseconds in all.
    auto until = Clock::now() + std::chrono::milliseconds(8);
    do {
        while (XPending(s_->display)) {
            XEvent e;
            XNextEvent(s_->display, &e);
            s_->handle(e);
        }
        s_->dropStalled();
    } while (!s_->outgoing.empty() && Clock::now() < until && s_->await(2));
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
    bool got = s_->next(e, Clock::now() + std::chrono::seconds(1), [&](const XEvent& ev) {
        return ev.type == SelectionNotify && ev.xselection.requestor == s_->window;
    });
    std::vector<uint8_t> bytes;
    Atom type = None;
    if (!got || e.xselection.property == None || !s_->take(type, bytes)) return {};
    // INCR: the owner sends the data in pieces once its announcement is deleted, which take() did.
    if (type == s_->incr) return s_->takePieces();
    return bytes;
}
