# The x87 code of the DOS build (tools/dos-toolchain.cmake) and of the x87 build
# (tools/x87-toolchain.cmake), from the same compiler with the same flags: every real on the 387
# (no SSE), the instructions of a 386, code for a fixed address, and the same optimisation, so
# that the x87 build's frames on a real x87 speak for the DOS programs, whose rounding and
# precision DOSBox does not model: the drawing core's code is the same in both but where the C
# libraries' headers differ (memset written out on DOS).
# gcc's own conversion of a real to an integer already loads a control word rounding toward zero
# for the one store and the program's word back after it.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(cubes_x87_flags "-m32 -march=i386 -mfpmath=387 -mno-sse -mno-mmx -fno-pic")
# The optimisation, measured in DOSBox (docs/dos.md): -O2 tuned for the i686, whose choices keep
# fewer values in memory in the walks than the 386's tuning; and the loops of the line's walk and
# of the matrices' products unrolled, where the wireframe cube's frame spends most, in those two
# files alone (top-level CMakeLists.txt): unrolled everywhere, or in the whole drawing core, each
# image grows by 7 to 20 KB, past the memory the DOS programs ask for, for a little more speed.
set(cubes_x87_optimisation "-O2 -mtune=i686")
set(cubes_x87_unrolled raster/ligne.cpp geometry/matrice.cpp)
