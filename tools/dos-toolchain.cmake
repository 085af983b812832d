# The DOS build (the dos preset): clang for a bare 386 with a 387 (pure x87 code, no SSE), ld.lld
# with the machine's own linker script, and the machine's own headers and C library from
# platform/dos.
set(CUBES_MACHINE dos)
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET i386-unknown-none-elf)
set(CMAKE_CXX_COMPILER_TARGET i386-unknown-none-elf)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
get_filename_component(cubes_dos_include ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/include ABSOLUTE)
set(CMAKE_CXX_FLAGS_INIT "-march=i386 -mno-sse -mno-mmx -fno-pic -fno-exceptions \
-fno-rtti -fno-threadsafe-statics -fno-stack-protector -fno-asynchronous-unwind-tables \
-fomit-frame-pointer -nostdinc -isystem ${cubes_dos_include}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -fuse-ld=lld -static-pie -Wl,-z,norelro -Wno-unused-command-line-argument")
# Each source goes through assembly, where every conversion of a real to an integer is made to
# load the program's two fixed x87 control words instead of computing one from the other.
set(CMAKE_C_COMPILER_LAUNCHER python3 ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/control_words.py)
set(CMAKE_CXX_COMPILER_LAUNCHER python3 ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/control_words.py)
