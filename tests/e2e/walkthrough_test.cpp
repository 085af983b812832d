// docs/how-a-frame-is-made.md, the site's how-a-frame-is-made.html and their pictures are what
// the walkthrough program writes today, byte for byte: the page cannot drift from the code it
// shows, nor quote code the source files no longer hold.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "display/virtuel.h"
#include "geometry/cube.h"
#include "geometry/transformation.h"
#include "platform/common/palette.h"
#include "programs/coins.h"
#include "programs/gris.h"
#include "programs/matrice_objet.h"
#include "tests/support/golden.h"
#include "tests/support/images.h"
#include "tests/support/oracle.h"
#include "tests/support/run.h"

namespace {

const std::string source = CUBES_SOURCE_DIR;
const std::string page_template = source + "/tools/walkthrough/how-a-frame-is-made.md.in";
const std::string pictures = "how-a-frame-is-made";

std::string text_of(const std::string& path) {
    std::vector<std::uint8_t> bytes = support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

support::Result walkthrough(const std::string& page, const std::string& directory) {
    support::Launch l = support::launch("frame_walkthrough");
    l.arguments = {page, directory};
    return support::run(l);
}

// A fresh walkthrough, written once for the tests that read it.
const std::string& written() {
    static const std::string directory = [] {
        std::string d = support::temporary_directory("walkthrough");
        support::Result r = walkthrough(page_template, d);
        EXPECT_EQ(r.exit_status, 0) << r.errors;
        return d;
    }();
    return directory;
}

// The pictures are written through libpng: a build without it has no walkthrough to compare.
TEST(Walkthrough, RegeneratedPageAndPicturesAreWhatDocsHolds) {
    CUBES_NEEDS_DECODERS();
    const std::string& fresh = written();
    const std::string docs = source + "/docs";
    for (const char* page : {".md", ".html"})
        EXPECT_TRUE(support::read_file(fresh + "/" + pictures + page) ==
                    support::read_file(docs + "/" + pictures + page))
            << "docs/" << pictures << page << " is not what the code gives now: run make pictures";
    std::vector<std::string> made = support::files(fresh + "/" + pictures);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made, support::files(docs + "/" + pictures))
        << "docs/" << pictures << "/ holds other pictures than the walkthrough writes";
    for (const std::string& name : made) {
        std::vector<std::uint8_t> now = support::read_file(fresh + "/" + pictures + "/" + name);
        EXPECT_FALSE(now.empty()) << name;
        EXPECT_TRUE(now == support::read_file(docs + "/" + pictures + "/" + name))
            << "docs/" << pictures << "/" << name << " is not what the code draws now";
    }
}

TEST(Walkthrough, EveryPictureIsLinkedAndDecodesInTheDefaultPalette) {
    CUBES_NEEDS_DECODERS();
    const std::string& fresh = written();
    std::string page = text_of(fresh + "/" + pictures + ".md");
    std::set<std::string> linked;
    std::regex image(R"(!\[[^\]]+\]\()" + pictures + R"(/([a-z-]+\.png)\))");
    for (std::sregex_iterator i(page.begin(), page.end(), image), end; i != end; ++i)
        linked.insert((*i)[1]);
    std::vector<std::string> made = support::files(fresh + "/" + pictures);
    EXPECT_EQ(linked, std::set<std::string>(made.begin(), made.end()));
    // The site's page shows the same pictures.
    std::string html = text_of(fresh + "/" + pictures + ".html");
    std::set<std::string> shown;
    std::regex img(R"re(<img src=")re" + pictures + R"re(/([a-z-]+\.png)")re");
    for (std::sregex_iterator i(html.begin(), html.end(), img), end; i != end; ++i)
        shown.insert((*i)[1]);
    EXPECT_EQ(shown, linked);

    std::vector<std::uint8_t> palette = support::published_palette_bytes();
    for (const std::string& name : made) {
        support::Png p = support::read_png(fresh + "/" + pictures + "/" + name);
        ASSERT_EQ(p.error, "") << name;
        EXPECT_EQ(p.colour_type, 3) << name << ": not indexed";
        EXPECT_EQ(p.depth, 8) << name;
        EXPECT_TRUE(p.palette == palette) << name << ": not the default VGA palette";
        EXPECT_GT(p.width, 320) << name << ": not enlarged";
    }
}

// The page's fields are checked both ways, so that no number goes unwritten or stale.
TEST(Walkthrough, TemplateFieldsMustAllBeKnownAndAllBeUsed) {
    CUBES_NEEDS_DECODERS();
    std::string original = text_of(page_template);
    struct Case {
        const char* what;
        std::string page;
        const char* said;
    };
    const Case cases[] = {
        {"a field no stage fills", original + "\n@no_such_number@\n",
         "@no_such_number@, which no stage fills"},
        {"a field left out", std::regex_replace(original, std::regex("@kept_overlap@"), "2"),
         "does not use @kept_overlap@"},
        {"an unclosed field", original + "\nmail @ nowhere\n", "unclosed"},
        {"a quote from a file that is not there",
         original + "\n::: code geometry/nothing.cpp | void f(\n",
         "cannot read geometry/nothing.cpp"},
        {"a quote of a definition the file does not hold",
         original + "\n::: code raster/ligne.cpp | void no_such_line(\n",
         "raster/ligne.cpp has no line beginning with 'void no_such_line('"},
    };
    for (const Case& c : cases) {
        std::string directory = support::temporary_directory("fields");
        std::string path = directory + "/page.md.in";
        std::ofstream(path, std::ios::binary) << c.page;
        support::Result r = walkthrough(path, directory);
        EXPECT_EQ(r.exit_status, 1) << c.what;
        EXPECT_NE(r.errors.find(c.said), std::string::npos) << c.what << ": " << r.errors;
        EXPECT_TRUE(support::read_file(directory + "/" + pictures + ".md").empty()) << c.what;
        EXPECT_TRUE(support::read_file(directory + "/" + pictures + ".html").empty()) << c.what;
    }
}

// The facts the page states about its frame, each read back from the page and held to the
// reference filler, the line's closed form and the golden frames: a sentence edited to disagree
// with the frame fails here, whether in the page that docs/ holds or in the one the program
// writes now.
std::set<int> numbers_in(const std::string& list) {
    std::set<int> found;
    std::regex number(R"(\d+)");
    for (std::sregex_iterator i(list.begin(), list.end(), number), end; i != end; ++i)
        found.insert(std::stoi((*i)[0]));
    return found;
}

// The corners of the solid cube's faces at an angle, as the frame loop leaves them.
struct Faces {
    cubes::_2D corners[6][4];
};

Faces faces_at(int angle) {
    cubes::precalc();
    cubes::matrice_objet(cubes::matrice, std::int16_t(angle));
    auto o = std::make_unique<cubes::plein::_objet>();
    cubes::plein::initialise_objet(o.get());
    cubes::transformation(o.get(), cubes::matrice);
    Faces f;
    for (int face = 0; face < 6; ++face)
        EXPECT_TRUE(cubes::coins_de_face(o.get(), std::int16_t(face), f.corners[face]));
    return f;
}

// Towards the eye when the first three corners run clockwise on the screen (y down): twice the
// triangle's signed area negative.
bool towards_eye(const cubes::_2D c[4]) {
    long area =
        long(c[0].y - c[2].y) * (c[1].x - c[0].x) - long(c[0].x - c[2].x) * (c[1].y - c[0].y);
    return area < 0;
}

void check_statements(const std::string& name, const std::string& page) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page, m, std::regex(R"(follows one frame, frame (\d+) of)")))
        << name;
    const int angle = std::stoi(m[1]);
    const Faces faces = faces_at(angle);

    // Which faces fill each pixel, by the filler as written, one face at a time.
    std::vector<unsigned> by(cubes::taille_ecran, 0);
    unsigned towards = 0;
    for (int face = 0; face < 6; ++face) {
        std::vector<std::uint8_t> image(cubes::taille_ecran, 0);
        support::poly_as_written(image.data(), faces.corners[face], 4, 1);
        for (int i = 0; i < cubes::taille_ecran; ++i)
            if (image[std::size_t(i)]) by[std::size_t(i)] |= 1u << face;
        if (towards_eye(faces.corners[face])) towards |= 1u << face;
    }
    const std::vector<std::uint8_t> facecube = support::golden_frame("facecube", angle);
    std::regex shared_row(R"(\n\| \((\d+), (\d+)\) \| ([0-9, and]+) \| ([0-9, and]+) \|)");
    int rows = 0;
    for (std::sregex_iterator i(page.begin(), page.end(), shared_row), end; i != end; ++i) {
        const int x = std::stoi((*i)[1]), y = std::stoi((*i)[2]);
        const unsigned at = by[std::size_t(y * cubes::largeur_ecran + x)];
        std::set<int> all, front;
        for (int face = 0; face < 6; ++face) {
            if (at & (1u << face)) all.insert(face);
            if (at & towards & (1u << face)) front.insert(face);
        }
        EXPECT_EQ(numbers_in((*i)[3]), all) << name << ": the faces said to fill " << x << "," << y;
        EXPECT_EQ(numbers_in((*i)[4]), front) << name << ": the faces turned towards the eye";
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(facecube[std::size_t(y * cubes::largeur_ecran + x)],
                  cubes::premier_gris_facecube + *all.rbegin())
            << name << ": the last face filling " << x << "," << y << " is not the one that shows";
        ++rows;
    }
    int shared = 0;
    for (unsigned at : by) shared += __builtin_popcount(at & towards) >= 2;
    EXPECT_EQ(rows, shared) << name << ": pixels filled by two faces turned towards the eye";
    ASSERT_TRUE(std::regex_search(
        page, m,
        std::regex(R"(At frame \d+,\s+(one|\d+)\s+pixels?\s+(is|are)\s+filled by more than one)")))
        << name;
    EXPECT_EQ(m[1] == "one" ? 1 : std::stoi(m[1]), shared) << name;

    // The link to the face that paints over a nearer one: the lab's frame after that face, at a
    // pixel that the face, turned away, fills over one turned towards the eye.
    ASSERT_TRUE(std::regex_search(
        page, m,
        std::regex(
            R"(facecube after face (\d+), with the history of pixel \((\d+), (\d+)\): `lab\.html\?angle=(\d+)&paused=1&step=(\d+)&pixel=(\d+),(\d+)`)")))
        << name;
    {
        const int face = std::stoi(m[1]), x = std::stoi(m[2]), y = std::stoi(m[3]);
        const Faces at = faces_at(std::stoi(m[4]));
        EXPECT_EQ(std::stoi(m[5]), face + 1) << name << ": the step after the face";
        EXPECT_EQ(std::stoi(m[6]), x) << name;
        EXPECT_EQ(std::stoi(m[7]), y) << name;
        EXPECT_FALSE(towards_eye(at.corners[face])) << name << ": face " << face;
        bool fills = false, nearer = false;
        for (int g = 0; g <= face; ++g) {
            std::vector<std::uint8_t> image(cubes::taille_ecran, 0);
            support::poly_as_written(image.data(), at.corners[g], 4, 1);
            if (!image[std::size_t(y * cubes::largeur_ecran + x)]) continue;
            if (g == face)
                fills = true;
            else
                nearer |= towards_eye(at.corners[g]);
        }
        EXPECT_TRUE(fills && nearer)
            << name << ": face " << face << " over a nearer one at " << x << "," << y;
    }

    // Each edge walked: the pixels it writes, by the line's closed form.
    std::regex edge(
        R"(Edge (\d+) runs from vertex \d+ at \((\d+), (\d+)\) to vertex \d+ at\s+\((\d+), (\d+)\), [^.]*\.\s+The walk writes (\d+) pixels)");
    int edges = 0;
    for (std::sregex_iterator i(page.begin(), page.end(), edge), end; i != end; ++i, ++edges)
        EXPECT_EQ(std::stoul((*i)[6]), support::line_pixels(std::stoi((*i)[2]), std::stoi((*i)[3]),
                                                            std::stoi((*i)[4]), std::stoi((*i)[5]))
                                           .size())
            << name << ": the pixels of edge " << (*i)[1];
    EXPECT_EQ(edges, 2) << name;

    // The faces cullcube keeps: the greys its golden frame shows.
    ASSERT_TRUE(std::regex_search(
        page, m,
        std::regex(R"(Faces ([0-9, and]+) are kept and faces ([0-9, and]+) are\s+culled)")))
        << name;
    std::set<int> shown;
    for (std::uint8_t p : support::golden_frame("cullcube", angle))
        if (p >= cubes::premier_gris_cullcube && p < cubes::premier_gris_cullcube + 6)
            shown.insert(p - cubes::premier_gris_cullcube);
    EXPECT_EQ(numbers_in(m[1]), shown) << name << ": the faces kept";
    std::set<int> culled;
    for (int face = 0; face < 6; ++face)
        if (!shown.count(face)) culled.insert(face);
    EXPECT_EQ(numbers_in(m[2]), culled) << name << ": the faces culled";
}

TEST(Walkthrough, StatementsAboutTheFrameHoldByTheReferences) {
    CUBES_NEEDS_DECODERS();
    check_statements("docs/" + pictures + ".md", text_of(source + "/docs/" + pictures + ".md"));
    check_statements("the page written now", text_of(written() + "/" + pictures + ".md"));
}

} // namespace
