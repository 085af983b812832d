#include "programs/boucle.h"
#include "programs/facecube/dessine_objet.h"

int main() { cubes::demo(cubes::facecube::dessine_objet); }
