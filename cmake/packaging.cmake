# Installation and the Debian package: `cpack -G DEB` in the build directory
# makes k1804_<version>_<arch>.deb with the program, its manual page, the
# desktop entry that opens the window, and the teacher's guide with examples.
include(GNUInstallDirs)

install(TARGETS k1804 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program looks for its window module in ../lib/k1804 beside bin/.
if(TARGET k1804-window)
  install(TARGETS k1804-window LIBRARY DESTINATION lib/k1804)
endif()

# Debian keeps manual pages gzip'd; without gzip the page goes in as it is.
set(K1804_MAN_PAGE ${CMAKE_SOURCE_DIR}/packaging/k1804.1)
find_program(K1804_GZIP gzip)
if(K1804_GZIP)
  set(K1804_MAN_PAGE_GZ ${CMAKE_BINARY_DIR}/packaging/k1804.1.gz)
  add_custom_command(
    OUTPUT ${K1804_MAN_PAGE_GZ}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${K1804_GZIP} -9 -n -c ${K1804_MAN_PAGE} > ${K1804_MAN_PAGE_GZ}
    DEPENDS ${K1804_MAN_PAGE}
    COMMENT "Compressing the manual page")
  add_custom_target(k1804_man_page ALL DEPENDS ${K1804_MAN_PAGE_GZ})
  # Whatever builds the program builds its page, so that it can be installed.
  add_dependencies(k1804 k1804_man_page)
  install(FILES ${K1804_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${K1804_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES packaging/k1804.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/k1804.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES docs/batch.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.k04" PATTERN "*.txt" PATTERN "*.md")

set(K1804_PACKAGE_MAINTAINER "k1804 developers <k1804@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME k1804)
set(CPACK_PACKAGE_CONTACT ${K1804_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "teaching simulator of a K1804 bit-slice microprogrammed processor")
set(CPACK_PACKAGE_DESCRIPTION
    "Students write microprograms of up to 16 microinstructions of 32 bits for a
4-bit ALU slice K1804VS1 and the sequencer K1804VU1, run them step by step
or automatically and watch registers, flags and two animated block diagrams.
The user interface is Russian; it runs in a window or in a terminal.
Batch commands list and assemble microprograms and run them with a JSON
Lines report, for checking students' work.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS jq)
find_program(K1804_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(K1804_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
