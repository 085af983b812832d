#include "platform/sortie_fichier.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

namespace {

// The temporary file in progress, as a signal handler may read it: a fixed buffer, marked valid
// only once complete. Outputs are written one at a time, so one slot serves.
char temporaire_en_cours[4096];
volatile std::sig_atomic_t temporaire_valide = 0;

void note_temporaire(const std::string& chemin) {
    temporaire_valide = 0;
    if (chemin.empty() || chemin.size() >= sizeof temporaire_en_cours) return;
    std::memcpy(temporaire_en_cours, chemin.c_str(), chemin.size() + 1);
    temporaire_valide = 1;
}

} // namespace

void efface_temporaire_en_urgence() {
    if (temporaire_valide) unlink(temporaire_en_cours);
}

SortieFichier::~SortieFichier() { abandonne(); }

bool SortieFichier::echoue(const char* quoi, int code, std::string& erreur) {
    erreur = chemin_ + ": " + quoi + std::strerror(code);
    return false;
}

bool SortieFichier::ouvre(const std::string& chemin, std::string& erreur) {
    abandonne();
    chemin_ = chemin;
    struct stat etat;
    int fd;
    if (stat(chemin.c_str(), &etat) == 0 && !S_ISREG(etat.st_mode)) {
        if (S_ISDIR(etat.st_mode)) return echoue("", EISDIR, erreur);
        fd = open(chemin.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return echoue("cannot open: ", errno, erreur);
    } else {
        std::string modele = chemin + ".XXXXXX";
        fd = mkostemp(modele.data(), O_CLOEXEC);
        if (fd < 0) return echoue("cannot create: ", errno, erreur);
        // mkstemp makes the file private; give it the mode a new file would get.
        mode_t masque = umask(0);
        umask(masque);
        fchmod(fd, 0666 & ~masque);
        temporaire_ = modele;
        note_temporaire(temporaire_);
    }
    flux_ = fdopen(fd, "wb");
    if (!flux_) {
        int code = errno;
        close(fd);
        abandonne();
        return echoue("cannot open: ", code, erreur);
    }
    constexpr std::size_t taille_tampon = 1 << 16;
    if (!tampon_) tampon_ = std::make_unique<char[]>(taille_tampon);
    std::setvbuf(flux_, tampon_.get(), _IOFBF, taille_tampon);
    return true;
}

bool SortieFichier::ecrit(const void* octets, std::size_t taille, std::string& erreur) {
    if (!flux_) return echoue("write failed: ", EBADF, erreur);
    if (std::fwrite(octets, 1, taille, flux_) != taille) {
        int code = errno ? errno : EIO;
        return echoue("write failed: ", code, erreur);
    }
    return true;
}

bool SortieFichier::termine(std::string& erreur) {
    if (!flux_) return echoue("write failed: ", EBADF, erreur);
    errno = 0;
    bool ok = std::fflush(flux_) == 0 && !std::ferror(flux_);
    int code = errno ? errno : EIO;
    if (ok && !temporaire_.empty() && fsync(fileno(flux_)) != 0) {
        ok = false;
        code = errno;
    }
    if (std::fclose(flux_) != 0 && ok) {
        ok = false;
        code = errno;
    }
    flux_ = nullptr;
    if (!ok) {
        abandonne();
        return echoue("write failed: ", code, erreur);
    }
    if (!temporaire_.empty()) {
        if (std::rename(temporaire_.c_str(), chemin_.c_str()) != 0) {
            code = errno;
            abandonne();
            return echoue("cannot rename into place: ", code, erreur);
        }
        note_temporaire("");
        temporaire_.clear();
    }
    return true;
}

void SortieFichier::abandonne() {
    if (flux_) {
        std::fclose(flux_);
        flux_ = nullptr;
    }
    if (!temporaire_.empty()) {
        note_temporaire("");
        unlink(temporaire_.c_str());
        temporaire_.clear();
    }
}

} // namespace pc
