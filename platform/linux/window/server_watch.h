// The X server behind the window, watched from outside Xlib, whose every wait on the server is
// for ever: whether the server answers a new client at all (asked before SDL connects), and,
// during the run, a thread of its own that cuts the window's connections to a server that has
// stopped answering, so that the call waiting in Xlib fails as on a lost server and the run ends
// through its shut-down. Nothing here uses SDL or Xlib.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <vector>

#include "platform/linux/woken_thread.h"

namespace pc::window {

using steady = std::chrono::steady_clock;

// One place an X server listens.
struct ServerAddress {
    sockaddr_storage address{};
    socklen_t size = 0;
    std::string display_number = "0"; // as the authorisation file names the display
};

// The sockets Xlib would try for a display name, in its order: the abstract and the file
// socket of a local display, a socket named by its path, or a host's TCP port. False for a name
// reached some other way, which is left to Xlib unwatched.
bool server_addresses(const std::string& display, std::vector<ServerAddress>& out);

enum class Answer {
    answered,    // the server replied to a new client's first bytes (even with a refusal)
    silent,      // connected, or still waiting to be, and no reply by the deadline
    absent,      // nothing listens there
    interrupted, // an ending signal came, and no reply within the grace given it
    stopped,     // the stop descriptor became readable
};

// The bytes a new client of the server at that address opens its connection with: the byte
// order, protocol 11.0, and the MIT-MAGIC-COOKIE-1 authorisation that Xlib would send, from the
// authorisation file (XAUTHORITY, or ~/.Xauthority), or none.
std::string connection_opening(const ServerAddress& server);

// Connects as a new client, sends the opening, and waits for the first byte of the server's
// reply until the deadline; an ending signal shortens the wait to `grace` from then. `stop`, when
// not -1, ends the wait at once when readable. `reached` is the address that was connected to.
Answer ask_server(const std::vector<ServerAddress>& where, steady::time_point deadline,
                  steady::duration grace, int stop = -1, ServerAddress* reached = nullptr);

// How long a server may leave a new client's connection unanswered before it counts as not
// answering, and how long the window's calls may go without the server answering the watch.
inline constexpr auto connect_bound = std::chrono::seconds(5);
// After an ending signal, a call in progress that long makes the watch ask the server, which
// then has this long to answer.
inline constexpr auto signal_grace = std::chrono::seconds(1);

class ServerWatch {
  public:
    // Watches the server at those addresses (a display's) from now on. From the thread that
    // makes the calls.
    void start(const std::vector<ServerAddress>& server);
    // Ends the watch, once no call is in progress.
    void stop();
    // Around each call into the display server, from the one thread that makes them; they
    // may nest.
    void enter();
    void leave();
    // The watch cut the connections: the call that fails next says why.
    bool has_cut() const { return cut.load(); }

  private:
    void run();
    void cut_connections();
    std::vector<ServerAddress> server;
    int depth = 0;
    std::atomic<std::int64_t> since{0}; // when the outermost call in progress began; 0: none
    std::atomic<bool> cut{false};
    // Left to the end of the process when the run ends inside a call: never joined then.
    WokenThread watcher;
};

// One call into the display server, watched.
class WatchedCall {
  public:
    explicit WatchedCall(ServerWatch& w) : watch(w) { watch.enter(); }
    ~WatchedCall() { watch.leave(); }
    WatchedCall(const WatchedCall&) = delete;
    WatchedCall& operator=(const WatchedCall&) = delete;

  private:
    ServerWatch& watch;
};

} // namespace pc::window
