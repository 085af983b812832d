# The x87 code of the DOS build (tools/dos-toolchain.cmake) and of the x87 build
# (tools/x87-toolchain.cmake), from the same compiler with the same flags: every real on the 387
# (no SSE), the instructions of a 386, and the same optimisation, so that the x87 build's frames
# on a real x87 speak for the DOS programs, whose rounding and precision DOSBox does not model.
# gcc's own conversion of a real to an integer already loads a control word rounding toward zero
# for the one store and the program's word back after it.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(cubes_x87_flags "-m32 -march=i386 -mfpmath=387 -mno-sse -mno-mmx")
# The optimisation, measured on DOS (docs/dos.md): the walks unrolled, and scheduled for a
# processor that does not favour a count kept in memory.
set(cubes_x87_optimisation "-O2 -funroll-loops -mtune=i686")
