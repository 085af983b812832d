// The terminal display: the picture in half-block cells on the alternate screen, and keys seen
// in the terminal's input without being taken from it, so the key that ends the run is the
// shell's next input.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/affichage.h"
#include "platform/terminal/codage.h"

namespace pc {
namespace {

constexpr char debut_graphique[] = "\x1b[?1049h\x1b[?25l";
// Attributes first, then the cursor, then the main screen as the shell left it.
constexpr char fin_graphique[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
// After an abrupt end a frame may have been cut inside an escape sequence: CAN ends it.
constexpr char fin_abrupte[] = "\x18\x1b[0m\x1b[?25h\x1b[?1049l";

std::string cause(const char* quoi, int e) {
    return std::string("terminal: ") + quoi + ": " + std::strerror(e);
}

// The whole of it, through signals and partial writes; a non-blocking terminal is waited for.
bool ecrit_tout(int fd, const char* p, std::size_t n, int& e) {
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

Profondeur profondeur_annoncee() {
    const char* c = std::getenv("COLORTERM");
    bool vraies = c && (!std::strcmp(c, "truecolor") || !std::strcmp(c, "24bit"));
    return vraies ? Profondeur::vraies_couleurs : Profondeur::xterm_256;
}

class Terminal final : public Affichage {
  public:
    ~Terminal() override { ferme(); }

    bool ouvre(const Reglages& reglages, const char*, std::string& erreur) override {
        if (!isatty(STDOUT_FILENO)) {
            erreur = "terminal: standard output is not a terminal";
            return false;
        }
        entree = STDIN_FILENO;
        if (!isatty(entree)) {
            entree = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
            if (entree < 0) {
                erreur = cause("cannot open /dev/tty for the keyboard", errno);
                return false;
            }
            entree_ouverte = true;
        }
        if (tcgetattr(entree, &origine) != 0) {
            erreur = cause("cannot read the terminal's modes", errno);
            lache_entree();
            return false;
        }
        termios t = origine;
        // Keys arrive one by one and unseen. Ctrl-C still raises SIGINT, which ends the run;
        // stop and quit keys would leave the terminal in graphics use, so they are plain keys.
        // Output flow control is off: Ctrl-S would otherwise freeze every write.
        t.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL));
        t.c_iflag &= tcflag_t(~IXON);
        t.c_cc[VSUSP] = _POSIX_VDISABLE;
        t.c_cc[VQUIT] = _POSIX_VDISABLE;
        // TCSANOW: what is already typed stays in the input.
        if (tcsetattr(entree, TCSANOW, &t) != 0) {
            erreur = cause("cannot set the terminal's modes", errno);
            lache_entree();
            return false;
        }
        int e = 0;
        if (!ecrit_tout(STDOUT_FILENO, debut_graphique, sizeof debut_graphique - 1, e)) {
            tcsetattr(entree, TCSANOW, &origine);
            lache_entree();
            erreur = cause("cannot write", e);
            return false;
        }
        actif = 1;
        // Room for a whole redraw of a large terminal, so the frames do not grow it one by one.
        tampon.reserve(std::size_t(1) << 18);
        aspect = reglages.aspect;
        profondeur = profondeur_annoncee();
        couleurs = couleurs_terminal(profondeur);
        return true;
    }

    bool montre(const std::uint8_t* image, std::string& erreur) override {
        if (!actif) return true;
        winsize w{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0) {
            w.ws_col = 80;
            w.ws_row = 24;
        }
        // A new size: the terminal may have moved or dropped what it showed, so all again.
        if (w.ws_col != cadre.colonnes || w.ws_row != cadre.lignes) {
            cadre = cadre_terminal(w.ws_col, w.ws_row, aspect);
            affichees.clear();
        }
        echantillonne(image, cadre, couleurs, nouvelles);
        tampon.clear();
        code_mise_a_jour(affichees, nouvelles, cadre, profondeur, pinceau, tampon);
        int e = 0;
        if (!ecrit_tout(STDOUT_FILENO, tampon.data(), tampon.size(), e)) {
            erreur = cause("cannot write", e);
            return false;
        }
        affichees.swap(nouvelles);
        return true;
    }

    bool touche() override {
        int n = 0;
        return actif && ioctl(entree, FIONREAD, &n) == 0 && n > 0;
    }

    void ferme() override {
        if (!actif) return;
        int e = 0;
        ecrit_tout(STDOUT_FILENO, fin_graphique, sizeof fin_graphique - 1, e);
        tcsetattr(entree, TCSANOW, &origine);
        // Cleared only now: a second signal meanwhile finds the restore still to do.
        actif = 0;
        lache_entree();
    }

    void urgence() override {
        if (!actif) return;
        ssize_t ignore = write(STDOUT_FILENO, fin_abrupte, sizeof fin_abrupte - 1);
        (void)ignore;
        tcsetattr(entree, TCSANOW, &origine);
    }

  private:
    void lache_entree() {
        if (entree_ouverte) close(entree);
        entree_ouverte = false;
    }

    int entree = -1;
    bool entree_ouverte = false; // /dev/tty, opened here
    termios origine{};
    volatile std::sig_atomic_t actif = 0;
    Aspect aspect = Aspect::crt_4_3;
    Profondeur profondeur = Profondeur::xterm_256;
    std::array<std::uint32_t, 256> couleurs{};
    Cadre cadre;
    std::vector<Cellule> affichees, nouvelles; // empty affichees: the screen must be redrawn
    Pinceau pinceau;
    std::string tampon;
};

} // namespace

std::unique_ptr<Affichage> cree_terminal() { return std::make_unique<Terminal>(); }

} // namespace pc
