// The desktop window: video memory through the default palette, at the picture's shape,
// scaled nearest-neighbour and letterboxed, refreshed when the stand-in says so and never
// faster; keys and the close button are the keyboard.
#include <SDL.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/affichage.h"
#include "platform/palette.h"
#include "platform/window/cadre.h"

namespace pc {
namespace {

constexpr int largeur_image = 320, hauteur_image = 200;
constexpr std::size_t taille_image = largeur_image * hauteur_image;

// Keys that only change what other keys mean, the lock keys among them: pressed alone they put
// nothing in the keyboard buffer of the old PC either.
bool est_modificateur(const SDL_Keysym& k) {
    switch (k.sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
        return true;
    case SDLK_UNKNOWN:
        // No symbol in the layout: the physical key decides.
        return (k.scancode >= SDL_SCANCODE_LCTRL && k.scancode <= SDL_SCANCODE_RGUI) ||
               k.scancode == SDL_SCANCODE_MODE;
    default:
        return false;
    }
}

// A GL that rasterises on the processor (Mesa's llvmpipe under Xvfb, in a virtual machine,
// over remote X) costs several times what SDL's own software renderer needs for this one
// scaled copy.
bool gl_sur_processeur(SDL_Renderer* rendu) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(rendu, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using ChaineGL = const unsigned char* (*)(unsigned int);
    auto chaine = reinterpret_cast<ChaineGL>(SDL_GL_GetProcAddress("glGetString"));
    if (!chaine) return false;
    constexpr unsigned int gl_renderer = 0x1F01;
    auto nom = reinterpret_cast<const char*>(chaine(gl_renderer));
    return nom && (std::strstr(nom, "llvmpipe") || std::strstr(nom, "softpipe") ||
                   std::strstr(nom, "Software Rasterizer"));
}

bool est_bascule_plein_ecran(const SDL_Keysym& k) {
    if (k.sym == SDLK_F11) return true;
    return (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT);
}

class Fenetre final : public Affichage {
  public:
    ~Fenetre() override { ferme(); }

    bool ouvre(const Reglages& reglages, const char* titre, std::string& erreur) override {
        aspect = reglages.aspect;
        std::string ou;
        if (!choisit_pilote(ou, erreur)) return false;
        // The stand-in has its own signal handlers, and SDL's default of asking compositors to
        // step aside would disturb the whole desktop for a window.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return echoue(("cannot open a window" + ou).c_str(), erreur);
        video_ouverte = true;

        SDL_Rect bureau{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &bureau) != 0) SDL_GetDisplayBounds(0, &bureau);
        Cadre taille = taille_initiale(aspect, bureau.w, bureau.h);
        // Hidden until it can draw, and made for GL from the start where GL exists: a GL
        // renderer on a window that was not would have SDL destroy it and make another, a
        // flash on the desktop and a different window for anything that found the first.
        Uint32 options = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
        if (reglages.plein_ecran) options |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        fenetre = SDL_CreateWindow(titre, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   taille.largeur, taille.hauteur, options | SDL_WINDOW_OPENGL);
        if (!fenetre)
            fenetre = SDL_CreateWindow(titre, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       taille.largeur, taille.hauteur, options);
        if (!fenetre) return echoue("cannot open a window", erreur);
        if (reglages.plein_ecran) SDL_ShowCursor(SDL_DISABLE);
        // No vsync: the stand-in paces the refreshes, and a present that waited for the
        // monitor would fight that pacing.
        rendu = SDL_CreateRenderer(fenetre, -1, 0);
        const char* choisi = std::getenv("SDL_RENDER_DRIVER");
        if (rendu && !(choisi && *choisi) && gl_sur_processeur(rendu)) {
            SDL_DestroyRenderer(rendu);
            // Straight to the window's own pixels, with no GL texture in between.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            rendu = SDL_CreateRenderer(fenetre, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!rendu) return echoue("cannot draw in the window", erreur);
        if (!cree_texture()) return echoue("cannot draw in the window", erreur);
        SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
        if (!format) return echoue("cannot draw in the window", erreur);
        for (int i = 0; i < 256; ++i)
            couleurs[i] = SDL_MapRGB(format, palette_vga[i].r, palette_vga[i].g, palette_vga[i].b);
        SDL_FreeFormat(format);
        SDL_ShowWindow(fenetre);
        return true;
    }

    bool montre(const std::uint8_t* image, std::string& erreur) override {
        // An unchanged picture is already on screen, unless the window asked for a redraw.
        if (a_une_image && std::memcmp(image, derniere.data(), taille_image) == 0 && !a_redessiner)
            return true;
        std::memcpy(derniere.data(), image, taille_image);
        a_une_image = true;
        if (!charge_texture()) return echoue("cannot draw in the window", erreur);
        dessine();
        return true;
    }

    bool touche() override {
        pompe();
        return touche_attend;
    }

    void attend(horloge::time_point echeance) override {
        for (;;) {
            auto maintenant = horloge::now();
            if (maintenant >= echeance) break;
            auto reste =
                std::chrono::duration_cast<std::chrono::milliseconds>(echeance - maintenant);
            if (reste.count() < 1) {
                // Less than the event wait can measure: the last stretch is a plain sleep.
                dort_jusqua(echeance);
                break;
            }
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, int(reste.count()))) traite(e);
        }
        pompe();
    }

    void ferme() override {
        if (texture) SDL_DestroyTexture(texture);
        if (rendu) SDL_DestroyRenderer(rendu);
        if (fenetre) SDL_DestroyWindow(fenetre);
        texture = nullptr;
        rendu = nullptr;
        fenetre = nullptr;
        if (video_ouverte) SDL_Quit();
        video_ouverte = false;
    }

  private:
    // A window belongs on a desktop: the display servers named in the environment, and no
    // console or off-screen stand-ins that SDL would otherwise fall back on. A driver the user
    // names is taken as it is.
    static bool choisit_pilote(std::string& ou, std::string& erreur) {
        const char* pilote = std::getenv("SDL_VIDEODRIVER");
        if (pilote && *pilote) return true;
        const char* x = std::getenv("DISPLAY");
        const char* w = std::getenv("WAYLAND_DISPLAY");
        std::string pilotes;
        if (x && *x) {
            pilotes = "x11";
            ou = std::string(" on display ") + x;
        }
        const char* dossier = std::getenv("XDG_RUNTIME_DIR");
        // A relative Wayland display lives in XDG_RUNTIME_DIR; without it the Wayland library
        // would only print a complaint of its own.
        bool wayland_joignable = w && *w && (w[0] == '/' || (dossier && *dossier));
        if (wayland_joignable) {
            pilotes += pilotes.empty() ? "wayland" : ",wayland";
            ou += std::string(ou.empty() ? " on " : " or ") + "Wayland display " + w;
        } else if (w && *w && pilotes.empty()) {
            erreur = std::string("window: cannot open a window on Wayland display ") + w +
                     ": XDG_RUNTIME_DIR is unset";
            return false;
        }
        if (pilotes.empty()) {
            erreur = "window: cannot open a window: no display server (DISPLAY and "
                     "WAYLAND_DISPLAY are unset)";
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, pilotes.c_str());
        return true;
    }

    bool echoue(const char* quoi, std::string& erreur) {
        erreur = std::string("window: ") + quoi + ": " + SDL_GetError();
        ferme();
        return false;
    }

    bool cree_texture() {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(rendu, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    largeur_image, hauteur_image);
        if (!texture) return false;
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        return true;
    }

    bool charge_texture() {
        void* pixels;
        int pas;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pas) != 0) return false;
        for (int y = 0; y < hauteur_image; ++y) {
            auto* ligne = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pas);
            const std::uint8_t* source = derniere.data() + y * largeur_image;
            for (int x = 0; x < largeur_image; ++x)
                ligne[x] = couleurs[source[x]];
        }
        SDL_UnlockTexture(texture);
        return true;
    }

    // The drawable size, not the window's, so that a HiDPI screen gets every pixel it has.
    void dessine() {
        a_redessiner = false;
        int l = 0, h = 0;
        SDL_GetRendererOutputSize(rendu, &l, &h);
        Cadre c = cadre_image(aspect, l, h);
        SDL_Rect ou{c.x, c.y, c.largeur, c.hauteur};
        SDL_SetRenderDrawColor(rendu, 0, 0, 0, 255);
        SDL_RenderClear(rendu);
        if (a_une_image) SDL_RenderCopy(rendu, texture, nullptr, &ou);
        SDL_RenderPresent(rendu);
    }

    void bascule_plein_ecran() {
        bool plein = SDL_GetWindowFlags(fenetre) & SDL_WINDOW_FULLSCREEN;
        SDL_SetWindowFullscreen(fenetre, plein ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(plein ? SDL_ENABLE : SDL_DISABLE);
        a_redessiner = true;
    }

    void traite(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            touche_attend = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                touche_attend = true;
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                     e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                a_redessiner = true;
            break;
        case SDL_KEYDOWN:
            if (est_bascule_plein_ecran(e.key.keysym)) {
                if (!e.key.repeat) bascule_plein_ecran();
            } else if (!est_modificateur(e.key.keysym)) {
                touche_attend = true;
            }
            break;
        case SDL_TEXTINPUT:
            // A character composed by an input method may come without a key of its own.
            touche_attend = true;
            break;
        case SDL_RENDER_DEVICE_RESET:
            // Every texture is gone with the device.
            if (cree_texture() && a_une_image) charge_texture();
            a_redessiner = true;
            break;
        default:
            break;
        }
    }

    // Everything waiting, then the redraw it asked for, so a resized or uncovered window is
    // right at once even at a slow refresh rate.
    void pompe() {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            traite(e);
        if (a_redessiner && rendu) dessine();
    }

    Aspect aspect = Aspect::crt_4_3;
    bool video_ouverte = false;
    SDL_Window* fenetre = nullptr;
    SDL_Renderer* rendu = nullptr;
    SDL_Texture* texture = nullptr;
    std::array<Uint32, 256> couleurs{};
    std::array<std::uint8_t, taille_image> derniere{};
    bool a_une_image = false;
    bool a_redessiner = false;
    bool touche_attend = false; // sticky: a keystroke stays waiting until the run ends
};

} // namespace

std::unique_ptr<Affichage> cree_fenetre() {
    return std::make_unique<Fenetre>();
}

} // namespace pc
