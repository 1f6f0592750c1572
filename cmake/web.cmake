# The program as a static web site (scripts/web, under emcmake): the machine,
# screen, editor, dialogs, files and diagrams as in the native program, with
# the page host (src/hosts/web) in place of the terminal, window and script
# hosts. Leaves index.html, page.js, k1804.js and k1804.wasm in site/.
set(K1804_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(K1804_FONT_DIR /usr/share/consolefonts CACHE PATH "Where console-setup keeps its fonts")

# The font converter runs on this machine, so it is built with its own compiler.
find_program(K1804_HOST_CXX NAMES c++ g++ REQUIRED)
set(psf2cpp ${CMAKE_BINARY_DIR}/psf2cpp-host)
add_custom_command(
  OUTPUT ${psf2cpp}
  COMMAND ${K1804_HOST_CXX} -std=c++20 -O1 -I${CMAKE_SOURCE_DIR}/src -o ${psf2cpp}
          ${CMAKE_SOURCE_DIR}/tools/psf2cpp.cpp ${CMAKE_SOURCE_DIR}/src/platform/cp866.cpp -lz
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/psf2cpp.cpp ${CMAKE_SOURCE_DIR}/src/platform/cp866.cpp
  COMMENT "Building the font converter for this machine")
set(FONT_SOURCES)
foreach(font IN ITEMS VGA8 VGA16)
  set(out ${CMAKE_BINARY_DIR}/generated/font_${font}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${psf2cpp} ${K1804_FONT_DIR}/FullCyrSlav-${font}.psf.gz Font${font} ${out}
    DEPENDS ${psf2cpp} ${K1804_FONT_DIR}/FullCyrSlav-${font}.psf.gz
    COMMENT "Converting FullCyrSlav-${font}")
  list(APPEND FONT_SOURCES ${out})
endforeach()

# What the folder holds on the first visit: the examples, and of each lab its
# task texts and starting file (never the solutions).
set(seed ${CMAKE_BINARY_DIR}/seed)
file(REMOVE_RECURSE ${seed})
file(GLOB seed_examples CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*)
list(FILTER seed_examples EXCLUDE REGEX "/[.][^/]*$")
file(COPY ${seed_examples} DESTINATION ${seed})
file(GLOB seed_labs CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/labs/*)
foreach(lab IN LISTS seed_labs)
  get_filename_component(name ${lab} NAME)
  if(NOT IS_DIRECTORY ${lab} OR name STREQUAL "solutions")
    continue()
  endif()
  file(GLOB lab_files CONFIGURE_DEPENDS ${lab}/task* ${lab}/start.k04)
  if(lab_files)
    file(COPY ${lab_files} DESTINATION ${seed}/${name})
  endif()
endforeach()
file(GLOB_RECURSE seed_files ${seed}/*)

file(GLOB_RECURSE WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER WEB_SOURCES EXCLUDE REGEX "/src/(hosts/terminal|hosts/window|hosts/script|cli|png)/")

set(web_js ${CMAKE_SOURCE_DIR}/web/library_k1804.js)
add_executable(k1804_web ${WEB_SOURCES} ${FONT_SOURCES})
target_include_directories(k1804_web PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(k1804_web PRIVATE -Wall -Wextra -fexceptions -O2)
target_compile_definitions(k1804_web PRIVATE
  K1804_RELEASE="${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
target_link_options(k1804_web PRIVATE
  -O2 -fexceptions
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144
  "-sASYNCIFY_IMPORTS=['k1804_folder_populate','k1804_folder_store','k1804_folder_rename','k1804_folder_remove','k1804_folder_seed']"
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web
  "-sEXPORTED_FUNCTIONS=['_main','_k1804_key','_k1804_dump','_k1804_polls']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString','FS']"
  -lidbfs.js --js-library ${web_js}
  --embed-file ${seed}@/seed)
set_target_properties(k1804_web PROPERTIES
  OUTPUT_NAME k1804 SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${K1804_SITE_DIR}
  LINK_DEPENDS "${web_js};${seed_files}")

# The labs' statements beside the page, as plain text that every browser
# shows, and a link to each in the page (never the solutions).
set(K1804_LAB_LINKS "")
foreach(lab IN LISTS seed_labs)
  get_filename_component(name ${lab} NAME)
  if(NOT IS_DIRECTORY ${lab} OR name STREQUAL "solutions" OR NOT EXISTS ${lab}/task.ru.md)
    continue()
  endif()
  string(REGEX REPLACE "^lab" "" number ${name})
  set(links "")
  foreach(language IN ITEMS ru en)
    if(EXISTS ${lab}/task.${language}.md)
      configure_file(${lab}/task.${language}.md ${K1804_SITE_DIR}/labs/${name}/task.${language}.txt COPYONLY)
      string(APPEND links " <a href=\"labs/${name}/task.${language}.txt\" target=\"_blank\">${language}</a>")
    endif()
  endforeach()
  string(APPEND K1804_LAB_LINKS "    <span class=\"lab\">${number}:${links}</span>\n")
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html @ONLY)

add_custom_target(k1804_site ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_BINARY_DIR}/index.html
          ${CMAKE_SOURCE_DIR}/web/page.js ${K1804_SITE_DIR}/
  DEPENDS k1804_web ${CMAKE_BINARY_DIR}/index.html ${CMAKE_SOURCE_DIR}/web/page.js
  COMMENT "The site in ${K1804_SITE_DIR}")
