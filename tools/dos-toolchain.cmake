# The DOS build (the dos preset): gcc for a bare 386 with a 387 (tools/x87-flags.cmake), ld.lld
# with the machine's own linker script, and the machine's own headers and C library from
# platform/dos.
set(CUBES_MACHINE dos)
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
include(${CMAKE_CURRENT_LIST_DIR}/x87-flags.cmake)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_FLAGS_INIT "${cubes_x87_flags}")
set(CMAKE_CXX_FLAGS_INIT "${cubes_x87_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics \
-fno-stack-protector -fno-asynchronous-unwind-tables -fomit-frame-pointer -nostdinc")
# The optimisation in place of CMake's own for a release (-O3).
set(CMAKE_CXX_FLAGS_RELEASE "${cubes_x87_optimisation}" CACHE STRING "")
# The machine's headers, as a list, which CMake quotes for the shell whatever the checkout's path
# holds (spaces, single quotes, $).
get_filename_component(cubes_dos_include ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/include ABSOLUTE)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${cubes_dos_include})
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -nostdlib -fuse-ld=lld -static-pie -Wl,-z,norelro")
