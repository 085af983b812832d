// The two solid programs: facecube's six faces in their fixed order, cullcube's facing test.
#include <cstring>

#include "display/virtuel.h"
#include "programs/coins.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/facecube/dessine_objet.h"
#include "programs/gris.h"
#include "raster/poly.h"
#include "tools/walkthrough/picture.h"
#include "tools/walkthrough/walkthrough.h"

namespace walkthrough {
namespace {

constexpr int facecube_first_grey = cubes::premier_gris_facecube;
constexpr int cullcube_first_grey = cubes::premier_gris_cullcube;

Box cube_box(const Frame& f) {
    std::vector<int> xs, ys;
    for (int v = 0; v < f.solid.nbsommet; ++v)
        xs.push_back(f.solid.sommet[v].ecran.x), ys.push_back(f.solid.sommet[v].ecran.y);
    return around(xs, ys, 4);
}

// Each grey of the frame numbered at the middle of the pixels it holds.
void number_faces(Picture& p, const View& v, const std::vector<std::uint8_t>& frame,
                  int first_grey) {
    for (int face = 0; face < face_count; ++face) {
        long n = 0, sx = 0, sy = 0;
        for (int i = 0; i < cubes::taille_ecran; ++i)
            if (frame[i] == first_grey + face)
                ++n, sx += i % cubes::largeur_ecran, sy += i / cubes::largeur_ecran;
        if (n == 0) continue;
        label(p, cell_x(v, int(sx / n)) - 2, cell_y(v, int(sy / n)) - 4, whole(face), yellow, 2);
    }
}

std::string turned(bool towards) { return towards ? "towards the eye" : "away"; }

} // namespace

Order fill_order(Frame& f) {
    const std::vector<bool> towards = facing(f);
    Order o;
    std::vector<std::uint8_t> before(cubes::taille_ecran, 0);
    for (int face = 0; face < face_count; ++face) {
        cubes::_2D corners[4];
        if (!cubes::coins_de_face(&f.solid, std::int16_t(face), corners))
            disagree("a face without corners");
        clear_frame();
        cubes::dessine_poly(corners, 4, std::uint8_t(facecube_first_grey + face));
        for (std::uint8_t p : frame_copy()) o.filled[face] += p != 0;
        std::memcpy(cubes::virtuel, before.data(), cubes::taille_ecran);
        cubes::dessine_poly(corners, 4, std::uint8_t(facecube_first_grey + face));
        std::vector<std::uint8_t> after = frame_copy();
        for (int i = 0; i < cubes::taille_ecran; ++i)
            if (after[i] == facecube_first_grey + face && before[i] && before[i] != after[i])
                ++o.took[face][before[i] - facecube_first_grey];
        o.after.push_back(after);
        before = after;
    }
    // The steps add up to facecube's own frame.
    clear_frame();
    cubes::facecube::dessine_objet(&f.solid);
    if (frame_copy() != before) disagree("the faces filled one by one are not facecube's frame");
    for (std::uint8_t p : before)
        if (p >= facecube_first_grey && p < facecube_first_grey + face_count)
            ++o.showing_facecube[p - facecube_first_grey];
    clear_frame();
    cubes::cullcube::dessine_objet(&f.solid);
    for (std::uint8_t p : frame_copy())
        if (p >= cullcube_first_grey && p < cullcube_first_grey + face_count)
            ++o.showing_cullcube[p - cullcube_first_grey];
    return o;
}

void fixed_order(Frame& f) {
    const std::vector<bool> towards = facing(f);
    const Order order = fill_order(f);
    const View view{cube_box(f), 2, 4, false};
    const int gap = 12, heading = 18;
    const int panel_width = 2 * view.border + view.box.width * view.scale;
    const int panel_height = 2 * view.border + view.box.height * view.scale;
    Picture strip = blank(3 * panel_width + 2 * gap, 2 * (panel_height + heading) + gap, black);

    Rows rows{{"face", "grey", "turned", "pixels filled",
               "of them over a face turned towards the eye", "left showing at the end"}};
    std::vector<std::uint8_t> before(cubes::taille_ecran, 0);
    for (int face = 0; face < face_count; ++face) {
        const std::uint8_t grey = std::uint8_t(facecube_first_grey + face);
        const std::vector<std::uint8_t>& after = order.after[std::size_t(face)];
        Picture panel = show(view, after.data());
        long covering = 0;
        for (int i = 0; i < cubes::taille_ecran; ++i) {
            int x = i % cubes::largeur_ecran, y = i / cubes::largeur_ecran;
            if (after[i] != grey) continue; // each face has a grey of its own
            int under = before[i] - facecube_first_grey;
            if (before[i] && before[i] != grey && towards[under]) {
                ++covering;
                if ((x + y) % 2 == 0) fill_cell(panel, view, x, y, light_red);
            }
        }
        long took_front = 0;
        for (int g = 0; g < face_count; ++g)
            if (towards[g]) took_front += order.took[face][g];
        if (took_front != covering) disagree("the pixels taken from front faces do not add up");
        label(panel, view.border + 2, view.border + 2, whole(face), yellow, 2);
        paste(strip, panel, (face % 3) * (panel_width + gap),
              (face / 3) * (panel_height + heading + gap) + heading);
        rows.push_back({"**" + whole(face) + "**", whole(grey), turned(towards[face]),
                        whole(order.filled[face]), whole(covering),
                        whole(order.showing_facecube[face])});
        before = after;
    }
    f.fields["order_table"] = table(rows);
    save(strip, f.pictures + "/fixed-order.png");
    f.fields["order_picture"] = f.link + "/fixed-order.png";
    f.fields["order_live"] = "angle=" + whole(f.angle) + "&paused=1&overlay=order";
}

void culling(Frame& f) {
    const std::vector<bool> towards = facing(f);
    clear_frame();
    cubes::cullcube::dessine_objet(&f.solid);
    std::vector<std::uint8_t> kept = frame_copy();

    Rows rows{{"face", "a", "b", "c", "p1 = (a.y − c.y)·(b.x − a.x)",
               "p2 = (a.x − c.x)·(b.y − a.y)", "p1 − p2", "cullcube"}};
    std::string kept_list, culled_list;
    for (int face = 0; face < face_count; ++face) {
        cubes::_2D c[4];
        if (!cubes::coins_de_face(&f.solid, std::int16_t(face), c))
            disagree("a face without corners");
        std::int16_t p1, p2;
        std::int16_t area = signed_area(f, face, &p1, &p2);
        bool shown = false;
        for (std::uint8_t p : kept) shown |= p == cullcube_first_grey + face;
        if (shown != towards[face]) disagree("cullcube keeps other faces than the test says");
        rows.push_back(
            {"**" + whole(face) + "**", point(c[0].x, c[0].y), point(c[1].x, c[1].y),
             point(c[2].x, c[2].y), whole(p1), whole(p2), whole(area),
             towards[face] ? "fills it, grey " + whole(cullcube_first_grey + face) : "skips it"});
        std::string& list = towards[face] ? kept_list : culled_list;
        list += (list.empty() ? "" : ", ") + whole(face);
    }
    f.fields["culling_table"] = table(rows);

    long alone = 0, together = 0;
    for (int face = 0; face < face_count; ++face) {
        if (!towards[face]) continue;
        cubes::_2D c[4];
        if (!cubes::coins_de_face(&f.solid, std::int16_t(face), c))
            disagree("a face without corners");
        clear_frame();
        cubes::dessine_poly(c, 4, std::uint8_t(cullcube_first_grey + face));
        for (std::uint8_t p : frame_copy()) alone += p != 0;
    }
    for (std::uint8_t p : kept) together += p != 0;
    f.fields["kept_alone"] = whole(alone);
    f.fields["kept_together"] = whole(together);
    f.fields["kept_overlap"] = whole(alone - together);
    f.fields["kept_faces"] = kept_list;
    f.fields["culled_faces"] = culled_list;

    clear_frame();
    cubes::facecube::dessine_objet(&f.solid);
    std::vector<std::uint8_t> all = frame_copy();
    const View view{cube_box(f), 3, 6, false};
    Picture left = show(view, all.data()), right = show(view, kept.data());
    number_faces(left, view, all, facecube_first_grey);
    number_faces(right, view, kept, cullcube_first_grey);
    const int gap = 16;
    Picture both = blank(left.width * 2 + gap, left.height, black);
    paste(both, left, 0, 0);
    paste(both, right, left.width + gap, 0);
    save(both, f.pictures + "/culling.png");
    f.fields["culling_picture"] = f.link + "/culling.png";
    f.fields["culling_live"] = "angle=" + whole(f.angle) + "&paused=1&overlay=facing";
}

} // namespace walkthrough
