# Writes OUTPUT from INPUT with the build's date put in, then gzips it when
# GZIP names the program. Run at build time (cmake -P), so that the date is
# the build's; SOURCE_DATE_EPOCH, when set, gives a reproducible one.
#   KIND=man        the date and version fields of the .TH line are set
#   KIND=configure  @VARIABLES@ are replaced (K1804_BUILD_DATE_RFC2822 among them)
string(TIMESTAMP K1804_BUILD_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP K1804_BUILD_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(READ "${INPUT}" text)
if(KIND STREQUAL "man")
  string(REGEX REPLACE "(\n|^)(\\.TH [^ ]+ [0-9]+) \"[^\"]*\" \"[^\"]*\""
         "\\1\\2 \"${K1804_BUILD_DATE}\" \"k1804 ${PROJECT_VERSION}\"" text "${text}")
else()
  string(CONFIGURE "${text}" text @ONLY)
endif()
get_filename_component(dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
if(GZIP)
  file(WRITE "${OUTPUT}.plain" "${text}")
  execute_process(COMMAND "${GZIP}" -9 -n -c "${OUTPUT}.plain" OUTPUT_FILE "${OUTPUT}"
                  RESULT_VARIABLE failed)
  file(REMOVE "${OUTPUT}.plain")
  if(failed)
    message(FATAL_ERROR "gzip failed on ${INPUT}")
  endif()
else()
  file(WRITE "${OUTPUT}" "${text}")
endif()
