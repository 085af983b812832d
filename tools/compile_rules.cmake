# The compile rules of every build, whatever machine it targets: the drawing code must give the
# same bytes everywhere.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# A fused multiply-add changes results; every float store and double sum stays as written.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

# A file named in a link option, as the linker of the target that links it reaches it: a path
# relative to where that link runs. The checkout's own path may hold a space, a quote or a "$",
# which a link option does not carry whole (the Makefile generator writes "$" as "$$" in the link
# command); the relative path holds none of them. Makefiles link in the target's own build
# folder, other generators in the top one.
# Usage: cubes_link_path(variable path), then ${variable} in target_link_options. CMake 3.24 at
# least ($<PATH:...>), which CMakePresets.json asks for.
function(cubes_link_path variable path)
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(from "$<TARGET_PROPERTY:BINARY_DIR>")
  else()
    set(from "${CMAKE_BINARY_DIR}")
  endif()
  set(${variable} "$<PATH:RELATIVE_PATH,${path},${from}>" PARENT_SCOPE)
endfunction()

# Emscripten's platform hands the include folders to the compiler in a response file, which CMake
# writes with a "$" of the checkout's path doubled for make, though make never reads that file:
# on the command line, which make does read, they reach the compiler whole.
if(EMSCRIPTEN)
  set(CMAKE_C_USE_RESPONSE_FILE_FOR_INCLUDES 0)
  set(CMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES 0)
endif()
