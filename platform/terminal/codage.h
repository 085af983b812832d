// How the terminal display turns a frame into characters: where the picture sits, which colour
// each half cell takes, and the fewest bytes that bring the screen from one picture to the next.
// Pure functions, so they are tested without a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "platform/reglages.h"

namespace pc {

// Where the picture sits on a terminal of colonnes x lignes cells; all counts in cells, from 0.
struct Cadre {
    int colonnes = 0, lignes = 0;
    int largeur = 0, hauteur = 0;
    int gauche = 0, haut = 0;
};

// The largest picture that fits at the aspect, centred; a cell is twice as tall as it is wide.
Cadre cadre_terminal(int colonnes, int lignes, Aspect aspect);

enum class Profondeur { xterm_256, vraies_couleurs };

// The xterm colour nearest to c, among the entries 16 to 255 whose values every xterm-like
// terminal agrees on (0 to 15 follow the user's theme).
std::uint8_t xterm_le_plus_proche(Couleur c);

// The terminal colour of every palette index: 0xRRGGBB, or an xterm index.
std::array<std::uint32_t, 256> couleurs_terminal(Profondeur profondeur);

// One character cell: the colours of its upper and lower picture row.
struct Cellule {
    std::uint32_t haut, bas;
    bool operator==(const Cellule&) const = default;
};

// The 320x200 frame onto the picture's largeur x hauteur cells. Reducing, each half cell takes
// the commonest colour of its area other than the background; enlarging, the nearest pixel.
void echantillonne(const std::uint8_t* image, const Cadre& cadre,
                   const std::array<std::uint32_t, 256>& couleurs, std::vector<Cellule>& cellules);

// The colours in force on the terminal, carried from one update to the next; -1: not one of
// ours (the terminal's default, or unknown).
struct Pinceau {
    std::int64_t avant_plan = -1, arriere_plan = -1;
};

// Appends to sortie the bytes that turn the screen showing avant into one showing apres, both
// laid out by cadre. An empty avant stands for a screen whose content is unknown: it is
// cleared and the whole picture written. Nothing is appended when nothing changed.
void code_mise_a_jour(const std::vector<Cellule>& avant, const std::vector<Cellule>& apres,
                      const Cadre& cadre, Profondeur profondeur, Pinceau& pinceau,
                      std::string& sortie);

} // namespace pc
