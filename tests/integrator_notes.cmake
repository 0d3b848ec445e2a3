# The integration notes as they ship (NOTES) speak to the integrator alone:
# no path of the source tree, no test of ours (TESTS, a file of their names,
# one a line), no packaging command, no bench or fuzz program.
# Fails naming every line that holds one, and what it holds.
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${NOTES}" lines)
file(STRINGS "${TESTS}" tests)
# A folder of the source tree starts a path; within a package's path
# (lib/cmake/, $PKG/...) it follows a slash, and is the package's.
set(patterns
  "(^|[^A-Za-z0-9_./~$-])(tests|src|platform|build|scripts|standin|bench|fuzz|cmake|\\.ci)/"
  "[Tt]he tests?[ ]+`"
  "(^|[^A-Za-z0-9_-])(ctest|CTest|cpack|CPack)([^A-Za-z0-9_-]|$)"
  "kxmorvver_(bench|peak|install)"
  "[a-z]+_fuzzer"
  "callgrind")
# A phrase may run on into the next line: each line is read with the next,
# and what lies wholly in the next is left to it.
set(found "")
set(number 0)
list(LENGTH lines count)
math(EXPR last "${count} - 1")
foreach(line IN LISTS lines)
  set(next "")
  if(number LESS last)
    math(EXPR at "${number} + 1")
    list(GET lines ${at} next)
  endif()
  math(EXPR number "${number} + 1")
  set(what "")
  foreach(pattern IN LISTS patterns)
    string(REGEX MATCH "${pattern}" match "${line}")
    if(match STREQUAL "")
      string(REGEX MATCH "${pattern}" later "${next}")
      if(later STREQUAL "")
        string(REGEX MATCH "${pattern}" match "${line} ${next}")
      endif()
    endif()
    if(NOT match STREQUAL "")
      list(APPEND what "[${match}]")
    endif()
  endforeach()
  foreach(test IN LISTS tests)
    string(FIND "${line}" "`${test}`" at)
    if(at GREATER -1)
      list(APPEND what "the test [${test}]")
    endif()
  endforeach()
  if(what)
    string(JOIN ", " what ${what})
    string(APPEND found "\n  line ${number}: ${what}: ${line}")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${NOTES} speaks of the source tree, its tests or its build:${found}")
endif()
message(STATUS "${count} lines for the integrator alone")
