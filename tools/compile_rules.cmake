# The compile rules of every build, whatever machine it targets: the drawing code must give the
# same bytes everywhere.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# A fused multiply-add changes results; every float store and double sum stays as written.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
