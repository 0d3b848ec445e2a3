# A libxml2 source for Windows of another Debian revision than the Linux
# build's libxml2-dev is refused when the build is configured, with a
# message that names both.
#   -DSOURCE=the project  -DWORK=a folder of its own  -DTOOLCHAIN=the toolchain file  -DGENERATOR=...
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
set(fake "${WORK}/libxml2 source")
set(revision 2.9.14+dfsg-0kx1)
file(WRITE "${fake}/debian/changelog" "libxml2 (${revision}) unstable; urgency=medium\n\n  * Not Debian's.\n")
file(WRITE "${fake}/debian/patches/series" "")
execute_process(COMMAND dpkg-query -W -f=\${source:Version} libxml2-dev OUTPUT_VARIABLE expected
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}/build" -G "${GENERATOR}"
                        "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" "-DKX_LIBXML2_SOURCE=${fake}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
# CMake wraps a long message where it likes.
string(REGEX REPLACE "[ \t\r\n]+" " " err "${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the build was configured with libxml2 ${revision} for Windows")
endif()
string(FIND "${err}" "revision ${revision}" found_ours)
string(FIND "${err}" "revision ${expected}" found_expected)
if(found_ours LESS 0 OR found_expected LESS 0)
  message(FATAL_ERROR "the refusal does not name both revisions, ${revision} and ${expected}:\n${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
