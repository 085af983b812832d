// The terminal display: the picture in half-block cells on the alternate screen, and keys seen
// in the terminal's input without being taken from it, so the key that ends the run is the
// shell's next input.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/linux/display/display.h"
#include "platform/linux/run/emergency_clean_ups.h"
#include "platform/linux/terminal/encoding.h"

namespace pc::terminal {
namespace {

constexpr char graphics_start[] = "\x1b[?1049h\x1b[?25l";
// Attributes first, then the cursor, then the main screen as the shell left it.
constexpr char graphics_end[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
// After an abrupt end a frame may have been cut inside an escape sequence: CAN ends it.
constexpr char abrupt_end[] = "\x18\x1b[0m\x1b[?25h\x1b[?1049l";

std::string cause(const char* what, int e) {
    return std::string("terminal: ") + what + ": " + std::strerror(e);
}

// The whole of it, through signals and partial writes; a non-blocking terminal is waited for.
bool write_all(int fd, const char* p, std::size_t n, int& e) {
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k > 0) {
            p += k;
            n -= std::size_t(k);
        } else if (k < 0 && errno == EINTR) {
            continue;
        } else if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd f{fd, POLLOUT, 0};
            poll(&f, 1, -1);
        } else {
            e = k < 0 ? errno : EIO;
            return false;
        }
    }
    return true;
}

ColourDepth announced_depth() {
    const char* c = std::getenv("COLORTERM");
    bool real = c && (!std::strcmp(c, "truecolor") || !std::strcmp(c, "24bit"));
    return real ? ColourDepth::true_colour : ColourDepth::xterm_256;
}

bool names_utf8(const char* s) {
    for (; s && *s; ++s)
        if (!strncasecmp(s, "utf-8", 5) || !strncasecmp(s, "utf8", 4)) return true;
    return false;
}

// The user's locale says which charset the terminal was set up for: half blocks only where it
// is UTF-8. Read without taking the locale on, so nothing else of the program changes with it.
Glyphs locale_glyphs() {
    if (locale_t l = newlocale(LC_CTYPE_MASK, "", locale_t(0))) {
        bool utf8 = names_utf8(nl_langinfo_l(CODESET, l));
        freelocale(l);
        return utf8 ? Glyphs::half_blocks : Glyphs::spaces;
    }
    // A locale this system lacks, as on a remote shell: its name still says the charset.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return names_utf8(v) ? Glyphs::half_blocks : Glyphs::spaces;
    }
    return Glyphs::spaces;
}

class Terminal final : public Display {
  public:
    ~Terminal() override { close(); }

    bool open(const Settings& settings, const char*, std::string& error) override {
        if (!isatty(STDOUT_FILENO)) {
            error = "terminal: standard output is not a terminal";
            return false;
        }
        // The picture is drawn with cursor and colour controls: a terminal that takes none
        // would print every one of them as text.
        const char* kind = std::getenv("TERM");
        if (kind && !std::strcmp(kind, "dumb")) {
            error = "terminal: TERM=dumb takes no cursor or colour controls, which the picture "
                    "needs";
            return false;
        }
        if (!kind || !*kind || !std::strcmp(kind, "unknown")) {
            error = std::string("terminal: ") +
                    (kind && *kind ? "TERM=unknown" : "TERM is not set") +
                    ", so nothing says the terminal takes the cursor and colour controls the "
                    "picture needs";
            return false;
        }
        // Room for a whole redraw of a large terminal, so the frames do not grow it one by one;
        // made before the terminal changes, as a failed allocation then changes nothing.
        buffer.reserve(std::size_t(1) << 18);
        input = STDIN_FILENO;
        if (!isatty(input)) {
            input = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
            if (input < 0) {
                error = cause("cannot open /dev/tty for the keyboard", errno);
                return false;
            }
            open_input = true;
        }
        if (tcgetattr(input, &origin) != 0) {
            error = cause("cannot read the terminal's modes", errno);
            release_input();
            return false;
        }
        termios t = origin;
        // Keys arrive one by one and unseen. Ctrl-C still raises SIGINT, which ends the run;
        // stop and quit keys would leave the terminal in graphics use, so they are plain keys.
        // Output flow control is off: Ctrl-S would otherwise freeze every write.
        t.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL));
        t.c_iflag &= tcflag_t(~IXON);
        t.c_cc[VSUSP] = _POSIX_VDISABLE;
        t.c_cc[VQUIT] = _POSIX_VDISABLE;
        // TCSANOW: what is already typed stays in the input.
        ours = t;
        if (tcsetattr(input, TCSANOW, &t) != 0) {
            error = cause("cannot set the terminal's modes", errno);
            release_input();
            return false;
        }
        int e = 0;
        if (!write_all(STDOUT_FILENO, graphics_start, sizeof graphics_start - 1, e)) {
            tcsetattr(input, TCSANOW, &origin);
            release_input();
            error = cause("cannot write", e);
            return false;
        }
        state = drawing;
        aspect = settings.aspect;
        glyphs = locale_glyphs();
        depth = announced_depth();
        colours = terminal_colours(depth);
        return true;
    }

    bool show(const std::uint8_t* image, std::string& error) override {
        if (state != drawing) return true;
        // A terminal that gives no size (0 x 0: a serial line, or stty rows 0 cols 0) has not
        // changed for that: the size last known stands, and before any the usual 80 x 24.
        winsize w{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0) {
            w.ws_col = known_size.ws_col;
            w.ws_row = known_size.ws_row;
        }
        known_size = w;
        // A new size: the terminal may have moved or dropped what it showed, so all again.
        if (w.ws_col != layout.columns || w.ws_row != layout.rows) {
            layout = terminal_layout(w.ws_col, w.ws_row, aspect);
            layout.glyphs = glyphs;
            shown.clear();
        }
        sample(image, layout, colours, fresh);
        buffer.clear();
        encode_update(shown, fresh, layout, depth, pen, buffer);
        int e = 0;
        if (!write_all(STDOUT_FILENO, buffer.data(), buffer.size(), e)) {
            error = cause("cannot write", e);
            return false;
        }
        shown.swap(fresh);
        return true;
    }

    bool key() override {
        int n = 0;
        return state == drawing && ioctl(input, FIONREAD, &n) == 0 && n > 0;
    }

    void close() override {
        if (state == closed) return;
        {
            HoldStops hold;
            if (state != given_back) {
                int e = 0;
                write_all(STDOUT_FILENO, graphics_end, sizeof graphics_end - 1, e);
                if (state == drawing || modes_ours()) tcsetattr(input, TCSANOW, &origin);
            }
        }
        // Cleared only now: a second signal meanwhile finds the restore still to do.
        state = closed;
        release_input();
    }

    // Waits for nothing: a terminal that has stopped reading loses what it does not take.
    void emergency() override {
        if (state == closed || state == given_back) return;
        write_without_waiting(STDOUT_FILENO, abrupt_end, sizeof abrupt_end - 1);
        if (state == drawing || modes_ours()) tcsetattr(input, TCSANOW, &origin);
    }

    void give_back() override {
        if (state != drawing) return;
        int e = 0;
        write_all(STDOUT_FILENO, graphics_end, sizeof graphics_end - 1, e);
        tcsetattr(input, TCSANOW, &origin);
        state = given_back;
    }

    bool take_again() override {
        if (state == closed) return true;
        if (tcgetpgrp(STDOUT_FILENO) != getpgrp()) {
            // The shell has the terminal, whatever the program left on it: hands off.
            if (state == drawing) state = left_unseen;
            return false;
        }
        // Given back, the terminal's modes are the shell's once more, and may have changed
        // meanwhile: those are the ones to give back at the end.
        termios now;
        if (state == given_back && tcgetattr(input, &now) == 0) {
            origin = now;
            ours = now;
            ours.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL));
            ours.c_iflag &= tcflag_t(~IXON);
            ours.c_cc[VSUSP] = _POSIX_VDISABLE;
            ours.c_cc[VQUIT] = _POSIX_VDISABLE;
        }
        tcsetattr(input, TCSANOW, &ours);
        int e = 0;
        write_all(STDOUT_FILENO, graphics_start, sizeof graphics_start - 1, e);
        // Nothing of what the screen shows is known: all of it is drawn at the next show.
        shown.clear();
        layout = Layout{};
        pen = Pen{};
        state = drawing;
        return true;
    }

  private:
    void release_input() {
        if (open_input) ::close(input);
        open_input = false;
    }

    int input = -1;
    bool open_input = false; // /dev/tty, opened here
    // The modes in force when the program is stopped unawares may be the shell's by the time it
    // ends: they are given back only if they are still the program's.
    bool modes_ours() const {
        termios now;
        if (tcgetattr(input, &now) != 0) return false;
        return now.c_iflag == ours.c_iflag && now.c_oflag == ours.c_oflag &&
               now.c_cflag == ours.c_cflag && now.c_lflag == ours.c_lflag &&
               std::memcmp(now.c_cc, ours.c_cc, sizeof now.c_cc) == 0;
    }

    // From the background, changing the terminal would stop the program midway (SIGTTOU):
    // held for as long as it is given back.
    struct HoldStops {
        sigset_t before;
        HoldStops() {
            sigset_t stops;
            sigemptyset(&stops);
            sigaddset(&stops, SIGTTOU);
            pthread_sigmask(SIG_BLOCK, &stops, &before);
        }
        ~HoldStops() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
    };

    // closed: before open and after close; drawing: the screen is the program's; given_back:
    // stopped or in the background, as before open; left_unseen: stopped without a chance to
    // give it back, and the shell's since.
    enum State : int { closed, drawing, given_back, left_unseen };

    termios origin{}, ours{};
    volatile std::sig_atomic_t state = closed;
    Aspect aspect = Aspect::crt_4_3;
    Glyphs glyphs = Glyphs::half_blocks;
    ColourDepth depth = ColourDepth::xterm_256;
    std::array<std::uint32_t, 256> colours{};
    winsize known_size{24, 80, 0, 0};
    Layout layout;
    std::vector<Cell> shown, fresh; // empty shown: the screen must be redrawn
    Pen pen;
    std::string buffer;
};

} // namespace
} // namespace pc::terminal

namespace pc {

std::unique_ptr<Display> make_terminal_display() { return std::make_unique<terminal::Terminal>(); }

} // namespace pc
