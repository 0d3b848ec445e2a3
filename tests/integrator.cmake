# The integrator's way in, from the package alone: builds the host and
# module library of PROJECT (copied out of the source tree first), against
# the integrator's package as the test `packages` unpacked it (PACKAGE), against it with COMPILER, for SYSTEM when cross-building,
# finding the library through find_package (and pkg-config on Linux), with
# the compiler FLAGS given (the sanitizers of the library's own build). Fails
# unless each host program, run through EMULATOR beside the package's DLLs
# where there is one, answers 3, 1 and 2 on its three installations, catches
# its module library's failure and answers again; on Windows the same in
# each COM apartment, in the multithreaded one held by another thread, and
# without COM, which the library needs nothing of.
cmake_minimum_required(VERSION 3.25)
set(work "${BUILD}/integrator-test")
file(REMOVE_RECURSE "${work}")
set(prefix "${PACKAGE}")
file(COPY "${PROJECT}/" DESTINATION "${work}/source")
set(args -S "${work}/source" -B "${work}/build" -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${COMPILER}"
         "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=Release)
if(SYSTEM)
  list(APPEND args "-DCMAKE_SYSTEM_NAME=${SYSTEM}")
endif()
if(FLAGS)
  list(APPEND args "-DCMAKE_CXX_FLAGS=${FLAGS}")
endif()
foreach(step IN ITEMS configure build)
  if(step STREQUAL "build")
    set(args --build "${work}/build")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} ${args} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the integrator's ${step} failed:\n${output}")
  endif()
endforeach()

# What each run answers: the second installation's answer of 2 comes from
# its portal version file, read on every thread alike.
set(expected "3\n1\n2\ncaught: the sub-application list is locked\n2\n")
if(SYSTEM STREQUAL "Windows")
  file(GLOB dlls "${prefix}/bin/*.dll")
  file(COPY ${dlls} DESTINATION "${work}/build")
  set(runs "host.exe sta" "host.exe mta" "host.exe implicit" "host.exe none")
else()
  set(runs host host_pkgconfig)
endif()
foreach(run IN LISTS runs)
  separate_arguments(run)
  list(POP_FRONT run program)
  set(installations "${work}/installations-${program}-${run}")
  execute_process(COMMAND ${EMULATOR} "${work}/build/${program}" "${installations}" ${run}
                  OUTPUT_VARIABLE answers ERROR_VARIABLE error RESULT_VARIABLE rc)
  string(REPLACE "\r\n" "\n" answers "${answers}")
  if(NOT rc EQUAL 0 OR NOT answers STREQUAL expected)
    message(FATAL_ERROR "${program} ${run} gave status ${rc} and\n${answers}${error}\nexpected\n${expected}")
  endif()
endforeach()
