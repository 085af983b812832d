// PNG recordings: 320x200, 8-bit indexed through the default palette. A path with an integer
// field gives one file per presented frame, numbered from 0; a plain path gives the last one.
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

#include "platform/enregistreur.h"
#include "platform/palette.h"
#include "platform/sortie_fichier.h"

namespace pc {
namespace {

constexpr int largeur = 320, hauteur = 200;
constexpr std::size_t taille_image = std::size_t(largeur) * hauteur;

// The path's integer field, taken apart once so that naming a frame formats nothing the user
// wrote.
struct Motif {
    std::string avant, apres;
    bool zeros = false;
    std::size_t chiffres_min = 0;

    std::string nom(std::uint64_t numero) const {
        std::string chiffres = std::to_string(numero);
        if (chiffres.size() < chiffres_min)
            chiffres.insert(0, chiffres_min - chiffres.size(), zeros ? '0' : ' ');
        return avant + chiffres + apres;
    }
};

Motif decoupe(const std::string& chemin) {
    Motif m;
    std::size_t i = chemin.find('%');
    m.avant = chemin.substr(0, i);
    std::size_t j = i + 1;
    if (chemin[j] == '0') m.zeros = true, ++j;
    while (chemin[j] >= '0' && chemin[j] <= '9')
        m.chiffres_min = m.chiffres_min * 10 + std::size_t(chemin[j++] - '0');
    m.apres = chemin.substr(j + 1);
    return m;
}

struct Ecriture {
    SortieFichier* sortie;
    std::string erreur; // the cause of a failed write, when the output failed
};

void ecrit_octets(png_structp png, png_bytep octets, png_size_t taille) {
    auto* e = static_cast<Ecriture*>(png_get_io_ptr(png));
    if (!e->sortie->ecrit(octets, taille, e->erreur)) png_error(png, "write failed");
}

void vide(png_structp) {}

void sur_erreur(png_structp png, png_const_charp message) {
    auto* e = static_cast<Ecriture*>(png_get_error_ptr(png));
    if (e->erreur.empty()) e->erreur = e->sortie->chemin() + ": cannot encode PNG: " + message;
    png_longjmp(png, 1);
}

void sur_avertissement(png_structp, png_const_charp) {}

// libpng reports failures by a long jump: no object with a destructor may live in this frame.
bool encode(png_structp png, png_infop info, const std::uint8_t* pixels,
            const png_color* couleurs) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, largeur, hauteur, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, couleurs, 256);
    // Filters do not help indexed pictures; the deflater does all the work.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < hauteur; ++y) png_write_row(png, pixels + std::size_t(y) * largeur);
    png_write_end(png, info);
    return true;
}

// Writes one whole picture into an opened output and puts it in place.
bool ecrit_png(SortieFichier& sortie, const std::uint8_t* pixels, std::string& erreur) {
    static const std::vector<png_color> couleurs = [] {
        std::vector<png_color> c;
        for (const Couleur& p : palette_vga) c.push_back({p.r, p.g, p.b});
        return c;
    }();
    Ecriture e{&sortie, {}};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &e, sur_erreur, sur_avertissement);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (!info) {
        e.erreur = sortie.chemin() + ": cannot encode PNG: out of memory";
    } else {
        png_set_write_fn(png, &e, ecrit_octets, vide);
        ok = encode(png, info, pixels, couleurs.data());
    }
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        erreur = e.erreur;
        sortie.abandonne();
        return false;
    }
    return sortie.termine(erreur);
}

class EnregistreurPng final : public Enregistreur {
  public:
    bool ouvre(const std::string& chemin, const Reglages&, std::string& erreur) override {
        bool champ = false;
        if (!motif_png(chemin, champ)) {
            erreur = chemin + ": a PNG path holds at most one integer field (such as %04d) "
                              "and no other %";
            return false;
        }
        chemin_ = chemin;
        par_image_ = champ;
        if (par_image_)
            motif_ = decoupe(chemin);
        else
            derniere_.reserve(taille_image); // kept frame by frame, allocated once, here
        // The first file is created now, so that a path that cannot be made stops the run
        // before it starts.
        return sortie_.ouvre(nom(0), erreur);
    }

    bool image(const std::uint8_t* pixels, std::string& erreur) override {
        if (!par_image_) {
            derniere_.assign(pixels, pixels + taille_image);
            return true;
        }
        if (numero_ > 0 && !sortie_.ouvre(nom(numero_), erreur)) return false;
        ++numero_;
        return ecrit_png(sortie_, pixels, erreur);
    }

    bool termine(std::string& erreur) override {
        if (par_image_) {
            sortie_.abandonne(); // opened for frame 0 and never written when there was none
            return true;
        }
        if (derniere_.empty()) {
            sortie_.abandonne();
            erreur = chemin_ + ": no frame was presented, so there is no last frame to write";
            return false;
        }
        return ecrit_png(sortie_, derniere_.data(), erreur);
    }

    void abandonne() override { sortie_.abandonne(); }

  private:
    std::string nom(std::uint64_t numero) const {
        return par_image_ ? motif_.nom(numero) : chemin_;
    }

    std::string chemin_;
    bool par_image_ = false;
    Motif motif_;
    std::uint64_t numero_ = 0;
    std::vector<std::uint8_t> derniere_;
    SortieFichier sortie_;
};

} // namespace

std::unique_ptr<Enregistreur> cree_enregistreur_png() {
    return std::make_unique<EnregistreurPng>();
}

} // namespace pc
