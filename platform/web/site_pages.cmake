# The site's pages beyond the programs' own: the lab and the index's live pictures, the
# walkthrough, the source it quotes, the favicon and the page for an address that is not there.

# What each program's page says it shows, and the walkthrough's stage that explains it.
set(about_wirecube "the cube's twelve edges as a see-through wireframe, one white line each")
set(about_facecube "all six faces filled, each in its own grey, in a fixed order: with no depth sorting, faces at the back show through")
set(about_cullcube "only the faces turned towards you, each in its own grey: those turned away are culled")
set(stage_wirecube line-walk)
set(stage_facecube fixed-order)
set(stage_cullcube culling)

# The lab's module: the three programs' drawing code with a small entry (lab.cpp) that draws any
# program's frame at any angle and tells what the code did on the way.
add_executable(cubes_lab lab.cpp)
set_target_properties(cubes_lab PROPERTIES OUTPUT_NAME lab-core)
target_link_libraries(cubes_lab PRIVATE cubes_wirecube cubes_facecube cubes_cullcube
                      cubes_platform_common)
target_link_options(cubes_lab PRIVATE
  -sMODULARIZE -sEXPORT_NAME=cubesLab -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=[_lab_frame,_lab_overlay,_lab_palette,_lab_step_frame,_lab_steps,_lab_history,_lab_first_grey]
  -sEXPORTED_RUNTIME_METHODS=[UTF8ToString])
add_custom_command(OUTPUT ${site}/lab-core.js ${site}/lab-core.wasm
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:cubes_lab>
          $<TARGET_FILE_DIR:cubes_lab>/lab-core.wasm ${site}
  DEPENDS cubes_lab VERBATIM)
list(APPEND site_files ${site}/lab-core.js ${site}/lab-core.wasm)

foreach(file lab.html lab.js lab.css lab-frames.js index.js walkthrough.css source.html source.js
             404.html favicon.svg)
  configure_file(${file} ${site}/${file} COPYONLY)
endforeach()

# The walkthrough as make pictures writes it into docs/, with its pictures.
configure_file(${PROJECT_SOURCE_DIR}/docs/how-a-frame-is-made.html ${site}/how-a-frame-is-made.html COPYONLY)
file(GLOB walkthrough_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/how-a-frame-is-made/*.png)
foreach(picture ${walkthrough_pictures})
  get_filename_component(name ${picture} NAME)
  configure_file(${picture} ${site}/how-a-frame-is-made/${name} COPYONLY)
endforeach()

# The drawing code as the site shows it (source.html): each file as text, and their list.
set(source_list "")
file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/geometry/*.h ${PROJECT_SOURCE_DIR}/geometry/*.cpp ${PROJECT_SOURCE_DIR}/raster/*.h ${PROJECT_SOURCE_DIR}/raster/*.cpp
  ${PROJECT_SOURCE_DIR}/display/*.h ${PROJECT_SOURCE_DIR}/display/*.cpp ${PROJECT_SOURCE_DIR}/programs/*.h ${PROJECT_SOURCE_DIR}/programs/*.cpp)
list(APPEND sources platform/pc.h platform/mode13h.h platform/common/palette.h
                    platform/common/palette.cpp)
list(SORT sources)
foreach(source ${sources})
  configure_file(${PROJECT_SOURCE_DIR}/${source} ${site}/source/${source}.txt COPYONLY)
  string(APPEND source_list "${source}\n")
endforeach()
file(WRITE ${site}/source/files.txt "${source_list}")
