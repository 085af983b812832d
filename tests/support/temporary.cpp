// The test's own directory for its files: the one part of running programs that knows the test
// framework, kept apart so that the benchmark shares the rest.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace support {

namespace {

namespace fs = std::filesystem;

// The running test's name as a file name. Tests run in parallel, one process each: the name keeps
// their files apart.
std::string test_name() {
    std::string test = "outside_test";
    if (auto* info = testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : test)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
    return test;
}

std::string fresh(const fs::path& d) {
    std::error_code error;
    fs::remove_all(d, error);
    if (!fs::create_directories(d, error) || error)
        throw std::runtime_error("cannot make " + d.string() + ": " + error.message());
    return d;
}

// This process's folder outside the checkout, which every user may enter: the checkout may lie
// in a folder only its owner enters (0700, as root's home is). Removed at the end when every test
// passed, kept for a look otherwise.
class Reachable {
  public:
    Reachable() {
        // Not TMPDIR, which may be a folder of the user's own (/run/user/ID is 0700).
        std::string pattern = "/tmp/cubes-tests-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
        chmod(pattern.c_str(), 0755);
        root_ = pattern;
    }
    ~Reachable() {
        if (testing::UnitTest::GetInstance()->Passed()) {
            std::error_code error;
            fs::remove_all(root_, error);
        }
    }
    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
};

const fs::path& reachable_root() {
    static Reachable r;
    return r.root();
}

} // namespace

std::string temporary_directory(const std::string& name) {
    return fresh(fs::path(CUBES_BUILD_DIR) / "trials" / test_name() / name);
}

std::string reachable_directory(const std::string& name) {
    std::string d = fresh(reachable_root() / test_name() / name);
    for (fs::path p = d; p != reachable_root(); p = p.parent_path()) chmod(p.c_str(), 0755);
    return d;
}

std::string preloadable(const std::string& library) {
    // LD_PRELOAD splits its list at spaces and colons, which the checkout's path may hold: a copy
    // in this process's folder, whose path holds none, is loaded whole.
    fs::path copy = reachable_root() / fs::path(library).filename();
    fs::copy_file(library, copy, fs::copy_options::skip_existing);
    chmod(copy.c_str(), 0755);
    return copy;
}

std::string reachable_program(const std::string& name) {
    // The program with the modules it loads beside it, where it looks for them first.
    fs::path programs = reachable_root() / "programs";
    fs::create_directories(programs);
    chmod(programs.c_str(), 0755);
    std::vector<fs::path> wanted = {fs::path(CUBES_BUILD_DIR) / name};
    for (const auto& f : fs::directory_iterator(CUBES_BUILD_DIR))
        if (f.path().extension() == ".so" && f.path().filename().string().rfind("cubes_", 0) == 0)
            wanted.push_back(f.path());
    for (const fs::path& f : wanted)
        fs::copy_file(f, programs / f.filename(), fs::copy_options::skip_existing);
    return programs / name;
}

} // namespace support
