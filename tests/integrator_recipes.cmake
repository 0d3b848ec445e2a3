# Every recipe of the integration notes, as an integrator copies it: unpacks
# the integrator's package (PACKAGE names where the test `packages` unpacked
# it, beside the archive's folder) again into a folder whose path holds a
# blank, takes the fenced blocks of its INTEGRATING.md, and runs each `sh
# SYSTEM-*` block (SYSTEM: linux or windows) with sh in an empty folder of
# its own under WORK, again with a blank in its path, PKG set to the
# package; the block `cmake RECIPE/CMakeLists.txt` (else `cmake
# CMakeLists.txt`) lies there as CMakeLists.txt. Then the host it made runs,
# through EMULATOR where there is one, on three installations: it must
# answer 3, 2 and 1. The Linux CMake recipe runs again with CC=clang. No
# recipe may write into the package. No Windows host starts COM, nor
# imports what would: the library needs none, and the answer 2 is read from
# the portal version file.
#
# The recipes that build a host of another toolchain from the host's own
# source get it from SOURCE: for Microsoft's ABI one with no C runtime, whose
# entry is main, since Debian has none of Microsoft's; LIB and LINK stand in
# for that SDK's environment, with kernel32's import library made by
# llvm-dlltool and empty ones for the other system libraries that CMake
# links by default. For Free Pascal the program in Pascal.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
include(${CMAKE_CURRENT_LIST_DIR}/integrator_blocks.cmake)

get_filename_component(package_name "${PACKAGE}" NAME)
get_filename_component(archives "${PACKAGE}/../../first" ABSOLUTE)
file(GLOB archive "${archives}/${package_name}.zip" "${archives}/${package_name}.tar.gz")
list(LENGTH archive count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "no single archive of ${package_name} in ${archives}: [${archive}]")
endif()
set(unpacked "${WORK}/unpacked here")
file(MAKE_DIRECTORY "${unpacked}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${archive}" WORKING_DIRECTORY "${unpacked}"
                COMMAND_ERROR_IS_FATAL ANY)
set(PACKAGE "${unpacked}/${package_name}")
file(GLOB_RECURSE package_files LIST_DIRECTORIES true RELATIVE "${PACKAGE}" "${PACKAGE}/*")

read_blocks("${PACKAGE}/share/doc/KxMorvVer/INTEGRATING.md")
set(names ${BLOCK_NAMES})
if(NOT "CMakeLists.txt" IN_LIST names)
  message(FATAL_ERROR "INTEGRATING.md has no CMakeLists.txt block; blocks: [${names}]")
endif()
# Every toolchain the notes promise a recipe for.
if(SYSTEM STREQUAL "windows")
  set(required windows-cmake windows-mingw windows-msvc windows-msvc-cmake)
else()
  set(required linux-cmake linux-pkgconfig linux-pascal)
endif()
foreach(name IN LISTS required)
  if(NOT name IN_LIST names)
    message(FATAL_ERROR "INTEGRATING.md has no recipe ${name}; blocks: [${names}]")
  endif()
endforeach()

set(runs "")
foreach(name IN LISTS names)
  if(name MATCHES "^${SYSTEM}-[^/]*$")
    list(APPEND runs "${name}")
    if(name STREQUAL "linux-cmake")
      list(APPEND runs "${name}:clang")
    endif()
  endif()
endforeach()

# The stand-in for the environment of Microsoft's SDK.
set(sdk "${WORK}/sdk")
if(SYSTEM STREQUAL "windows")
  find_program(dlltool NAMES llvm-dlltool REQUIRED)
  file(MAKE_DIRECTORY "${sdk}")
  execute_process(COMMAND "${dlltool}" -m i386 -k -d "${SOURCE}/msvc/kernel32.def" -l kernel32.lib
                  WORKING_DIRECTORY "${sdk}" COMMAND_ERROR_IS_FATAL ANY)
  foreach(library IN ITEMS user32 gdi32 winspool shell32 ole32 oleaut32 uuid comdlg32 advapi32 oldnames)
    file(WRITE "${sdk}/${library}.def" "LIBRARY ${library}.dll\nEXPORTS\n")
    execute_process(COMMAND "${dlltool}" -m i386 -d ${library}.def -l ${library}.lib
                    WORKING_DIRECTORY "${sdk}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()

# What the CMake package gives a host of each toolchain to link.
set(import_windows-cmake libKxMorvVer.dll.a)
set(import_windows-msvc-cmake KxMorvVer.lib)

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
  set(folder "${WORK}/built here/${run}")
  string(REPLACE ":" "-" folder "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  if(DEFINED "block_${name}/CMakeLists.txt")
    file(WRITE "${folder}/CMakeLists.txt" "${block_${name}/CMakeLists.txt}")
  else()
    file(WRITE "${folder}/CMakeLists.txt" "${block_CMakeLists.txt}")
  endif()
  set(env "PKG=${PACKAGE}")
  if(run MATCHES ":clang$")
    list(APPEND env CC=clang)
  endif()
  if(name MATCHES "-msvc")
    file(COPY "${SOURCE}/msvc/host.c" DESTINATION "${folder}")
    list(APPEND env "LIB=${sdk}" "LINK=/entry:main /nodefaultlib")
  elseif(name MATCHES "-pascal$")
    file(COPY "${SOURCE}/pascal/host.pas" DESTINATION "${folder}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} sh -ec "${block_${name}}"
                  WORKING_DIRECTORY "${folder}" OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "recipe ${run} failed (${rc}):\n${block_${name}}\n${output}")
  endif()
  file(GLOB_RECURSE now LIST_DIRECTORIES true RELATIVE "${PACKAGE}" "${PACKAGE}/*")
  if(NOT now STREQUAL package_files)
    list(REMOVE_ITEM now ${package_files})
    message(FATAL_ERROR "recipe ${run} wrote into the package: [${now}]")
  endif()
  # The import library that the CMake package handed out, as the link rules
  # name it: MinGW's own, or the one of Microsoft's format.
  if(DEFINED "import_${name}")
    file(GLOB_RECURSE rules "${folder}/_build/CMakeFiles/host.dir/*")
    set(named "")
    foreach(rule IN LISTS rules)
      file(READ "${rule}" text)
      foreach(library IN ITEMS libKxMorvVer.dll.a KxMorvVer.lib)
        string(REPLACE "." "\\." pattern "/lib/${library}")
        if(text MATCHES "${pattern}" AND NOT library IN_LIST named)
          list(APPEND named ${library})
        endif()
      endforeach()
    endforeach()
    if(NOT named STREQUAL import_${name})
      message(FATAL_ERROR "recipe ${run} linked [${named}], expected ${import_${name}}")
    endif()
  endif()
  file(GLOB host LIST_DIRECTORIES false "${folder}/host" "${folder}/host.exe" "${folder}/_build/host"
       "${folder}/_build/host.exe")
  list(LENGTH host count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "recipe ${run} made no single host program: [${host}]")
  endif()
  if(SYSTEM STREQUAL "windows")
    find_program(objdump NAMES i686-w64-mingw32-objdump llvm-objdump REQUIRED)
    execute_process(COMMAND "${objdump}" -p "${host}" OUTPUT_VARIABLE imports COMMAND_ERROR_IS_FATAL ANY)
    string(TOLOWER "${imports}" imports)
    if(imports MATCHES "dll name: (ole32|oleaut32|combase)\\.dll")
      message(FATAL_ERROR "the host of recipe ${run} imports ${CMAKE_MATCH_1}.dll: the library needs no COM")
    endif()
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

# The module library shares std::string and exceptions with the library: a
# project of Microsoft's ABI is refused when it would build one.
if(SYSTEM STREQUAL "windows")
  set(folder "${WORK}/built here/msvc-module-library")
  file(WRITE "${folder}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(refused LANGUAGES C)
find_package(KxMorvVer 1.1 CONFIG REQUIRED)
add_library(modulelib SHARED modulelib.c)
kxmorvver_module_library(modulelib)
")
  file(WRITE "${folder}/modulelib.c" "int modulelib;\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "LIB=${sdk}" "LINK=/entry:main /nodefaultlib"
                          ${CMAKE_COMMAND} -S . -B _build -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=X86
                          -DCMAKE_C_COMPILER=clang -DCMAKE_C_COMPILER_TARGET=i686-pc-windows-msvc
                          "-DCMAKE_PREFIX_PATH=${PACKAGE}"
                  WORKING_DIRECTORY "${folder}" OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
  if(rc EQUAL 0 OR NOT output MATCHES "CMake Error at [^\n]*KxMorvVerConfig\\.cmake"
     OR NOT output MATCHES "cannot[ \t\r\n]+build[ \t\r\n]+the[ \t\r\n]+module[ \t\r\n]+library")
    message(FATAL_ERROR "a module library for Microsoft's ABI was not refused (${rc}):\n${output}")
  endif()
  message(STATUS "a module library for Microsoft's ABI: refused")
endif()
