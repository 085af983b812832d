// docs/how-a-frame-is-made.md, the site's how-a-frame-is-made.html and their pictures are what
// the walkthrough program writes today, byte for byte: the page cannot drift from the code it
// shows, nor quote code the source files no longer hold.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/common/palette.h"
#include "tests/support/images.h"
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

} // namespace
