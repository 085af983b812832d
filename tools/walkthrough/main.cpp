// Writes docs/how-a-frame-is-made.md, the same page for the web site (.html) and their
// pictures: frame 30 of the turn followed through the pipeline by the programs' own geometry,
// raster and drawing code; or prints the numbers the lab shows, as this program works them out.
// Usage: frame_walkthrough template.md.in output-folder
//        frame_walkthrough --numbers [angle]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "display/virtuel.h"
#include "programs/coins.h"
#include "programs/cullcube/dessine_objet.h"
#include "tools/walkthrough/render.h"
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
    const std::int16_t area = std::int16_t(*p1 - *p2);
    if (area != cubes::cullcube::normale(poly)) disagree("the facing value is not p1 - p2");
    return area;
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

namespace {

int usage() {
    std::fprintf(stderr, "usage: frame_walkthrough template.md.in output-folder\n"
                         "       frame_walkthrough --numbers [angle]\n");
    return 2;
}

// The lab's numbers, at one angle 0 to 359 or at every angle.
int print_numbers(int argc, char** argv) {
    int angle = -1;
    if (argc == 3) {
        char* end = nullptr;
        long a = std::strtol(argv[2], &end, 10);
        if (!*argv[2] || *end || a < 0 || a > 359) {
            std::fprintf(stderr, "frame_walkthrough: the angle is a whole number from 0 to 359\n");
            return 2;
        }
        angle = int(a);
    }
    std::string text = walkthrough::numbers(angle);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

bool write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) std::fprintf(stderr, "frame_walkthrough: cannot write %s\n", path.c_str());
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    // Drawn in-process, with no machine to allocate the frame at start-up.
    static std::uint8_t frame[cubes::taille_ecran];
    cubes::virtuel = frame;
    if (argc >= 2 && !std::strcmp(argv[1], "--numbers") && argc <= 3)
        return print_numbers(argc, argv);
    if (argc != 3) return usage();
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
    walkthrough::frame_memory(f);
    walkthrough::model(f);
    walkthrough::object_matrix(f);
    walkthrough::projection(f);
    walkthrough::line_walk(f);
    walkthrough::polygon_fill(f);
    walkthrough::fixed_order(f);
    walkthrough::culling(f);
    walkthrough::present(f);

    const std::string filled = walkthrough::fill_template(text.str(), f.fields);
    const std::string root = CUBES_SOURCE_DIR;
    const std::string markdown = walkthrough::as_markdown(filled, root);
    const std::string html = walkthrough::as_html(
        filled, root, "How a frame is made · cubes",
        "One frame of the spinning cube followed through the pipeline the three programs share, "
        "stage by stage: why each step is there, what it does in pictures, and the code that does "
        "it.");
    const fs::path out = argv[2];
    if (!write((out / (name + ".md")).string(), markdown)) return 1;
    if (!write((out / (name + ".html")).string(), html)) return 1;
    return 0;
}
