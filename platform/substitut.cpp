// The stand-in PC: the mode switch opens and closes the chosen display and recorder, the status
// port paces refreshes and hands each one to them, and the keyboard poll gathers every source
// of keystrokes.
#include "platform/substitut.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/affichage.h"
#include "platform/enregistreur.h"
#include "platform/pc.h"
#include "platform/reglages.h"
#include "platform/sortie_fichier.h"

namespace pc {
namespace {

constexpr std::size_t taille_image = 64000;

Reglages reglages;
std::unique_ptr<Affichage> affichage;
std::unique_ptr<Enregistreur> enregistreur;
bool en_mode_13h = false;
bool affichage_muet = false;   // display none: progress goes to a terminal on stderr
bool image_en_attente = false; // presented since the last refresh, not yet recorded
std::uint64_t presentees = 0;  // retraces seen by the program, each followed by a present
std::uint64_t enregistrees = 0;
bool ligne_progression = false;    // a progress line is on stderr and not yet ended
bool en_echec = false;             // a display or recorder failed: the run ends, exit status 1
std::vector<std::string> messages; // said once the screen is given back

horloge::time_point origine;
double periode_ns = 0;     // 0: no pacing
std::int64_t prochain = 0; // index of the next refresh, counted from origine

volatile std::sig_atomic_t signal_recu = 0;
volatile std::sig_atomic_t arret_en_cours = 0;
// The open display as the signal handler may reach it: set once it is open, cleared once it has
// given the screen back.
Affichage* volatile affichage_urgence = nullptr;

enum class Entree { rien, flot, fichier };
Entree entree = Entree::rien;

const char* nom_programme() { return program_invocation_short_name; }

void dit(const std::string& ligne) {
    std::fprintf(stderr, "%s: %s\n", nom_programme(), ligne.c_str());
}

// During the run the screen may be a terminal in graphics use: keep what is to be said.
void signale(const std::string& ligne) {
    if (en_mode_13h)
        messages.push_back(ligne);
    else
        dit(ligne);
}

// The first signal is a keystroke: the run ends through its own shut-down. One more while that
// keystroke is still pending, or any during the shut-down, means the user will not wait: the
// screen is given back with async-signal-safe calls only, no partial recording is left, and
// the program ends at once as the signal would have ended it.
void sur_signal(int s) {
    if (signal_recu || arret_en_cours) {
        if (Affichage* a = affichage_urgence) a->urgence();
        efface_temporaire_en_urgence();
        _exit(128 + s);
    }
    signal_recu = s;
}

void arme_signaux() {
    struct sigaction sa {};
    sa.sa_handler = sur_signal;
    // A signal must not fail a write in progress (a recording into a pipe): restart it.
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, s);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
    // A closed output shows up as a failed write, which ends the run properly.
    std::signal(SIGPIPE, SIG_IGN);
}

void classe_entree() {
    struct stat etat;
    if (fstat(STDIN_FILENO, &etat) != 0)
        entree = Entree::rien;
    else if (S_ISREG(etat.st_mode))
        entree = Entree::fichier;
    else
        entree = Entree::flot;
}

// Redirected standard input counts as the keyboard: data waiting is a keystroke, left unread.
bool entree_en_attente() {
    switch (entree) {
    case Entree::rien:
        return false;
    case Entree::flot: {
        int n = 0;
        return ioctl(STDIN_FILENO, FIONREAD, &n) == 0 && n > 0;
    }
    case Entree::fichier: {
        struct stat etat;
        off_t position = lseek(STDIN_FILENO, 0, SEEK_CUR);
        return position >= 0 && fstat(STDIN_FILENO, &etat) == 0 && position < etat.st_size;
    }
    }
    return false;
}

void progression(bool finale) {
    if (!affichage_muet || !enregistreur || !isatty(STDERR_FILENO)) return;
    static horloge::time_point derniere;
    auto maintenant = horloge::now();
    if (!finale && maintenant - derniere < std::chrono::milliseconds(100)) return;
    derniere = maintenant;
    if (reglages.frames_fixees)
        std::fprintf(stderr, "\r%s: recording %s: %llu of %llu frames", nom_programme(),
                     reglages.enregistrement.c_str(), (unsigned long long)enregistrees,
                     (unsigned long long)reglages.frames);
    else
        std::fprintf(stderr, "\r%s: recording %s: %llu frames", nom_programme(),
                     reglages.enregistrement.c_str(), (unsigned long long)enregistrees);
    ligne_progression = !finale;
    if (finale) std::fputc('\n', stderr);
}

void enregistre() {
    image_en_attente = false;
    if (!enregistreur) return;
    std::string erreur;
    if (!enregistreur->image(video_memory, erreur)) {
        signale(erreur);
        enregistreur->abandonne();
        enregistreur.reset();
        en_echec = true;
        return;
    }
    ++enregistrees;
    progression(false);
}

// A refresh begins: the display shows video memory, and the recorder takes the frame presented
// since the last one.
void rafraichit() {
    if (affichage) {
        std::string erreur;
        if (!affichage->montre(video_memory, erreur)) {
            signale(erreur);
            en_echec = true;
        }
    }
    if (image_en_attente) enregistre();
}

horloge::time_point instant(std::int64_t n) {
    return origine + std::chrono::nanoseconds(std::llround(double(n) * periode_ns));
}

std::unique_ptr<Affichage> ouvre_affichage(std::string& erreur) {
    const char* titre = nom_programme();
    auto essaie = [&](std::unique_ptr<Affichage> a, const char* nom) -> std::unique_ptr<Affichage> {
        if (!a) {
            erreur = std::string("the ") + nom + " display is not part of this build";
            return nullptr;
        }
        if (!a->ouvre(reglages, titre, erreur)) return nullptr;
        return a;
    };
    switch (reglages.affichage) {
    case ModeAffichage::aucun:
        affichage_muet = true;
        return essaie(cree_affichage_aucun(), "headless");
    case ModeAffichage::fenetre:
        return essaie(cree_fenetre(), "window");
    case ModeAffichage::terminal:
        return essaie(cree_terminal(), "terminal");
    case ModeAffichage::automatique:
        break;
    }
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (w && *w))
        if (auto a = essaie(cree_fenetre(), "window")) return a;
    if (isatty(STDOUT_FILENO))
        if (auto a = essaie(cree_terminal(), "terminal")) return a;
    affichage_muet = true;
    return essaie(cree_affichage_aucun(), "headless");
}

// A standard stream closed by whoever started the program would give its number to the next
// file opened (the recording), and whatever is meant for that stream would land in the file:
// each closed one is held open on /dev/null instead.
void garde_flux_standard() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int n = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (n >= 0 && n != fd) {
            dup2(n, fd);
            close(n);
        }
    }
}

void demarre() {
    garde_flux_standard();
    std::string erreur;
    auto lire = [](const char* nom) -> const char* { return std::getenv(nom); };
    if (!lit_reglages(lire, reglages, erreur)) {
        dit(erreur);
        std::exit(2);
    }
    arme_signaux();
    classe_entree();
    if (!reglages.enregistrement.empty()) {
        enregistreur = cree_enregistreur(reglages.enregistrement, erreur);
        if (!enregistreur || !enregistreur->ouvre(reglages.enregistrement, reglages, erreur)) {
            dit(erreur);
            std::exit(1);
        }
    }
    affichage = ouvre_affichage(erreur);
    if (!affichage) {
        if (enregistreur) enregistreur->abandonne();
        dit(erreur);
        std::exit(1);
    }
    affichage_urgence = affichage.get();
    en_mode_13h = true;
    std::memset(video_memory, 0, sizeof video_memory);
    periode_ns = reglages.rafraichissement > 0 ? 1e9 / reglages.rafraichissement : 0;
    origine = horloge::now();
    prochain = 1;
    rafraichit();
}

void arrete() {
    arret_en_cours = 1;
    if (image_en_attente) enregistre();
    if (enregistreur) {
        std::string erreur;
        progression(true);
        if (!enregistreur->termine(erreur)) {
            signale(erreur);
            en_echec = true;
        }
        enregistreur.reset();
    }
    if (affichage) {
        affichage->ferme();
        affichage_urgence = nullptr;
        affichage.reset();
    }
    en_mode_13h = false;
    // A recorder that failed cut the progress line short: the cause goes on a line of its own.
    if (ligne_progression) std::fputc('\n', stderr);
    ligne_progression = false;
    for (const auto& m : messages) dit(m);
    messages.clear();
    if (en_echec) std::exit(1);
}

} // namespace

void substitut_int10h(std::uint16_t ax) {
    if (ax >> 8 != 0x00) return; // only function 00h, set video mode
    switch (ax & 0x7F) {
    case 0x13:
        if (!en_mode_13h)
            demarre();
        else if (!(ax & 0x80))
            std::memset(video_memory, 0, sizeof video_memory);
        break;
    case 0x03:
        if (en_mode_13h) arrete();
        break;
    default:
        break;
    }
}

std::uint8_t substitut_inportb(std::uint16_t port) {
    if (port != vga_status_port) return 0xFF;
    if (!en_mode_13h) return vertical_retrace_bit;
    // The bit stays set from the start of a refresh until the program has seen it once; a read
    // while it is clear waits for the next refresh, asleep.
    if (periode_ns > 0) {
        auto maintenant = horloge::now();
        auto echeance = instant(prochain);
        if (maintenant < echeance) {
            affichage->attend(echeance);
            ++prochain;
        } else {
            // Refreshes went by while the program worked; the latest one is what it sees.
            auto ecart = std::chrono::duration_cast<std::chrono::nanoseconds>(maintenant - origine);
            prochain = std::int64_t(std::floor(double(ecart.count()) / periode_ns)) + 1;
        }
    }
    rafraichit();
    image_en_attente = true;
    ++presentees;
    return vertical_retrace_bit;
}

bool substitut_kbhit() {
    if (signal_recu || en_echec) return true;
    if (reglages.frames_fixees && en_mode_13h && presentees >= reglages.frames) return true;
    if (affichage && affichage->touche()) return true;
    return entree_en_attente();
}

} // namespace pc
