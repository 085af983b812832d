#include "programs/boucle.h"
#include "programs/cullcube/dessine_objet.h"

int main() { cubes::demo(cubes::cullcube::dessine_objet); }
