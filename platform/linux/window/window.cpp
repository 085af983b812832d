// The desktop window: video memory through the default palette, at the picture's shape,
// scaled nearest-neighbour and letterboxed, refreshed when the stand-in says so and never
// faster; keys and the close button are the keyboard.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/common/palette.h"
#include "platform/linux/display/display.h"
#include "platform/linux/run/showable.h"
#include "platform/linux/window/layout.h"
#include "platform/linux/window/scaler.h"
#include "platform/linux/window/server_watch.h"

namespace pc::window {
namespace {

constexpr std::size_t image_size = image_width * image_height;

// Keys that only change what other keys mean, the lock keys among them: pressed alone they put
// nothing in the keyboard buffer of the old PC either.
bool is_modifier(const SDL_Keysym& k) {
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
bool gl_on_cpu(SDL_Renderer* render) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(render, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GlChain = const unsigned char* (*)(unsigned int);
    auto chain = reinterpret_cast<GlChain>(SDL_GL_GetProcAddress("glGetString"));
    if (!chain) return false;
    constexpr unsigned int gl_renderer = 0x1F01;
    auto name = reinterpret_cast<const char*>(chain(gl_renderer));
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                    std::strstr(name, "Software Rasterizer"));
}

// GL reaches a GPU only through a device node; with none, all it could offer is a rasteriser
// on the processor, and merely loading it costs as much processor time as the first few
// seconds of refreshes written straight into the window. On X11 the window then has pixels
// of its own to write. A renderer the user names may need GL, and gets it.
bool gl_useful() {
    const char* chosen = std::getenv("SDL_RENDER_DRIVER");
    if (chosen && *chosen) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return true;
    for (const char* node : {"/dev/dri", "/dev/nvidiactl", "/dev/nvidia0"})
        if (access(node, F_OK) == 0) return true;
    return false;
}

// Xlib ends the process itself when its connection to the server breaks, or when the server
// refuses a request (a window destroyed by another client, a picture too large to allocate),
// after lines of its own, and the exit would take the recording with it. Its handlers for
// those are replaced, through the library SDL loaded, so that the stand-in ends the run
// instead, the cause said on one line.
std::string server_lost_cause, server_silent_cause, server_shown;
// The connections the watch cuts when the server stops answering end here too.
ServerWatch server_watch;
unsigned long own_window = 0; // the window's X resource, once it has one

int on_server_lost(void*) {
    // Xlib also comes here when it could not allocate what a request needed.
    const std::string& cause = server_watch.has_cut() ? server_silent_cause
                               : errno == ENOMEM      ? std::string("out of memory")
                                                      : server_lost_cause;
    if (display_lost) display_lost(cause);
    _exit(1);
}

void* x_library() { return dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD); }

void watch_server(const char* name) {
    server_shown = name && *name ? " on display " + showable(name) : std::string();
    server_lost_cause = "window: lost the connection to the display server" + server_shown;
    server_silent_cause = "window: the display server" + server_shown + " stopped answering";
    void* x = x_library();
    if (!x) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x, "XSetIOErrorHandler")))
        set(on_server_lost);
    dlclose(x);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Requests that SDL expects may fail it guards with handlers of its own; any other refusal
// would have ended the process in Xlib's.
int on_request_refused(::Display* d, XErrorEvent* e) {
    std::string cause;
    if (own_window && e->resourceid == own_window &&
        (e->error_code == BadWindow || e->error_code == BadDrawable)) {
        cause = "window: the window was destroyed by another program" + server_shown;
    } else {
        char text[256] = "";
        void* x = x_library();
        using ErrorText = int (*)(::Display*, int, char*, int);
        if (auto describe = x ? reinterpret_cast<ErrorText>(dlsym(x, "XGetErrorText")) : nullptr)
            describe(d, e->error_code, text, sizeof text);
        cause = "window: the display server" + server_shown + " refused a request: " +
                (*text ? showable(text) : "error " + std::to_string(e->error_code));
    }
    if (display_lost) display_lost(cause);
    _exit(1);
}

// After SDL's start, which puts a handler of its own in place.
void watch_requests(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return;
    own_window = info.info.x11.window;
    void* x = x_library();
    if (!x) return;
    using Handler = int (*)(::Display*, XErrorEvent*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x, "XSetErrorHandler")))
        set(on_request_refused);
    dlclose(x);
}
#else
void watch_requests(SDL_Window*) {}
#endif

bool is_fullscreen_toggle(const SDL_Keysym& k) {
    if (k.sym == SDLK_F11) return true;
    return (k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT);
}

class Window final : public Display {
  public:
    ~Window() override { close(); }

    bool open(const Settings& settings, const char* title, std::string& error) override {
        aspect = settings.aspect;
        std::string where;
        if (!choose_driver(where, error)) return false;
        // The stand-in has its own signal handlers, and SDL's default of asking compositors to
        // step aside would disturb the whole desktop for a window.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        watch_server(std::getenv("DISPLAY"));
        if (!x_server.empty()) server_watch.start(x_server);
        WatchedCall call(server_watch);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return fail(("cannot open a window" + where).c_str(), error);
        video_open = true;

        SDL_Rect desktop{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
        Rect size = initial_size(aspect, desktop.w, desktop.h);
        // Hidden until it can draw, and made for GL from the start where GL may help: a GL
        // renderer on a window that was not would have SDL destroy it and make another, a
        // flash on the desktop and a different window for anything that found the first.
        Uint32 options = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
        if (settings.fullscreen) options |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (gl_useful())
            window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      size.width, size.height, options | SDL_WINDOW_OPENGL);
        if (!window)
            window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      size.width, size.height, options);
        if (!window) return fail("cannot open a window", error);
        watch_requests(window);
        if (settings.fullscreen) SDL_ShowCursor(SDL_DISABLE);
        if (!choose_drawing()) return fail("cannot draw in the window", error);
        if (render) {
            SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
            if (!format) return fail("cannot draw in the window", error);
            take_colours(format);
            SDL_FreeFormat(format);
        }
        SDL_ShowWindow(window);
        connection = x11_connection(window);
        return true;
    }

    bool show(const std::uint8_t* image, std::string& error) override {
        WatchedCall call(server_watch);
        // A redraw that failed meanwhile, said now.
        if (cannot_draw) return fail_to_draw(error);
        if (!render) {
            if (!draw_surface(image)) return fail_to_draw(error);
            return true;
        }
        // An unchanged picture is already on screen, unless the window asked for a redraw.
        if (has_image && !needs_redraw && std::memcmp(image, last.data(), image_size) == 0)
            return true;
        std::memcpy(last.data(), image, image_size);
        has_image = true;
        if (!load_texture() || !draw()) return fail_to_draw(error);
        return true;
    }

    bool failure_worth_saying() const override { return server_silent; }

    bool key() override {
        pump();
        return key_waits;
    }

    void wait_until(clock::time_point deadline) override {
        if (connection >= 0) return wait_for_connection(deadline);
        for (;;) {
            auto now = clock::now();
            if (now >= deadline) break;
            auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            if (rest.count() < 1) {
                // Less than the event wait can measure: the last stretch is a plain sleep.
                sleep_until(deadline);
                break;
            }
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, int(rest.count()))) handle(e);
        }
        pump();
    }

    // Asleep on the display server's connection until the deadline or an event, to the
    // nanosecond: one wake-up a refresh where SDL's wait, counted in milliseconds, takes two.
    // What was read meanwhile is taken first, again while taking it read more, but never past
    // the deadline, nor once the window cannot be drawn.
    void wait_for_connection(clock::time_point deadline) {
        for (;;) {
            while (cached_events || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
                pump();
                if (cannot_draw || clock::now() >= deadline) return;
            }
            auto rest = deadline - clock::now();
            if (rest <= clock::duration::zero()) return;
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(rest).count();
            timespec delay{time_t(ns / 1000000000), long(ns % 1000000000)};
            pollfd p{connection, POLLIN, 0};
            if (ppoll(&p, 1, &delay, nullptr) == 0) return;
            // Something arrived, or a signal cut the sleep short: a look costs little.
            cached_events = true;
        }
    }

    // The X11 connection's descriptor, or -1 on other display servers.
    static int x11_connection(SDL_Window* f) {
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

    void close() override {
        {
            WatchedCall call(server_watch);
            if (texture) SDL_DestroyTexture(texture);
            if (render) SDL_DestroyRenderer(render);
            if (window) SDL_DestroyWindow(window);
            texture = nullptr;
            render = nullptr;
            window = nullptr;
            surface = nullptr;
            connection = -1;
            own_window = 0;
            if (video_open) SDL_Quit();
            video_open = false;
        }
        server_watch.stop();
    }

  private:
    // A window belongs on a desktop: the display servers named in the environment, and no
    // console or off-screen stand-ins that SDL would otherwise fall back on. A driver the user
    // names is taken as it is.
    bool choose_driver(std::string& where, std::string& error) {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        const char* x = std::getenv("DISPLAY");
        const char* w = std::getenv("WAYLAND_DISPLAY");
        bool named = driver && *driver;
        std::string drivers;
        // Xlib would wait for ever on a server that does not answer, where no signal reaches:
        // the server is asked first, within a bound. One that does not answer is passed over
        // for Wayland, where there is one.
        if (x && *x && (!named || std::strstr(driver, "x11"))) {
            where = " on display " + showable(x);
            if (ask_x_server(x, where, error))
                drivers = "x11";
            else if (named || !server_silent || !(w && *w))
                return false;
            else
                where.clear();
        }
        if (named) return true;
        const char* directory = std::getenv("XDG_RUNTIME_DIR");
        // A relative Wayland display lives in XDG_RUNTIME_DIR; without it the Wayland library
        // would only print a complaint of its own.
        bool wayland_reachable = w && *w && (w[0] == '/' || (directory && *directory));
        if (wayland_reachable) {
            drivers += drivers.empty() ? "wayland" : ",wayland";
            where +=
                std::string(where.empty() ? " on " : " or ") + "Wayland display " + showable(w);
        } else if (w && *w && drivers.empty()) {
            if (server_silent) return false; // the X server's silence is the news
            error = "window: cannot open a window on Wayland display " + showable(w) +
                    ": XDG_RUNTIME_DIR is unset";
            return false;
        }
        if (drivers.empty()) {
            error = "window: cannot open a window: no display server (DISPLAY and "
                    "WAYLAND_DISPLAY are unset)";
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        return true;
    }

    // Whether the X server of the display answers, and where, for the watch; false, with
    // the cause, for one that does not (or an ending signal during the wait, with no cause:
    // the run ends without a word, as the signal asked).
    bool ask_x_server(const char* name, const std::string& where, std::string& error) {
        std::vector<ServerAddress> addresses;
        if (!server_addresses(name, addresses)) return true; // left to Xlib
        switch (ask_server(addresses, steady::now() + connect_bound, steady::duration::zero())) {
        case Answer::answered:
            x_server = addresses;
            return true;
        case Answer::absent:
            return true; // SDL says what it finds
        case Answer::interrupted:
        case Answer::stopped:
            error.clear();
            return false;
        case Answer::silent:
            break;
        }
        server_silent = true;
        error = "window: cannot open a window" + where + ": the display server did not answer " +
                "within " + std::to_string(connect_bound.count()) + " s";
        return false;
    }

    bool fail(const char* what, std::string& error) {
        // Cut off by the watch, SDL only knows that its connection failed.
        if (server_watch.has_cut()) {
            server_silent = true;
            error = server_silent_cause;
        } else {
            error = std::string("window: ") + what + ": " + SDL_GetError();
        }
        close();
        return false;
    }

    // The window's size as its user sees it, for a picture that could not be drawn at it.
    bool fail_to_draw(std::string& error) {
        std::string why = cannot_draw ? draw_failure : SDL_GetError();
        int l = 0, h = 0;
        if (window) SDL_GetWindowSize(window, &l, &h);
        error = "window: cannot draw in a window of " + std::to_string(l) + "x" +
                std::to_string(h) + " pixels: " + (why.empty() ? "unknown error" : why);
        close();
        return false;
    }

    // No vsync: the stand-in paces the refreshes, and a present that waited for the monitor
    // would fight that pacing. A renderer of the user's choosing, or one on a GPU, draws;
    // with none, the picture goes straight into the window's own pixels, which SDL's
    // software renderer would clear and stretch whole at every refresh.
    bool choose_drawing() {
        if (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) {
            render = SDL_CreateRenderer(window, -1, 0);
            const char* chosen = std::getenv("SDL_RENDER_DRIVER");
            if (render && ((chosen && *chosen) || !gl_on_cpu(render))) return make_texture();
            if (render) SDL_DestroyRenderer(render);
            render = nullptr;
        }
        // The window's pixels as the display server takes them (shared memory on X11), with
        // no GL texture in between.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Surface* s = SDL_GetWindowSurface(window)) {
            int bytes = s->format->BytesPerPixel;
            if (bytes == 2 || bytes == 4) return true;
            // An uncommon pixel size: SDL's renderer knows how to write it.
            render = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        } else {
            // No pixels of its own (a driver that only has GL): the GL renderer after all.
            render = SDL_CreateRenderer(window, -1, 0);
        }
        return render && make_texture();
    }

    void take_colours(const SDL_PixelFormat* format) {
        for (int i = 0; i < 256; ++i)
            colours[i] = SDL_MapRGB(format, vga_palette[i].r, vga_palette[i].g, vga_palette[i].b);
        black = SDL_MapRGB(format, 0, 0, 0);
        for (int i = 0; i < 256; ++i) colours16[i] = Uint16(colours[i]);
    }

    // Only the pixels that changed since the last picture are written and sent, unless the
    // window's pixels are new (a first draw, a resize, a full-screen toggle) or were
    // uncovered: then all of them, bars included; an unchanged picture sends nothing. The
    // drawable size is the surface's, every pixel a HiDPI screen has. The image may be the
    // last picture itself, for a redraw.
    bool draw_surface(const std::uint8_t* image) {
        cached_events = true;
        SDL_Surface* s = SDL_GetWindowSurface(window);
        if (!s) return false;
        bool whole =
            needs_redraw || s != surface || s->w != surface_width || s->h != surface_height;
        needs_redraw = false;
        if (whole) {
            surface = s;
            surface_width = s->w;
            surface_height = s->h;
            take_colours(s->format);
            prepare_scaler(scaler, picture_rect(aspect, s->w, s->h));
        }
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
        Zone z = s->format->BytesPerPixel == 4
                     ? write(s, whole, image, colours.data(), black)
                     : write(s, whole, image, colours16.data(), Uint16(black));
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        has_image = true;
        if (whole) return SDL_UpdateWindowSurface(window) == 0;
        Rect f = window_zone(scaler, z);
        if (f.width <= 0 || f.height <= 0) return true;
        SDL_Rect r{f.x, f.y, f.width, f.height};
        return SDL_UpdateWindowSurfaceRects(window, &r, 1) == 0;
    }

    template <typename Pixel>
    Zone write(SDL_Surface* s, bool whole, const std::uint8_t* image, const Pixel* c,
               Pixel background_colour) {
        auto* pixels = static_cast<std::uint8_t*>(s->pixels);
        if (!whole) return write_changes(scaler, last.data(), image, c, pixels, s->pitch);
        write_bars(scaler, s->w, s->h, background_colour, pixels, s->pitch);
        write_zone(scaler, whole_image, image, c, pixels, s->pitch);
        if (image != last.data()) std::memcpy(last.data(), image, image_size);
        return whole_image;
    }

    bool make_texture() {
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(render, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    image_width, image_height);
        if (!texture) return false;
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        return true;
    }

    bool load_texture() {
        void* pixels;
        int step;
        if (SDL_LockTexture(texture, nullptr, &pixels, &step) != 0) return false;
        for (int y = 0; y < image_height; ++y) {
            auto* line = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * step);
            const std::uint8_t* source = last.data() + y * image_width;
            for (int x = 0; x < image_width; ++x) line[x] = colours[source[x]];
        }
        SDL_UnlockTexture(texture);
        return true;
    }

    // The drawable size, not the window's, so that a HiDPI screen gets every pixel it has.
    // False when the renderer has nothing to draw into (its window's pixels could not be had).
    bool draw() {
        needs_redraw = false;
        cached_events = true;
        int l = 0, h = 0;
        if (SDL_GetRendererOutputSize(render, &l, &h) != 0) return false;
        Rect c = picture_rect(aspect, l, h);
        SDL_Rect where{c.x, c.y, c.width, c.height};
        SDL_SetRenderDrawColor(render, 0, 0, 0, 255);
        if (SDL_RenderClear(render) != 0) return false;
        if (has_image && SDL_RenderCopy(render, texture, nullptr, &where) != 0) return false;
        SDL_RenderPresent(render);
        return true;
    }

    void toggle_fullscreen() {
        bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        cached_events = true;
        SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
        needs_redraw = true;
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            key_waits = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                key_waits = true;
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                     e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                needs_redraw = true;
            break;
        case SDL_KEYDOWN:
            if (is_fullscreen_toggle(e.key.keysym)) {
                if (!e.key.repeat) toggle_fullscreen();
            } else if (!is_modifier(e.key.keysym)) {
                key_waits = true;
            }
            break;
        case SDL_TEXTINPUT:
            // A character composed by an input method may come without a key of its own.
            key_waits = true;
            break;
        case SDL_RENDER_DEVICE_RESET:
            // Every texture is gone with the device.
            if (render && make_texture() && has_image) load_texture();
            needs_redraw = true;
            break;
        default:
            break;
        }
    }

    // Everything waiting, then the redraw it asked for, so a resized or uncovered window is
    // right at once even at a slow refresh rate.
    // A redraw that fails is not tried again: the next refresh says why, and the run ends.
    void pump() {
        WatchedCall call(server_watch);
        cached_events = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
        if (!needs_redraw || !window || cannot_draw) return;
        if (render ? draw() : draw_surface(last.data())) return;
        cannot_draw = true;
        draw_failure = SDL_GetError();
        needs_redraw = false;
    }

    Aspect aspect = Aspect::crt_4_3;
    bool video_open = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* render = nullptr;
    SDL_Texture* texture = nullptr;
    // Written straight into the window: the surface last drawn, and where the picture is in it.
    SDL_Surface* surface = nullptr;
    int connection = -1;
    // Talking to the display server reads what it sent meanwhile into the client library,
    // where the connection no longer shows it: until the next look at the events, a wait
    // must not sleep on the connection alone.
    bool cached_events = false;
    int surface_width = 0, surface_height = 0;
    Scaler scaler;
    Uint32 black = 0;
    std::array<Uint32, 256> colours{};
    std::array<Uint16, 256> colours16{};
    std::array<std::uint8_t, image_size> last{};
    bool has_image = false;
    bool needs_redraw = false;
    bool key_waits = false;   // sticky: a keystroke stays waiting until the run ends
    bool cannot_draw = false; // a redraw between refreshes failed, for this reason:
    std::string draw_failure;
    std::vector<ServerAddress> x_server; // where the X server answered, for the watch
    bool server_silent = false;          // it did not answer at all
};

} // namespace
} // namespace pc::window

namespace pc {

std::unique_ptr<Display> make_window_display() { return std::make_unique<window::Window>(); }

} // namespace pc
