# The lab (lab.html, and the index's live pictures): the three programs' drawing code with a
# small entry (lab.cpp) that draws any program's frame at any angle and tells what the code did.
add_executable(cubes_lab lab.cpp ${root}/platform/common/palette.cpp)
set_target_properties(cubes_lab PROPERTIES OUTPUT_NAME lab-core)
target_link_libraries(cubes_lab PRIVATE cubes_wirecube cubes_facecube cubes_cullcube)
target_link_options(cubes_lab PRIVATE
  -sMODULARIZE -sEXPORT_NAME=cubesLab -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=[_lab_frame,_lab_overlay,_lab_palette]
  -sEXPORTED_RUNTIME_METHODS=[UTF8ToString])
add_custom_command(OUTPUT ${site}/lab-core.js ${site}/lab-core.wasm
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:cubes_lab>
          $<TARGET_FILE_DIR:cubes_lab>/lab-core.wasm ${site}
  DEPENDS cubes_lab VERBATIM)
list(APPEND site_files ${site}/lab-core.js ${site}/lab-core.wasm)
foreach(file lab.html lab.js lab.css lab-frames.js)
  configure_file(${file} ${site}/${file} COPYONLY)
endforeach()
