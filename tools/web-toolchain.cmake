# The web build (the web preset): Emscripten's own toolchain, wherever Emscripten is installed,
# for the browser machine.
set(CUBES_MACHINE web)
find_program(CUBES_EM_CONFIG em-config)
if(CUBES_EM_CONFIG)
  execute_process(COMMAND ${CUBES_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE cubes_emscripten_root
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT EXISTS "${cubes_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "Emscripten is not installed (make web-site installs it)")
endif()
include(${cubes_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
# Debian's emcc finds the modules of its JavaScript optimiser (acorn) only there.
if(EXISTS /usr/share/nodejs/acorn)
  if(DEFINED ENV{NODE_PATH})
    set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=$ENV{NODE_PATH}:/usr/share/nodejs")
  else()
    set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  endif()
endif()
