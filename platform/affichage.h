// A display of the stand-in PC: opens at the switch into mode 13h, shows video memory at every
// refresh, reports keystrokes, and gives the screen back at the switch to text mode.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/reglages.h"

namespace pc {

using horloge = std::chrono::steady_clock;

class Affichage {
  public:
    virtual ~Affichage() = default;
    // False, with a one-line cause, when the display cannot open; nothing is left changed then.
    virtual bool ouvre(const Reglages& reglages, const char* titre, std::string& erreur) = 0;
    // One refresh: 64000 palette indices, 320 a row. False, with a cause, when the display has
    // failed for good (the run then ends).
    virtual bool montre(const std::uint8_t* image, std::string& erreur) = 0;
    // A keystroke is waiting; it is not consumed.
    virtual bool touche() = 0;
    // Blocks until the deadline without spinning, keeping the display alive meanwhile.
    virtual void attend(horloge::time_point echeance);
    // Gives the screen back as it was before ouvre.
    virtual void ferme() = 0;
    // The last resort when the program must end at once (a second signal during shut-down):
    // gives the screen back using async-signal-safe calls only. No-op where nothing needs it.
    virtual void urgence() {}
};

// Sleeps until the deadline, through any signal.
void dort_jusqua(horloge::time_point echeance);

std::unique_ptr<Affichage> cree_affichage_aucun();
// Null when the backend is not part of this build.
std::unique_ptr<Affichage> cree_fenetre();
std::unique_ptr<Affichage> cree_terminal();

} // namespace pc
