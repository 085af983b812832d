# The start-up applies only R_386_RELATIVE relocations: any other kind in the image is a build
# error here, not a fault on the PC.
find_program(READELF NAMES llvm-readelf llvm-readelf-14 readelf REQUIRED)
execute_process(COMMAND ${READELF} -r ${ELF} OUTPUT_VARIABLE relocations COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "R_386_[A-Z0-9_]+" kinds "${relocations}")
list(REMOVE_DUPLICATES kinds)
list(REMOVE_ITEM kinds R_386_RELATIVE)
if(kinds)
  message(FATAL_ERROR "${ELF}: relocations the DOS start-up does not apply: ${kinds}")
endif()
