# The x87 code of the DOS build (tools/dos-toolchain.cmake) and of the x87 build
# (tools/x87-toolchain.cmake), from the same compiler with the same flags: every real on the 387
# (no SSE), the instructions of a 386, and the same optimisation, so that the x87 build's frames
# on a real x87 speak for the DOS programs, whose rounding and precision DOSBox does not model.
# gcc's own conversion of a real to an integer already loads a control word rounding toward zero
# for the one store and the program's word back after it.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(cubes_x87_flags "-m32 -march=i386 -mfpmath=387 -mno-sse -mno-mmx")
# The optimisation, measured in DOSBox (docs/dos.md): -O2 tuned for the i686, whose choices
# keep fewer values in memory in the walks (wirecube's worst frame 44,974 -> 44,201 instructions
# against the 386's tuning); and the loops the wireframe cube's frame spends most in unrolled, the
# line's walk and the matrices' products (44,201 -> 42,122), in those two files alone: unrolled
# everywhere, the image grows by some 20 KB for no more speed (top-level CMakeLists.txt).
set(cubes_x87_optimisation "-O2 -mtune=i686")
set(cubes_x87_unrolled raster/ligne.cpp geometry/matrice.cpp)
