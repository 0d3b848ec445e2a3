# Every recipe of the integration notes, as an integrator copies it: takes
# the fenced blocks of the unpacked package's INTEGRATING.md (PACKAGE, the
# package's folder), writes the `cmake CMakeLists.txt` block as that file
# and runs each `sh SYSTEM-*` block (SYSTEM: linux or windows) with sh in an
# empty folder of its own under WORK, PKG set to the package, then the host
# it made, through EMULATOR where there is one, on three installations: it
# must answer 3, 2 and 1. The Linux CMake recipe runs again with CC=clang.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
include(${CMAKE_CURRENT_LIST_DIR}/integrator_blocks.cmake)
read_blocks("${PACKAGE}/share/doc/KxMorvVer/INTEGRATING.md")
set(names ${BLOCK_NAMES})
if(NOT "CMakeLists.txt" IN_LIST names)
  message(FATAL_ERROR "INTEGRATING.md has no CMakeLists.txt block; blocks: [${names}]")
endif()

set(runs "")
foreach(name IN LISTS names)
  if(name MATCHES "^${SYSTEM}-")
    list(APPEND runs "${name}")
    if(name STREQUAL "linux-cmake")
      list(APPEND runs "${name}:clang")
    endif()
  endif()
endforeach()
list(LENGTH runs count)
if(count LESS 2)
  message(FATAL_ERROR "INTEGRATING.md has too few ${SYSTEM} recipes: [${runs}]")
endif()

# The three installations, each in a folder of its own: the host runs in
# it, which the example module library takes for the application's folder.
set(quote "QUOTE=C:\\Kx\\AppComs\\Quote\\KxQuote.dll\nNEWS=C:\\Kx\\AppComs\\News\\KxNews.dll\n")
set(installations admin 3 second 2 first 1)
function(write_installation folder settings rows)
  file(WRITE "${folder}/AppComs/Main/KXStatic.cfg" "[StaticInfo]\r\n${settings}")
  file(WRITE "${folder}/AppComs/Main/SubApps.ini" "[SubApps]\n${quote}")
  file(WRITE "${folder}/AppComs/Main/PortalVer.cfg" "<Modules>${rows}</Modules>\n")
endfunction()

foreach(run IN LISTS runs)
  string(REPLACE ":" ";" parts "${run}")
  list(GET parts 0 name)
  set(folder "${WORK}/${run}")
  string(REPLACE ":" "-" folder "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${folder}/CMakeLists.txt" "${block_CMakeLists.txt}")
  set(env "PKG=${PACKAGE}")
  if(run MATCHES ":clang$")
    list(APPEND env CC=clang)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} sh -ec "${block_${name}}"
                  WORKING_DIRECTORY "${folder}" OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "recipe ${run} failed (${rc}):\n${block_${name}}\n${output}")
  endif()
  file(GLOB_RECURSE host LIST_DIRECTORIES false "${folder}/host" "${folder}/host.exe" "${folder}/build/host"
       "${folder}/build/host.exe")
  list(LENGTH host count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "recipe ${run} made no single host program: [${host}]")
  endif()

  set(cases ${installations})
  while(cases)
    list(POP_FRONT cases installation expected)
    set(at "${folder}/installations/${installation}")
    if(installation STREQUAL "admin")
      write_installation("${at}" "UserType=1\r\nInnerVerType=2\r\n" "")
    elseif(installation STREQUAL "second")
      write_installation("${at}" "UserType=0\r\n" "<Row name=\"KxQuote.dll\" ver=\"2\"/>")
    else()
      write_installation("${at}" "" "<Row name=\"KxQuote.dll\" ver=\"2\"/><Row name=\"kxnews.DLL\" ver=\"1\"/>")
    endif()
    execute_process(COMMAND ${EMULATOR} "${host}" ./ WORKING_DIRECTORY "${at}"
                    OUTPUT_VARIABLE answer ERROR_VARIABLE error RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT answer MATCHES "^${expected}\r?\n$")
      message(FATAL_ERROR "the host of recipe ${run} answered [${answer}] (status ${rc}) on ${installation}, "
                          "expected ${expected}: ${error}")
    endif()
  endwhile()
  message(STATUS "${run}: builds, answers 3, 2 and 1")
endforeach()
