// A terminal of its own for tests: a private tmux server running an interactive bash, and the
// small helpers that drive it.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace essai {

using namespace std::chrono_literals;

inline std::string guillemets(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

inline std::string sortie_de(const std::string& commande) {
    std::string r;
    FILE* f = popen(commande.c_str(), "r");
    if (!f) return r;
    char t[4096];
    std::size_t n;
    while ((n = std::fread(t, 1, sizeof t, f)) > 0) r.append(t, n);
    pclose(f);
    return r;
}

inline std::string lit(const std::string& chemin) {
    std::ifstream f(chemin);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Polls until the condition holds or the time is up; only a guard against hangs.
template <class F> bool attend_que(F condition, std::chrono::seconds limite = 20s) {
    auto fin = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fin) {
        if (condition()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

// A tmux server of our own, so nothing of the user's sessions or settings takes part.
class Tmux {
  public:
    Tmux(int colonnes, int lignes) {
        static int compteur = 0;
        nom_ = "cubes_essai_" + std::to_string(getpid()) + "_" + std::to_string(++compteur);
        tmux("-f /dev/null new-session -d -x " + std::to_string(colonnes) + " -y " +
             std::to_string(lignes) + " " + guillemets("env PS1='$ ' bash --norc --noprofile -i"));
    }
    // The server leaves its socket behind when killed.
    ~Tmux() {
        std::string socket = format("#{socket_path}");
        tmux("kill-server");
        if (!socket.empty()) unlink(socket.c_str());
    }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    std::string tmux(const std::string& arguments) {
        // Even from inside the user's own tmux, only the private server is addressed.
        return sortie_de("env -u TMUX tmux -L " + nom_ + " " + arguments + " 2>/dev/null");
    }
    void tape(const std::string& texte) { tmux("send-keys -l " + guillemets(texte)); }
    void ligne(const std::string& texte) {
        tape(texte);
        tmux("send-keys Enter");
    }
    std::string capture(bool couleurs) {
        return tmux(std::string("capture-pane -p") + (couleurs ? " -e -N" : ""));
    }
    std::string format(const std::string& f) {
        std::string r = tmux("display-message -p " + guillemets(f));
        while (!r.empty() && r.back() == '\n') r.pop_back();
        return r;
    }

  private:
    std::string nom_;
};

inline bool tmux_present() { return sortie_de("tmux -V 2>/dev/null").rfind("tmux ", 0) == 0; }

} // namespace essai
