// The stand-in machine's settings, read from the environment and checked before anything opens.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

enum class ModeAffichage { automatique, fenetre, terminal, aucun };
enum class Aspect { crt_4_3, carre_1_1 };

struct Reglages {
    ModeAffichage affichage = ModeAffichage::automatique;
    bool frames_fixees = false;       // CUBES_FRAMES set
    std::uint64_t frames = 0;         // a keystroke arrives once this many frames are presented
    double rafraichissement = 70.086; // Hz; 0 is no pacing
    std::string enregistrement;       // recording path; empty for none
    Aspect aspect = Aspect::crt_4_3;
    bool plein_ecran = false;
};

inline constexpr double rafraichissement_vga = 70.086;

// lire(nom) gives the value of a setting or nullptr when it is unset. On a bad value, returns
// false and puts in erreur one line naming the setting and what it accepts.
bool lit_reglages(const char* (*lire)(const char* nom), Reglages& reglages, std::string& erreur);

// A PNG path holds at most one integer field, %d, %5d or %05d (or i, u), and no other %.
// a_un_champ tells whether it holds one.
bool motif_png(const std::string& chemin, bool& a_un_champ);

} // namespace pc
