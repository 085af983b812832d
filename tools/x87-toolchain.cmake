# The x87 preset: a 32-bit Linux build whose floating point runs on the x87, with its precision
# control set to double (control word 027Fh) at start-up, as the DOS start-up sets it; gcc's
# -mpc64 links the start-up piece that sets it. Only the programs with the headless display and
# the raw recorder are wanted: the libraries of the other backends are not looked for.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -march=i686 -mfpmath=387 -mno-sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -march=i686 -mfpmath=387 -mno-sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -mpc64")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
foreach(package SDL2 PNG GIF GTest benchmark)
  set(CMAKE_DISABLE_FIND_PACKAGE_${package} ON)
endforeach()
