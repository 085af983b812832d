// The frame loop driven through a scripted PC: what it asks of the machine, in what order, and
// what it presents.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/virtuel.h"
#include "geometry/matrice.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "programs/boucle.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/facecube/dessine_objet.h"
#include "programs/wirecube/dessine_objet.h"
#include "tests/support/rendu.h"

namespace {

// A PC whose keyboard answers after a set number of polls, and which keeps a log of calls and a
// copy of every frame the program presented.
struct Script {
    int touche_au_sondage = 0; // the poll that finds a key waiting (0: the first)
    int sondages = 0;
    int lectures = 0; // retrace reads
    bool lecture_a_copier = false;
    std::vector<std::string> journal;
    std::vector<std::vector<std::uint8_t>> presentees;
    float sinus_au_mode_13h = -1;
    bool virtuel_libere_au_mode_texte = false;
};
Script script;

// What video memory holds after the present that followed the last retrace read.
void copie_si_presentee() {
    if (!script.lecture_a_copier) return;
    script.lecture_a_copier = false;
    script.presentees.emplace_back(pc::video_memory, pc::video_memory + 64000);
}

void int10h_scripte(std::uint16_t ax) {
    copie_si_presentee();
    char texte[16];
    std::snprintf(texte, sizeof texte, "int10h %04X", ax);
    script.journal.push_back(texte);
    if (ax == 0x0013) {
        std::memset(pc::video_memory, 0, 64000);
        script.sinus_au_mode_13h = cubes::SinTable[90];
    }
    if (ax == 0x0003) script.virtuel_libere_au_mode_texte = cubes::virtuel == nullptr;
}

std::uint8_t inportb_scripte(std::uint16_t port) {
    copie_si_presentee();
    script.journal.push_back("retrace");
    ++script.lectures;
    script.lecture_a_copier = port == pc::vga_status_port;
    return port == pc::vga_status_port ? pc::vertical_retrace_bit : 0xFF;
}

bool kbhit_scripte() {
    copie_si_presentee();
    script.journal.push_back("poll");
    return script.sondages++ >= script.touche_au_sondage;
}

class Boucle : public testing::Test {
  protected:
    void SetUp() override {
        script = Script{};
        avant_ = pc::install_machine({&int10h_scripte, &inportb_scripte, &kbhit_scripte});
        if (!cubes::virtuel) cubes::alloue_virtuel();
        std::memset(cubes::SinTable, 0, sizeof cubes::SinTable);
        std::memset(cubes::CosTable, 0, sizeof cubes::CosTable);
    }
    void TearDown() override { pc::install_machine(avant_); }

    void lance(const std::string& programme, int frames) {
        script.touche_au_sondage = frames;
        if (programme == "wirecube")
            cubes::demo(cubes::wirecube::dessine_objet);
        else if (programme == "facecube")
            cubes::demo(cubes::facecube::dessine_objet);
        else
            cubes::demo(cubes::cullcube::dessine_objet);
    }

  private:
    pc::Machine avant_{};
};

TEST_F(Boucle, KeyWaitingBeforeTheFirstFrameShowsNothing) {
    lance("cullcube", 0);
    EXPECT_EQ(script.journal, (std::vector<std::string>{"int10h 0013", "poll", "int10h 0003"}));
    EXPECT_TRUE(script.presentees.empty());
    EXPECT_TRUE(script.virtuel_libere_au_mode_texte);
}

TEST_F(Boucle, GraphicsModeComesBeforeTheTablesAreFilled) {
    lance("wirecube", 1);
    EXPECT_EQ(script.sinus_au_mode_13h, 0.0f);
    EXPECT_EQ(cubes::SinTable[90], 1.0f);
}

TEST_F(Boucle, EachFramePollsThenWaitsForTheRetraceOnce) {
    lance("facecube", 3);
    std::vector<std::string> attendu{"int10h 0013"};
    for (int i = 0; i < 3; ++i) attendu.insert(attendu.end(), {"poll", "retrace"});
    attendu.insert(attendu.end(), {"poll", "int10h 0003"});
    EXPECT_EQ(script.journal, attendu);
}

class BouclePrograms : public Boucle, public testing::WithParamInterface<const char*> {};

// Frame n shows the cube at angle n mod 360: 0 first, 359 for the 360th, 0 again for the 361st.
TEST_P(BouclePrograms, PresentsFrameNAtAngleNModulo360) {
    lance(GetParam(), 362);
    ASSERT_EQ(script.presentees.size(), 362u);
    for (int n : {0, 1, 2, 180, 359, 360, 361})
        EXPECT_EQ(script.presentees[n], essai::image_attendue(GetParam(), n % 360))
            << "frame " << n;
    EXPECT_EQ(script.presentees[360], script.presentees[0]);
    EXPECT_NE(script.presentees[1], script.presentees[0]);
}

INSTANTIATE_TEST_SUITE_P(Trois, BouclePrograms,
                         testing::Values("wirecube", "facecube", "cullcube"));

// The object matrix as each frame builds it, whichever program draws.
std::vector<std::vector<float>> matrices;
template <typename Objet> void note_matrice(Objet*) {
    matrices.emplace_back(&cubes::matrice[0][0], &cubes::matrice[0][0] + 16);
}

TEST_F(Boucle, TheThreeProgramsBuildTheSameMatrixEachFrame) {
    script.touche_au_sondage = 361;
    matrices.clear();
    cubes::demo(note_matrice<cubes::fil::_objet>);
    auto fil = matrices;
    cubes::alloue_virtuel();
    script = Script{};
    script.touche_au_sondage = 361;
    matrices.clear();
    cubes::demo(note_matrice<cubes::plein::_objet>);
    ASSERT_EQ(fil.size(), 361u);
    EXPECT_EQ(fil, matrices);
    EXPECT_EQ(fil[360], fil[0]);
    // Frame 0 has no rotation: scale 20, then 100 units along negative z.
    EXPECT_EQ(fil[0], (std::vector<float>{20, 0, 0, 0, 0, 20, 0, 0, 0, 0, 20, 0, 0, 0, -100, 1}));
}

} // namespace
