# The program as a static web site (scripts/web, under emcmake): the machine,
# screen, editor, dialogs, files and diagrams as in the native program, with
# the page host (src/hosts/web) in place of the terminal, window and script
# hosts. Leaves index.html, page.js, k1804.js, k1804.wasm and the labs'
# statements in site/, and the whole page in one file, k1804.html.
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

# What the folder holds on the first visit: the examples, and of each lab
# (every labs/lab*/ folder) its task texts and k04 files; never the
# teachers' folders (labs/teacher, labs/solutions).
set(seed ${CMAKE_BINARY_DIR}/seed)
file(REMOVE_RECURSE ${seed})
file(GLOB seed_examples CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*)
list(FILTER seed_examples EXCLUDE REGEX "/[.][^/]*$")
file(COPY ${seed_examples} DESTINATION ${seed})
file(GLOB seed_labs CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/labs/lab*)
set(lab_texts)
foreach(lab IN LISTS seed_labs)
  get_filename_component(name ${lab} NAME)
  if(NOT IS_DIRECTORY ${lab})
    continue()
  endif()
  file(GLOB lab_files CONFIGURE_DEPENDS ${lab}/task* ${lab}/*.k04 ${lab}/*.K04)
  if(lab_files)
    file(COPY ${lab_files} DESTINATION ${seed}/${name})
  endif()
  file(GLOB texts CONFIGURE_DEPENDS ${lab}/task.*.md)
  list(APPEND lab_texts ${texts})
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
  "-sEXPORTED_FUNCTIONS=['_main','_k1804_key','_k1804_dump','_k1804_unsaved','_k1804_polled_cycles']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString','FS']"
  -lidbfs.js --js-library ${web_js}
  --embed-file ${seed}@/seed)
set_target_properties(k1804_web PROPERTIES
  OUTPUT_NAME k1804 SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${K1804_SITE_DIR}
  LINK_DEPENDS "${web_js};${seed_files}")

# The labs' statements as HTML pages beside the page, and the page with the
# list of them (web/build_site.py); then the whole page as one file,
# k1804.html, that works opened from the disk.
find_program(K1804_PYTHON NAMES python3 REQUIRED)
set(build_site ${CMAKE_SOURCE_DIR}/web/build_site.py)
add_custom_command(
  OUTPUT ${K1804_SITE_DIR}/index.html
  COMMAND ${K1804_PYTHON} ${build_site} pages ${CMAKE_SOURCE_DIR}/labs ${K1804_SITE_DIR}
          ${CMAKE_SOURCE_DIR}/web/index.html ${K1804_SITE_DIR}/index.html
  DEPENDS ${build_site} ${CMAKE_SOURCE_DIR}/web/index.html ${lab_texts}
  COMMENT "The page and the labs' statements")
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/k1804.html
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/page.js ${K1804_SITE_DIR}/
  COMMAND ${K1804_PYTHON} ${build_site} single ${K1804_SITE_DIR} ${CMAKE_BINARY_DIR}/k1804.html
  DEPENDS k1804_web ${build_site} ${K1804_SITE_DIR}/index.html ${CMAKE_SOURCE_DIR}/web/page.js
          ${K1804_SITE_DIR}/k1804.js
  COMMENT "The site in ${K1804_SITE_DIR}, the page in one file in ${CMAKE_BINARY_DIR}/k1804.html")
add_custom_target(k1804_site ALL DEPENDS ${CMAKE_BINARY_DIR}/k1804.html)
