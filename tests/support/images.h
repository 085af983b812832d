// Our PNG and GIF recordings read back by the real decoders, libpng and giflib, as a viewer
// sees them: colours, not indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace essai {

// 64000 pixels of 3 bytes: red, green, blue.
using ImageRvb = std::vector<std::uint8_t>;

// A frame of palette indices as the screen shows it, through the default palette.
ImageRvb en_couleurs(const std::uint8_t* indices);

struct Png {
    std::string erreur; // empty when the file decoded
    int largeur = 0, hauteur = 0, profondeur = 0, type_couleur = -1;
    std::vector<std::uint8_t> palette; // the PLTE entries, 3 bytes each
    ImageRvb image;
};

Png lit_png(const std::string& chemin);

struct ImageGif {
    int x = 0, y = 0, largeur = 0, hauteur = 0; // the rectangle the frame stores
    int delai = 0;                              // hundredths of a second
    int disposition = 0;
    ImageRvb ecran; // the whole picture once this frame is drawn over the ones before
};

struct Gif {
    std::string erreur;
    int largeur = 0, hauteur = 0;
    std::vector<std::uint8_t> palette; // the global colour table, 3 bytes an entry
    bool boucle_infinie = false;       // a NETSCAPE2.0 extension with a repeat count of 0
    std::vector<ImageGif> images;
};

Gif lit_gif(const std::string& chemin);

} // namespace essai
