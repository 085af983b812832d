#include "tests/platform/dos/dosbox.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>

#include "tests/support/run.h"

namespace dos_test {

namespace fs = std::filesystem;

std::string fresh_drive(const std::string& name) {
    std::string d = support::temporary_directory(name);
    for (const char* f : {"WIRECUBE.EXE", "FACECUBE.EXE", "CULLCUBE.EXE", "FAULT.EXE", "CTRLC.EXE"})
        fs::copy_file(std::string(CUBES_DOS_DIR) + "/" + f, d + "/" + f);
    fs::copy_file(CUBES_SCREEN_COM, d + "/SCREEN.COM");
    fs::copy_file(CUBES_SQUEEZE_COM, d + "/SQUEEZE.COM");
    return d;
}

bool DosBox::start(const support::XServer& x, const std::string& drive,
                   const std::vector<std::string>& commands, const Machine& machine) {
    x_ = &x;
    std::string conf = drive + "/test.conf";
    std::ofstream(conf) << "[render]\nscaler=none\naspect=false\n" << machine.conf;
    // DOSBox writes its own settings file under HOME on a first run: keep it in the drive.
    std::vector<std::string> argv = machine.before;
    argv.insert(argv.end(),
                {"env", "HOME=" + drive, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "dosbox",
                 "-conf", std::string(CUBES_SOURCE_DIR) + "/tools/dosbox.conf", "-conf", conf, "-c",
                 "mount c \"" + drive + "\"", "-c", "c:"});
    for (const auto& c : commands) {
        argv.push_back("-c");
        argv.push_back(c);
    }
    pid_ = support::start_process(argv, x.display);
    return pid_ > 0;
}

bool DosBox::wait(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (pid_ > 0) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string DosBox::window(double seconds) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::string id = support::command(x_->display, "xdotool search --name '^DOSBox'");
        if (!id.empty()) return id.substr(0, id.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

DosBox::~DosBox() {
    if (pid_ > 0) wait(0);
}

Screen read_screen(const std::string& path) {
    Screen s;
    std::ifstream f(path, std::ios::binary);
    std::string line;
    if (!std::getline(f, line) || std::sscanf(line.c_str(), "mode %x", &s.mode) != 1) return {};
    if (!std::getline(f, line)) return {};
    if (line.rfind("key none", 0) != 0 && std::sscanf(line.c_str(), "key %x", &s.key) != 1)
        return {};
    for (int row = 0; row < 25 && std::getline(f, line); ++row) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() != 80) return {};
        s.text += line;
    }
    if (s.text.size() != 2000) return {};
    return s;
}

std::string run_keeping_errorlevel(const std::string& command, const std::string& tag) {
    std::string b = command + "\r\n";
    for (int n = 3; n >= 1; --n)
        b += "IF ERRORLEVEL " + std::to_string(n) + " GOTO " + tag + "_" + std::to_string(n) +
             "\r\n";
    for (int n = 0; n <= 3; ++n) {
        if (n > 0) b += ":" + tag + "_" + std::to_string(n) + "\r\n";
        b += "SCREEN C:\\" + tag + "-" + std::to_string(n) + ".TXT\r\n";
        b += "GOTO " + tag + "_DONE\r\n";
    }
    return b + ":" + tag + "_DONE\r\n";
}

Outcome outcome(const std::string& drive, const std::string& tag) {
    Outcome o;
    for (int n = 0; n <= 3; ++n) {
        std::string path = drive + "/" + tag + "-" + std::to_string(n) + ".TXT";
        if (!fs::exists(path)) continue;
        if (o.errorlevel >= 0) return {}; // two outcomes: the batch went wrong
        o.errorlevel = n;
        o.screen = read_screen(path);
    }
    return o;
}

} // namespace dos_test
