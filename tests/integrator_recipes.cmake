# Every recipe of the integration notes, as an integrator copies it: takes
# the fenced blocks of the unpacked package's INTEGRATING.md (PACKAGE, the
# package's folder), writes the `cmake CMakeLists.txt` block as that file
# and runs each `sh SYSTEM-*` block (SYSTEM: linux or windows) with sh in an
# empty folder of its own under WORK, PKG set to the package, then the host
# it made, through EMULATOR where there is one, on three installations: it
# must answer 3, 2 and 1. The Linux CMake recipe runs again with CC=clang.
# The hosts of SOURCE for other toolchains are built and run the same way.
# No Windows host starts COM, nor imports what would: the library needs
# none, and the answer 2 is read from the portal version file.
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

# Two hosts of other toolchains, with the example module library: for
# Windows one of Microsoft's ABI, with no C runtime and no COM, linked by
# lld-link against KxMorvVer.lib and kernel32's import library made the same
# way; on Linux one in Pascal, from KxMorvVer.pas.
set(example "cp \"$PKG\"/share/doc/KxMorvVer/examples/modulelib.cpp .\n")
if(SYSTEM STREQUAL "windows")
  set(block_msvc "${example}cp \"$PKG\"/bin/*.dll .
i686-w64-mingw32-g++-posix -shared -DMODULELIB_BUILDING -I\"$PKG/include\" -o ModuleLib.dll modulelib.cpp
clang --target=i686-pc-windows-msvc -ffreestanding -fno-stack-protector -O2 -Wall -Wextra -Werror -I\"$PKG/include\" \\
      -c \"${SOURCE}/msvc/host.c\" -o host.obj
llvm-dlltool -m i386 -k -d \"${SOURCE}/msvc/kernel32.def\" -l kernel32.lib
lld-link /nologo /entry:start /subsystem:console /nodefaultlib /out:host.exe host.obj \"$PKG/lib/KxMorvVer.lib\" \\
         kernel32.lib
")
  list(APPEND runs msvc)
else()
  set(block_pascal "${example}cp -P \"$PKG\"/lib/libKxMorvVer.so* .
g++ -shared -fPIC -o libModuleLib.so modulelib.cpp -I\"$PKG/include\"
fpc -vew -Sew -Fu\"$PKG/include\" -Fl. -k-rpath -k'$ORIGIN' -FU. -FE. \"${SOURCE}/pascal/host.pas\"
")
  list(APPEND runs pascal)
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
