// The end of the frame: the off-screen frame cleared and drawn, the retrace wait, the copy to
// video memory; and what the screen would show of a copy that did not wait.
#include <algorithm>
#include <cstring>

#include "display/virtuel.h"
#include "geometry/matrice.h"
#include "geometry/transformation.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/matrice_objet.h"
#include "tools/walkthrough/picture.h"
#include "tools/walkthrough/walkthrough.h"

namespace walkthrough {
namespace {

// cullcube's frame at another angle, from a cube of its own.
std::vector<std::uint8_t> cullcube_frame(const Frame& f, std::int16_t angle) {
    cubes::plein::_objet cube = f.solid;
    cubes::_mat4x4 m;
    cubes::matrice_objet(m, angle);
    cubes::transformation(&cube, m);
    clear_frame();
    cubes::cullcube::dessine_objet(&cube);
    return frame_copy();
}

} // namespace

void present(Frame& f) {
    const std::int16_t previous = std::int16_t(f.angle == 0 ? 359 : f.angle - 1);
    const std::vector<std::uint8_t> before = cullcube_frame(f, previous);
    const std::vector<std::uint8_t> now = cullcube_frame(f, f.angle);
    const std::vector<std::uint8_t> cleared(cubes::taille_ecran, 0);
    // The beam is at this row when a copy that did not wait begins: the rows above it were
    // shown from the previous frame, the rest, overtaken by the copy, from the new one.
    const int tear = 112;
    std::vector<std::uint8_t> torn = now;
    std::memcpy(torn.data(), before.data(), std::size_t(tear) * cubes::largeur_ecran);

    const View view{{0, 0, cubes::largeur_ecran, cubes::hauteur_ecran}, 1, 6, false};
    const int gap = 14, heading = 16;
    const std::vector<std::uint8_t>* panels[4] = {&cleared, &now, &now, &torn};
    Picture first = show(view, cleared.data());
    // Beneath, the rows about the tear in the fourth panel enlarged, across the cube.
    int left = cubes::largeur_ecran, right = 0;
    for (int v = 0; v < f.solid.nbsommet; ++v) {
        left = std::min(left, int(f.solid.sommet[v].ecran.x));
        right = std::max(right, int(f.solid.sommet[v].ecran.x));
    }
    const View close{{left - 4, tear - 8, right - left + 9, 16}, 4, 6, false};
    Picture strip = show(close, torn.data());
    fill(strip, 0, cell_y(close, tear), close.border, 1, light_red);
    fill(strip, strip.width - close.border, cell_y(close, tear), close.border, 1, light_red);
    const int pairs_height = 2 * (first.height + heading) + gap;
    Picture all = blank(std::max(2 * first.width + gap, strip.width),
                        pairs_height + heading + strip.height, black);
    text(all, 2, pairs_height + 2, "5", yellow, 2);
    paste(all, strip, 0, pairs_height + heading);
    for (int i = 0; i < 4; ++i) {
        Picture p = show(view, panels[i]->data());
        // The frame's edge, which black on black would not show.
        const int b = view.border, w = cubes::largeur_ecran, h = cubes::hauteur_ecran;
        fill(p, b - 1, b - 1, w + 2, 1, grid_grey);
        fill(p, b - 1, b + h, w + 2, 1, grid_grey);
        fill(p, b - 1, b - 1, 1, h + 2, grid_grey);
        fill(p, b + w, b - 1, 1, h + 2, grid_grey);
        if (i == 3) {
            fill(p, 0, view.border + tear, view.border, 1, light_red);
            fill(p, view.border + cubes::largeur_ecran, view.border + tear, view.border, 1,
                 light_red);
        }
        const int x = (i % 2) * (first.width + gap), y = (i / 2) * (first.height + heading + gap);
        text(all, x + 2, y + 2, whole(i + 1), yellow, 2);
        paste(all, p, x, y + heading);
    }
    save(all, f.pictures + "/present.png");
    f.fields["present_picture"] = f.link + "/present.png";
    f.fields["tear_row"] = whole(tear);
    f.fields["previous_angle"] = whole(previous);
    f.fields["present_live"] = "angle=" + whole(f.angle) + "&speed=1";
}

} // namespace walkthrough
