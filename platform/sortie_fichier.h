// An output file that is never left half-written under its own name: it is written under a
// temporary name beside it and renamed into place only once complete. A path that names
// something other than a regular file (a device such as /dev/null, a pipe) is written directly.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace pc {

class SortieFichier {
  public:
    SortieFichier() = default;
    SortieFichier(const SortieFichier&) = delete;
    SortieFichier& operator=(const SortieFichier&) = delete;
    ~SortieFichier();

    bool ouvre(const std::string& chemin, std::string& erreur);
    bool ecrit(const void* octets, std::size_t taille, std::string& erreur);
    // For libraries that write through stdio themselves; errors show at termine.
    std::FILE* flux() const { return flux_; }
    // Flushes, closes and renames into place; false with the cause if any write failed.
    bool termine(std::string& erreur);
    // Closes and removes the temporary file.
    void abandonne();
    const std::string& chemin() const { return chemin_; }

  private:
    bool echoue(const char* quoi, int code, std::string& erreur);

    std::FILE* flux_ = nullptr;
    std::string chemin_;
    std::string temporaire_; // empty when writing directly
    // The stream's buffer, given at the opening: stdio would otherwise allocate one at the
    // first write, inside the frame loop.
    std::unique_ptr<char[]> tampon_;
};

// Removes the temporary file being written, if any, using async-signal-safe calls only: for a
// program ending at once on a signal, so that no partial file is left behind.
void efface_temporaire_en_urgence();

} // namespace pc
