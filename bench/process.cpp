/*
 * Runs a command as a child process and reports its exit status, wall and CPU time and standard
 * error. execute prepares the argument and environment arrays before forking, so the child only
 * has to redirect its streams and exec, while the parent polls until it can reap it. Temporary
 * directories are remembered in a shared list that one exit handler empties from the disk.
 */
#include "bench/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

std::vector<std::string> environment(const Variables& env) {
    std::vector<std::string> r;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "CUBES_", 6) != 0) r.emplace_back(*e);
    for (const auto& [name, v] : env) {
        // Comparing with the equals sign included means that setting PATH leaves a variable such
        // as PATH_EXTRA alone. If env repeats a name, its last pair wins.
        std::erase_if(r, [&](const std::string& s) { return s.rfind(name + "=", 0) == 0; });
        r.push_back(name + "=" + v);
    }
    return r;
}

Execution execute(const Command& c) {
    std::vector<std::string> env = environment(c.env), argv = c.argv;
    std::vector<char*> envp, args;
    // These pointers borrow the strings' own storage, so env and argv must stay unchanged until
    // execve. The closing null pointers are what execve requires.
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::string errors = temporary_directory() + "/stderr";

    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int e = open(c.input.c_str(), O_RDONLY);
        int s = open(c.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int r = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit skips the exit handlers inherited from the parent, which would delete its
        // temporary directories. 126 marks a failed redirection, 127 a failed exec.
        if (e < 0 || s < 0 || r < 0) _exit(126);
        dup2(e, 0);
        dup2(s, 1);
        dup2(r, 2);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    Execution x;
    if (pid < 0) return x;
    int exit_status = 0;
    rusage usage{};
    // A child that hangs is stopped, so one bad run cannot stall the whole table.
    for (;;) {
        // Returns 0 while the child runs. The 2 ms sleep between polls can add about that much to
        // the wall time.
        pid_t w = wait4(pid, &exit_status, WNOHANG, &usage);
        if (w == pid) break;
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The loop continues after the kill until the child is reaped, which then reports 128 + 9
        // = 137.
        if (elapsed > c.seconds_limit) kill(pid, SIGKILL);
        usleep(2000);
    }
    x.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    x.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    x.exit_status = WIFEXITED(exit_status) ? WEXITSTATUS(exit_status) : 128 + WTERMSIG(exit_status);
    x.errors = read_text(errors);
    return x;
}

bool not_in_build(const Execution& e) {
    return e.exit_status == 1 && e.errors.find("not part of this build") != std::string::npos;
}

std::string build_directory() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string s(path, std::size_t(n));
    return s.substr(0, s.rfind('/'));
}

namespace {
std::vector<std::string> directories;
void clean() {
    for (const auto& d : directories) std::system(("rm -rf '" + d + "'").c_str());
}
} // namespace

std::string temporary_directory() {
    char model[] = "/tmp/cubes-bench-XXXXXX";
    if (!mkdtemp(model)) return "/tmp";
    // Registered once, with the first directory. The /tmp fallback is not listed, so the cleanup
    // leaves it alone.
    if (directories.empty()) std::atexit(clean);
    directories.emplace_back(model);
    return model;
}

std::string read_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

double value(const std::string& text, const std::string& key_name, double fallback) {
    std::istringstream in(text);
    std::string k;
    double v;
    // Reading stops at the first pair whose second word is not a number, so keys after it give the
    // fallback.
    while (in >> k >> v)
        if (k == key_name) return v;
    return fallback;
}

} // namespace bench
