# The x87 preset: a 32-bit Linux build whose floating point runs on the x87 as the DOS build's
# does (tools/x87-flags.cmake: the same compiler, flags and optimisation), with its precision
# control set to double (control word 027Fh) at start-up, as the DOS start-up sets it; gcc's
# -mpc64 links the start-up piece that sets it. Only the programs with the headless display and
# the raw recorder are wanted: the libraries of the other backends are not looked for.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/x87-flags.cmake)
set(CMAKE_C_FLAGS_INIT "${cubes_x87_flags}")
set(CMAKE_CXX_FLAGS_INIT "${cubes_x87_flags}")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "${cubes_x87_optimisation} -g" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "${cubes_x87_optimisation} -g" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -mpc64 -no-pie")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
foreach(package SDL2 PNG GIF GTest benchmark)
  set(CMAKE_DISABLE_FIND_PACKAGE_${package} ON)
endforeach()
