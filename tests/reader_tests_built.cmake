# Every test that the reader's shared test sources declare (TEST, TEST_F and
# TEST_P in SOURCE/*.cpp, not in the platform folders) is in PROGRAM, as
# PROGRAM --gtest_list_tests, run through EMULATOR, lists its tests: a source
# left out of one platform's build, a new file not added to it, or a
# parameterised test never instantiated, fails here by name.
cmake_minimum_required(VERSION 3.25)

file(GLOB sources "${SOURCE}/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no test sources in ${SOURCE}")
endif()

execute_process(COMMAND ${EMULATOR} "${PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE error RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests gave status ${rc}:\n${error}")
endif()

# The listing gives each suite on a line of its own, "Prefix/Suite." for a
# parameterised one, and below it each test indented, "Name/Case" for a
# parameterised one, perhaps with a comment naming the parameter: each
# becomes Suite.Name, as a source declares it.
string(REPLACE "\r" "" listing "${listing}")
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(listed "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ][^ ]*)\\.( .*)?$")
    string(REGEX REPLACE "^.*/" "" suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([A-Za-z0-9_]+)(/[^ ]*)?( .*)?$")
    if(suite STREQUAL "")
      message(FATAL_ERROR "a test before any suite in the listing of ${PROGRAM}:\n${listing}")
    endif()
    list(APPEND listed "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT listed)
  message(FATAL_ERROR "${PROGRAM} lists no tests:\n${listing}")
endif()

set(missing "")
set(declared 0)
foreach(source IN LISTS sources)
  file(READ "${source}" text)
  string(REGEX MATCHALL "(^|\n)TEST(_F|_P)?\\([ \n]*[A-Za-z0-9_]+,[ \n]*[A-Za-z0-9_]+[ \n]*\\)" tests "${text}")
  # A file whose tests the pattern cannot read would pass unchecked.
  if(NOT tests)
    message(FATAL_ERROR "${source} declares no test that this check can read")
  endif()
  foreach(test IN LISTS tests)
    string(REGEX REPLACE "^\n?TEST(_F|_P)?\\([ \n]*([A-Za-z0-9_]+),[ \n]*([A-Za-z0-9_]+).*$" "\\2.\\3" name "${test}")
    math(EXPR declared "${declared} + 1")
    if(NOT name IN_LIST listed)
      get_filename_component(file "${source}" NAME)
      list(APPEND missing "${name} (${file})")
    endif()
  endforeach()
endforeach()
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "declared in ${SOURCE} but not in ${PROGRAM}:\n  ${missing}")
endif()
message(STATUS "each of the ${declared} tests declared in ${SOURCE} is in ${PROGRAM}")
