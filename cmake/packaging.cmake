# Installation and the Debian packages: `cpack -G DEB` in the build directory
# makes two packages:
#   k1804         the program with its terminal and batch commands, the manual
#                 pages, the examples and the labs' tasks; it needs no SDL, so
#                 that a terminal-only lab server stays small;
#   k1804-window  the window module, the desktop entry, its icon and MIME
#                 type; it depends on k1804.
include(GNUInstallDirs)

# ---- where the window module lives ----
# A private module, in a directory of its own below the multiarch library
# directory: neither ldconfig nor other programs have to know about it.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(K1804_MODULE_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/k1804)
else()
  set(K1804_MODULE_DIR lib/k1804/modules)
endif()
target_compile_definitions(k1804 PRIVATE K1804_MODULE_DIR="${K1804_MODULE_DIR}")

# ---- the maintainer ----
# The project's own identity, kept in packaging/maintainer, so that a package
# reads the same whoever builds it. A distributor sets
# -DK1804_PACKAGE_MAINTAINER="Name <address>" at configure time instead.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/maintainer K1804_PROJECT_MAINTAINER
     REGEX "^[^#].*<.+@.+>$" LIMIT_COUNT 1)
if(NOT K1804_PROJECT_MAINTAINER)
  message(FATAL_ERROR "packaging/maintainer holds no line \"Name <address>\"")
endif()
set(K1804_PACKAGE_MAINTAINER "${K1804_PROJECT_MAINTAINER}"
    CACHE STRING "The Maintainer field of the Debian packages, as \"Name <address>\"")

# ---- files dated by the build: manual pages and the changelog ----
find_program(K1804_GZIP gzip)
set(K1804_DATED_FILES)
# Writes input to output (.gz added when gzip is there) at build time.
function(k1804_dated_file kind input output result)
  if(K1804_GZIP)
    set(output "${output}.gz")
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DKIND=${kind} -DINPUT=${input} -DOUTPUT=${output}
            -DGZIP=${K1804_GZIP} -DPROJECT_VERSION=${PROJECT_VERSION}
            "-DK1804_PACKAGE_MAINTAINER=${K1804_PACKAGE_MAINTAINER}"
            -P ${CMAKE_SOURCE_DIR}/cmake/dated_file.cmake
    DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/dated_file.cmake
    COMMENT "Dating ${output}"
    VERBATIM)
  set(K1804_DATED_FILES ${K1804_DATED_FILES} ${output} PARENT_SCOPE)
  set(${result} ${output} PARENT_SCOPE)
endfunction()

set(K1804_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
k1804_dated_file(man ${CMAKE_SOURCE_DIR}/packaging/k1804.1 ${K1804_PACKAGING_OUT}/k1804.1 K1804_MAN_PAGE)
install(FILES ${K1804_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT main)
# Manual pages in other languages: packaging/<language>/*.1
file(GLOB K1804_TRANSLATED_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/*/*.1)
foreach(page IN LISTS K1804_TRANSLATED_MAN_PAGES)
  get_filename_component(name ${page} NAME)
  get_filename_component(language ${page} DIRECTORY)
  get_filename_component(language ${language} NAME)
  k1804_dated_file(man ${page} ${K1804_PACKAGING_OUT}/${language}/${name} dated)
  install(FILES ${dated} DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}/man1 COMPONENT main)
endforeach()
k1804_dated_file(configure ${CMAKE_SOURCE_DIR}/packaging/changelog.in
                 ${K1804_PACKAGING_OUT}/changelog K1804_CHANGELOG)
add_custom_target(k1804_dated_files ALL DEPENDS ${K1804_DATED_FILES})
# Whatever builds the program builds its pages, so that it can be installed.
add_dependencies(k1804 k1804_dated_files)

# ---- k1804 ----
install(TARGETS k1804 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT main)
set(K1804_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/k1804)
install(FILES packaging/copyright ${K1804_CHANGELOG} DESTINATION ${K1804_DOC_DIR} COMPONENT main)
install(FILES docs/batch.md docs/batch.ru.md docs/teaching.md docs/teaching.ru.md
        DESTINATION ${K1804_DOC_DIR} COMPONENT main)
install(DIRECTORY examples/ DESTINATION ${K1804_DOC_DIR}/examples COMPONENT main
        FILES_MATCHING PATTERN "*.k04" PATTERN "*.txt" PATTERN "*.md")
# The students' part of the labs (also built into the program for k1804 labs);
# the teacher's references and hidden cases stay in the source tree.
if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/labs)
  install(FILES labs/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/k1804/labs COMPONENT main)
  install(DIRECTORY labs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/k1804/labs COMPONENT main
          FILES_MATCHING REGEX "/lab[0-9]+/(task[.][a-z]+[.]md|lab[0-9]+[.](k04|exp))$"
          PATTERN "teacher" EXCLUDE)
endif()

# ---- k1804-window ----
if(TARGET k1804-window)
  install(TARGETS k1804-window LIBRARY DESTINATION ${K1804_MODULE_DIR} COMPONENT window)
  set(K1804_WINDOW_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/k1804-window)
  install(FILES packaging/copyright ${K1804_CHANGELOG} DESTINATION ${K1804_WINDOW_DOC_DIR}
          COMPONENT window)
  # The desktop entry, its icon and the MIME type of k04 files, whatever of
  # them packaging/ holds.
  file(GLOB K1804_DESKTOP_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/*.desktop)
  file(GLOB K1804_ICONS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/*.svg)
  file(GLOB K1804_MIME_TYPES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/*.xml)
  install(FILES ${K1804_DESKTOP_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT window)
  install(FILES ${K1804_ICONS} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          COMPONENT window)
  install(FILES ${K1804_MIME_TYPES} DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          COMPONENT window)
endif()

# ---- the packages ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME k1804)
set(CPACK_PACKAGE_CONTACT ${K1804_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${K1804_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL main)
if(TARGET k1804-window)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
find_program(K1804_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(K1804_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_DEBIAN_MAIN_PACKAGE_NAME k1804)
set(CPACK_DEBIAN_MAIN_PACKAGE_SUGGESTS "k1804-window, jq")
set(CPACK_DEBIAN_MAIN_DESCRIPTION
    "teaching simulator of a K1804 bit-slice microprogrammed processor
Students write microprograms of up to 16 microinstructions of 32 bits for a
4-bit ALU slice K1804VS1 and the sequencer K1804VU1, run them step by step
or automatically and watch registers, flags and two animated block diagrams.
The user interface is Russian.
.
This package holds the program with its terminal screen, the batch commands
that list, assemble and run microprograms with a JSON Lines report for
checking students' work, the manual page, examples and the labs' tasks. The
window of the desktop is in the package k1804-window.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME k1804-window)
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "k1804 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "window for the K1804 bit-slice processor simulator
The k1804 teaching simulator shown in a window of its own on the desktop,
with the 8x16 font of the PC's text screen and the 640x480 diagrams: the
module that the program loads for k1804 --ui window, the desktop entry,
its icon and the MIME type of k04 microprogram files.")

include(CPack)
