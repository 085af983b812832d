// The desktop window: video memory through the default palette, at the picture's shape,
// scaled nearest-neighbour and letterboxed, refreshed when the stand-in says so and never
// faster; keys and the close button are the keyboard.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/affichage.h"
#include "platform/palette.h"
#include "platform/window/cadre.h"
#include "platform/window/echelle.h"

namespace pc {
namespace {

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
// over remote X) costs several times what writing the window's own pixels needs for this one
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

// GL reaches a GPU only through a device node; with none, all it could offer is a rasteriser
// on the processor, and merely loading it costs as much processor time as the first few
// seconds of refreshes written straight into the window. On X11 the window then has pixels
// of its own to write. A renderer the user names may need GL, and gets it.
bool gl_utile() {
    const char* choisi = std::getenv("SDL_RENDER_DRIVER");
    if (choisi && *choisi) return true;
    const char* pilote = SDL_GetCurrentVideoDriver();
    if (!pilote || std::strcmp(pilote, "x11") != 0) return true;
    for (const char* noeud : {"/dev/dri", "/dev/nvidiactl", "/dev/nvidia0"})
        if (access(noeud, F_OK) == 0) return true;
    return false;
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
        // Hidden until it can draw, and made for GL from the start where GL may help: a GL
        // renderer on a window that was not would have SDL destroy it and make another, a
        // flash on the desktop and a different window for anything that found the first.
        Uint32 options = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
        if (reglages.plein_ecran) options |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (gl_utile())
            fenetre = SDL_CreateWindow(titre, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       taille.largeur, taille.hauteur, options | SDL_WINDOW_OPENGL);
        if (!fenetre)
            fenetre = SDL_CreateWindow(titre, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       taille.largeur, taille.hauteur, options);
        if (!fenetre) return echoue("cannot open a window", erreur);
        if (reglages.plein_ecran) SDL_ShowCursor(SDL_DISABLE);
        if (!choisit_dessin()) return echoue("cannot draw in the window", erreur);
        if (rendu) {
            SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
            if (!format) return echoue("cannot draw in the window", erreur);
            prend_couleurs(format);
            SDL_FreeFormat(format);
        }
        SDL_ShowWindow(fenetre);
        connexion = connexion_x11(fenetre);
        return true;
    }

    bool montre(const std::uint8_t* image, std::string& erreur) override {
        if (!rendu) {
            if (!dessine_surface(image)) return echoue("cannot draw in the window", erreur);
            return true;
        }
        // An unchanged picture is already on screen, unless the window asked for a redraw.
        if (a_une_image && !a_redessiner && std::memcmp(image, derniere.data(), taille_image) == 0)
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
        if (connexion >= 0) return attend_connexion(echeance);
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

    // Asleep on the display server's connection until the deadline or an event, to the
    // nanosecond: one wake-up a refresh where SDL's wait, counted in milliseconds, takes two.
    void attend_connexion(horloge::time_point echeance) {
        for (;;) {
            if (evenements_caches || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
                pompe();
                continue;
            }
            auto reste = echeance - horloge::now();
            if (reste <= horloge::duration::zero()) return;
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(reste).count();
            timespec delai{time_t(ns / 1000000000), long(ns % 1000000000)};
            pollfd p{connexion, POLLIN, 0};
            if (ppoll(&p, 1, &delai, nullptr) == 0) return;
            // Something arrived, or a signal cut the sleep short: a look costs little.
            evenements_caches = true;
        }
    }

    // The X11 connection's descriptor, or -1 on other display servers.
    static int connexion_x11(SDL_Window* f) {
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(f, &info) && info.subsystem == SDL_SYSWM_X11)
            return ConnectionNumber(info.info.x11.display);
#else
        (void)f;
#endif
        return -1;
    }

    void ferme() override {
        if (texture) SDL_DestroyTexture(texture);
        if (rendu) SDL_DestroyRenderer(rendu);
        if (fenetre) SDL_DestroyWindow(fenetre);
        texture = nullptr;
        rendu = nullptr;
        fenetre = nullptr;
        surface = nullptr;
        connexion = -1;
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

    // No vsync: the stand-in paces the refreshes, and a present that waited for the monitor
    // would fight that pacing. A renderer of the user's choosing, or one on a GPU, draws;
    // with none, the picture goes straight into the window's own pixels, which SDL's
    // software renderer would clear and stretch whole at every refresh.
    bool choisit_dessin() {
        if (SDL_GetWindowFlags(fenetre) & SDL_WINDOW_OPENGL) {
            rendu = SDL_CreateRenderer(fenetre, -1, 0);
            const char* choisi = std::getenv("SDL_RENDER_DRIVER");
            if (rendu && ((choisi && *choisi) || !gl_sur_processeur(rendu))) return cree_texture();
            if (rendu) SDL_DestroyRenderer(rendu);
            rendu = nullptr;
        }
        // The window's pixels as the display server takes them (shared memory on X11), with
        // no GL texture in between.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Surface* s = SDL_GetWindowSurface(fenetre)) {
            int octets = s->format->BytesPerPixel;
            if (octets == 2 || octets == 4) return true;
            // An uncommon pixel size: SDL's renderer knows how to write it.
            rendu = SDL_CreateRenderer(fenetre, -1, SDL_RENDERER_SOFTWARE);
        } else {
            // No pixels of its own (a driver that only has GL): the GL renderer after all.
            rendu = SDL_CreateRenderer(fenetre, -1, 0);
        }
        return rendu && cree_texture();
    }

    void prend_couleurs(const SDL_PixelFormat* format) {
        for (int i = 0; i < 256; ++i)
            couleurs[i] = SDL_MapRGB(format, palette_vga[i].r, palette_vga[i].g, palette_vga[i].b);
        noir = SDL_MapRGB(format, 0, 0, 0);
        for (int i = 0; i < 256; ++i) couleurs16[i] = Uint16(couleurs[i]);
    }

    // Only the pixels that changed since the last picture are written and sent, unless the
    // window's pixels are new (a first draw, a resize, a full-screen toggle) or were
    // uncovered: then all of them, bars included; an unchanged picture sends nothing. The
    // drawable size is the surface's, every pixel a HiDPI screen has. The image may be the
    // last picture itself, for a redraw.
    bool dessine_surface(const std::uint8_t* image) {
        evenements_caches = true;
        SDL_Surface* s = SDL_GetWindowSurface(fenetre);
        if (!s) return false;
        bool entier =
            a_redessiner || s != surface || s->w != largeur_surface || s->h != hauteur_surface;
        a_redessiner = false;
        if (entier) {
            surface = s;
            largeur_surface = s->w;
            hauteur_surface = s->h;
            prend_couleurs(s->format);
            prepare_echelle(echelle, cadre_image(aspect, s->w, s->h));
        }
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
        Zone z = s->format->BytesPerPixel == 4
                     ? ecrit(s, entier, image, couleurs.data(), noir)
                     : ecrit(s, entier, image, couleurs16.data(), Uint16(noir));
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        a_une_image = true;
        if (entier) return SDL_UpdateWindowSurface(fenetre) == 0;
        Cadre f = zone_fenetre(echelle, z);
        if (f.largeur <= 0 || f.hauteur <= 0) return true;
        SDL_Rect r{f.x, f.y, f.largeur, f.hauteur};
        return SDL_UpdateWindowSurfaceRects(fenetre, &r, 1) == 0;
    }

    template <typename Pixel>
    Zone ecrit(SDL_Surface* s, bool entier, const std::uint8_t* image, const Pixel* c, Pixel fond) {
        auto* pixels = static_cast<std::uint8_t*>(s->pixels);
        if (!entier) return ecrit_changements(echelle, derniere.data(), image, c, pixels, s->pitch);
        ecrit_bandes(echelle, s->w, s->h, fond, pixels, s->pitch);
        ecrit_zone(echelle, toute_l_image, image, c, pixels, s->pitch);
        if (image != derniere.data()) std::memcpy(derniere.data(), image, taille_image);
        return toute_l_image;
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
            for (int x = 0; x < largeur_image; ++x) ligne[x] = couleurs[source[x]];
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
        evenements_caches = true;
    }

    void bascule_plein_ecran() {
        bool plein = SDL_GetWindowFlags(fenetre) & SDL_WINDOW_FULLSCREEN;
        SDL_SetWindowFullscreen(fenetre, plein ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        evenements_caches = true;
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
            if (rendu && cree_texture() && a_une_image) charge_texture();
            a_redessiner = true;
            break;
        default:
            break;
        }
    }

    // Everything waiting, then the redraw it asked for, so a resized or uncovered window is
    // right at once even at a slow refresh rate.
    void pompe() {
        evenements_caches = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) traite(e);
        if (!a_redessiner || !fenetre) return;
        if (rendu)
            dessine();
        else if (!dessine_surface(derniere.data()))
            a_redessiner = true; // tried again at the next refresh, which reports the failure
    }

    Aspect aspect = Aspect::crt_4_3;
    bool video_ouverte = false;
    SDL_Window* fenetre = nullptr;
    SDL_Renderer* rendu = nullptr;
    SDL_Texture* texture = nullptr;
    // Written straight into the window: the surface last drawn, and where the picture is in it.
    SDL_Surface* surface = nullptr;
    int connexion = -1;
    // Talking to the display server reads what it sent meanwhile into the client library,
    // where the connection no longer shows it: until the next look at the events, a wait
    // must not sleep on the connection alone.
    bool evenements_caches = false;
    int largeur_surface = 0, hauteur_surface = 0;
    Echelle echelle;
    Uint32 noir = 0;
    std::array<Uint32, 256> couleurs{};
    std::array<Uint16, 256> couleurs16{};
    std::array<std::uint8_t, taille_image> derniere{};
    bool a_une_image = false;
    bool a_redessiner = false;
    bool touche_attend = false; // sticky: a keystroke stays waiting until the run ends
};

} // namespace

std::unique_ptr<Affichage> cree_fenetre() { return std::make_unique<Fenetre>(); }

} // namespace pc
