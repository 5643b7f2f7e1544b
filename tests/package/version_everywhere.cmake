# Every place that states the program's version states the project's: what both programs print
# for --version, the newest entry of the Debian changelog and the newest release in the
# software centres' metadata (both histories are written by hand at a release).
#
#   cmake -DVERSION=... -DREADER=... -DCLI=... -DSOURCE_DIR=... -P version_everywhere.cmake
set(failures "")

foreach(program READER CLI)
  execute_process(COMMAND ${${program}} --version OUTPUT_VARIABLE said RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(name ${${program}} NAME)
  if(NOT status EQUAL 0 OR NOT said STREQUAL "${name} ${VERSION}")
    string(APPEND failures "  ${name} --version printed '${said}' (status ${status})\n")
  endif()
endforeach()

file(STRINGS ${SOURCE_DIR}/debian/changelog top LIMIT_COUNT 1)
string(REGEX REPLACE "^gleanpost \\(([^)]*)\\).*" "\\1" changelog "${top}")
if(NOT changelog STREQUAL VERSION)
  string(APPEND failures "  debian/changelog's newest entry is '${changelog}'\n")
endif()

file(READ ${SOURCE_DIR}/res/gleanpost.metainfo.xml metainfo)
string(REGEX MATCH "<release [^>]*version=\"([^\"]*)\"" release "${metainfo}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  string(APPEND failures "  the metainfo's newest release is '${CMAKE_MATCH_1}'\n")
endif()

if(failures)
  message(FATAL_ERROR "The project's version is ${VERSION}, but:\n${failures}")
endif()
