# A libxml2 outside the releases that the reader was checked against is
# refused when the build is configured, with a message that names the
# release and where it was found.
#   -DSOURCE=the project  -DWORK=a folder of its own  -DVERSION=the release to offer
#   -DGENERATOR=...  -DCOMPILER=the C++ compiler
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
set(fake "${WORK}/libxml2 ${VERSION}")
file(WRITE "${fake}/libxml/xmlversion.h" "#define LIBXML_DOTTED_VERSION \"${VERSION}\"\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}/build" -G "${GENERATOR}"
                        "-DCMAKE_CXX_COMPILER=${COMPILER}" "-DLIBXML2_INCLUDE_DIR=${fake}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
# CMake wraps a long message where it likes, inside the folder's name too
# when that holds a blank: both sides are compared with their blanks
# collapsed.
string(REGEX REPLACE "[ \t\r\n]+" " " err "${err}")
string(REGEX REPLACE "[ \t\r\n]+" " " where "${fake}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the build was configured with libxml2 ${VERSION}")
endif()
set(expected "libxml2 ${VERSION} (${where}) is outside the releases that the XML reader was checked against: 2.9.14")
string(FIND "${err}" "${expected}" found)
if(found LESS 0)
  message(FATAL_ERROR "the refusal does not say \"${expected}\":\n${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
