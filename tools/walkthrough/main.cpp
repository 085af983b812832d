// Writes docs/how-a-frame-is-made.md and its pictures: frame 30 of the turn followed through
// the pipeline by the programs' own geometry, raster and drawing code.
// Usage: frame_walkthrough template.md.in output-folder
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "display/virtuel.h"
#include "programs/coins.h"
#include "tools/walkthrough/walkthrough.h"

namespace walkthrough {

void clear_frame() { std::memset(cubes::virtuel, 0, cubes::taille_ecran); }

std::vector<std::uint8_t> frame_copy() {
    return std::vector<std::uint8_t>(cubes::virtuel, cubes::virtuel + cubes::taille_ecran);
}

std::int16_t signed_area(const Frame& f, int face, std::int16_t* p1, std::int16_t* p2) {
    cubes::_2D poly[4];
    if (!cubes::coins_de_face(&f.solid, std::int16_t(face), poly))
        disagree("a face without corners");
    const cubes::_2D &a = poly[0], &b = poly[1], &c = poly[2];
    *p1 = std::int16_t(std::int16_t(a.y - c.y) * std::int16_t(b.x - a.x));
    *p2 = std::int16_t(std::int16_t(a.x - c.x) * std::int16_t(b.y - a.y));
    return std::int16_t(*p1 - *p2);
}

std::vector<bool> facing(const Frame& f) {
    std::vector<bool> towards;
    for (int face = 0; face < f.solid.nbpolygone; ++face) {
        std::int16_t p1, p2;
        towards.push_back(signed_area(f, face, &p1, &p2) < 0);
    }
    return towards;
}

void disagree(const std::string& what) {
    std::fprintf(stderr, "frame_walkthrough: the walkthrough no longer matches the code: %s\n",
                 what.c_str());
    std::exit(1);
}

std::string point(int x, int y) { return "(" + whole(x) + ", " + whole(y) + ")"; }

} // namespace walkthrough

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: frame_walkthrough template.md.in output-folder\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "frame_walkthrough: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    namespace fs = std::filesystem;
    const std::string name = "how-a-frame-is-made";
    walkthrough::Frame f;
    f.pictures = (fs::path(argv[2]) / name).string();
    f.link = name;
    std::error_code error;
    fs::create_directories(f.pictures, error);
    if (error) {
        std::fprintf(stderr, "frame_walkthrough: cannot make %s: %s\n", f.pictures.c_str(),
                     error.message().c_str());
        return 1;
    }

    walkthrough::prepare(f, 30);
    walkthrough::model(f);
    walkthrough::object_matrix(f);
    walkthrough::projection(f);
    walkthrough::line_walk(f);
    walkthrough::polygon_fill(f);
    walkthrough::fixed_order(f);
    walkthrough::culling(f);

    std::string page = walkthrough::fill_template(text.str(), f.fields);
    std::string path = (fs::path(argv[2]) / (name + ".md")).string();
    std::ofstream out(path, std::ios::binary);
    out << page;
    out.close();
    if (!out) {
        std::fprintf(stderr, "frame_walkthrough: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
