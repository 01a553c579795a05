// The X11 CLIPBOARD selection on a connection of its own: data is offered by target name and rendered only
// when another client asks for it; what another client offers is fetched on demand. Data larger than a piece
// goes both ways in pieces (INCR). At the end, what is offered goes to the clipboard manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class X11Clipboard {
public:
    // The bytes for one target (e.g. "image/png"); empty refuses the request.
    using Render = std::function<std::vector<uint8_t>(const std::string& target)>;

    // nullptr when the display cannot be opened.
    static std::unique_ptr<X11Clipboard> Open(const char* displayName);
    // Hands what is still offered to the desktop's clipboard manager, rendering it as the manager asks, and
    // waits for the manager three seconds at most; without a manager it does not wait.
    ~X11Clipboard();

    // Takes the selection, offering `targets` rendered by `render` when asked.
    void Offer(std::vector<std::string> targets, Render render);
    // Answers the requests that came in, and sends the next pieces of large data; waits a few milliseconds at
    // most, while pieces are going out.
    void Serve();
    // True when another client took the selection since the last look, with the targets it offers.
    bool ForeignOwnerChanged(std::vector<std::string>& targets);
    // The data of the selection's owner in `target`, also when it comes in pieces (INCR); empty when refused,
    // not there within a second, or a piece not there within a second and a half.
    std::vector<uint8_t> Fetch(const std::string& target);

private:
    struct State;
    explicit X11Clipboard(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};
