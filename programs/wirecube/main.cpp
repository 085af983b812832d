#include "programs/boucle.h"
#include "programs/wirecube/dessine_objet.h"

int main() { cubes::demo(cubes::wirecube::dessine_objet); }
