// GIF recordings: one animation that loops forever, the default palette as its colour table.
// Each frame after the first stores only the rectangle that changed since the frame before it.
// Marking the unchanged pixels inside it transparent was tried: it makes every file larger,
// since the background and the faces' insides are already long runs of one colour.
#include <algorithm>
#include <array>
#include <cstring>
#include <gif_lib.h>
#include <vector>

#include "platform/enregistreur.h"
#include "platform/palette.h"
#include "platform/record/cadence_gif.h"
#include "platform/sortie_fichier.h"

namespace pc {
namespace {

constexpr int largeur = 320, hauteur = 200;
constexpr std::size_t taille_image = std::size_t(largeur) * hauteur;

struct Rectangle {
    int x = 0, y = 0, l = 0, h = 0;
};

// The smallest rectangle holding every pixel that differs; 1x1 in the corner when none does,
// since a GIF frame holds at least one pixel.
Rectangle change(const std::uint8_t* avant, const std::uint8_t* apres) {
    int x0 = largeur, x1 = -1, y0 = hauteur, y1 = -1;
    for (int y = 0; y < hauteur; ++y) {
        const std::uint8_t* a = avant + std::size_t(y) * largeur;
        const std::uint8_t* b = apres + std::size_t(y) * largeur;
        if (std::memcmp(a, b, largeur) == 0) continue;
        int g = 0, d = largeur - 1;
        while (a[g] == b[g]) ++g;
        while (a[d] == b[d]) --d;
        x0 = std::min(x0, g), x1 = std::max(x1, d);
        if (y0 == hauteur) y0 = y;
        y1 = y;
    }
    if (x1 < 0) return {0, 0, 1, 1};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

class EnregistreurGif final : public Enregistreur {
  public:
    ~EnregistreurGif() override { abandonne(); }

    bool ouvre(const std::string& chemin, const Reglages& reglages, std::string& erreur) override {
        cadence_ = CadenceGif(reglages.rafraichissement);
        rectangle_.reserve(taille_image); // the largest changed rectangle, allocated once, here
        if (!sortie_.ouvre(chemin, erreur)) return false;
        int code = 0;
        gif_ = EGifOpen(this, ecrit_octets, &code);
        if (!gif_) return echoue(code, erreur);
        EGifSetGifVersion(gif_, true);
        GifColorType couleurs[256];
        for (int i = 0; i < 256; ++i)
            couleurs[i] = {palette_vga[i].r, palette_vga[i].g, palette_vga[i].b};
        ColorMapObject* table = GifMakeMapObject(256, couleurs);
        bool ok = table && EGifPutScreenDesc(gif_, largeur, hauteur, 8, 0, table) == GIF_OK;
        GifFreeMapObject(table);
        if (!ok || !boucle()) return echoue(gif_->Error, erreur);
        return true;
    }

    bool image(const std::uint8_t* pixels, std::string& erreur) override {
        std::uint64_t k = presentees_++;
        if (!cadence_.garde(k)) return true;
        // A kept frame waits until the next one is kept, which fixes how long it lasts.
        Retenue& r = retenues_[nb_retenues_++];
        std::memcpy(r.pixels.data(), pixels, taille_image);
        r.instant = cadence_.instant(k);
        if (nb_retenues_ < 3) return true;
        if (!ecrit_image(retenues_[0].pixels.data(), retenues_[1].instant - retenues_[0].instant))
            return echoue(gif_->Error, erreur);
        std::rotate(retenues_.begin(), retenues_.begin() + 1, retenues_.end());
        --nb_retenues_;
        return true;
    }

    bool termine(std::string& erreur) override {
        if (!gif_) return echoue(E_GIF_ERR_NOT_WRITEABLE, erreur);
        if (nb_retenues_ == 0) {
            abandonne();
            erreur = sortie_.chemin() + ": no frame was presented, so there is no GIF to write";
            return false;
        }
        // The last frame lasts until the run ended. Too close to the end to last 2 hundredths,
        // it is dropped and the one before lasts the longer.
        std::int64_t fin = cadence_.instant(presentees_);
        bool ok = true;
        if (nb_retenues_ == 2 && fin - retenues_[1].instant < CadenceGif::delai_minimal) {
            ok = ecrit_image(retenues_[0].pixels.data(), fin - retenues_[0].instant);
        } else {
            if (nb_retenues_ == 2)
                ok = ecrit_image(retenues_[0].pixels.data(),
                                 retenues_[1].instant - retenues_[0].instant);
            const Retenue& r = retenues_[nb_retenues_ - 1];
            ok = ok &&
                 ecrit_image(r.pixels.data(), std::max(fin - r.instant, CadenceGif::delai_minimal));
        }
        int code = ok ? E_GIF_SUCCEEDED : gif_->Error;
        int fermeture = E_GIF_SUCCEEDED;
        if (EGifCloseFile(gif_, &fermeture) != GIF_OK && ok) ok = false, code = fermeture;
        gif_ = nullptr;
        // giflib does not check the write of the trailer: the output tells.
        if (!ok || !erreur_ecriture_.empty()) return echoue(code, erreur);
        return sortie_.termine(erreur);
    }

    void abandonne() override {
        if (gif_) {
            abandon_ = true; // the trailer giflib writes on closing goes nowhere
            EGifCloseFile(gif_, nullptr);
            gif_ = nullptr;
        }
        sortie_.abandonne();
    }

  private:
    struct Retenue {
        std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(taille_image);
        std::int64_t instant = 0;
    };

    static int ecrit_octets(GifFileType* gif, const GifByteType* octets, int taille) {
        auto* e = static_cast<EnregistreurGif*>(gif->UserData);
        if (e->abandon_ || !e->erreur_ecriture_.empty()) return 0;
        if (!e->sortie_.ecrit(octets, std::size_t(taille), e->erreur_ecriture_)) return 0;
        return taille;
    }

    // The cause of a failure: the output's own when a write failed, else giflib's.
    bool echoue(int code, std::string& erreur) {
        erreur = erreur_ecriture_.empty()
                     ? sortie_.chemin() + ": cannot encode GIF: " + GifErrorString(code)
                     : erreur_ecriture_;
        abandonne();
        return false;
    }

    // The application extension that makes browsers play the animation for ever.
    bool boucle() {
        static const GifByteType repetitions[3] = {1, 0, 0}; // sub-block 1, count 0: for ever
        return EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
               EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK &&
               EGifPutExtensionBlock(gif_, 3, repetitions) == GIF_OK &&
               EGifPutExtensionTrailer(gif_) == GIF_OK;
    }

    bool ecrit_image(const std::uint8_t* pixels, std::int64_t delai) {
        Rectangle r{0, 0, largeur, hauteur};
        if (ecrites_ > 0) r = change(vu_.data(), pixels);
        rectangle_.clear();
        for (int y = r.y; y < r.y + r.h; ++y) {
            const std::uint8_t* ligne = pixels + std::size_t(y) * largeur + r.x;
            rectangle_.insert(rectangle_.end(), ligne, ligne + r.l);
            std::memcpy(vu_.data() + std::size_t(y) * largeur + r.x, ligne, std::size_t(r.l));
        }
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = int(std::min<std::int64_t>(delai, 65535));
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType controle[4];
        EGifGCBToExtension(&gcb, controle);
        ++ecrites_;
        return EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, controle) == GIF_OK &&
               EGifPutImageDesc(gif_, r.x, r.y, r.l, r.h, false, nullptr) == GIF_OK &&
               EGifPutLine(gif_, rectangle_.data(), int(rectangle_.size())) == GIF_OK;
    }

    SortieFichier sortie_;
    GifFileType* gif_ = nullptr;
    bool abandon_ = false;
    std::string erreur_ecriture_;
    CadenceGif cadence_{0};
    std::uint64_t presentees_ = 0;
    std::array<Retenue, 3> retenues_;
    int nb_retenues_ = 0;
    std::vector<std::uint8_t> vu_ = std::vector<std::uint8_t>(taille_image); // what a viewer shows
    std::vector<std::uint8_t> rectangle_;
    std::uint64_t ecrites_ = 0;
};

} // namespace

std::unique_ptr<Enregistreur> cree_enregistreur_gif() {
    return std::make_unique<EnregistreurGif>();
}

} // namespace pc
