# Run at every build: writes BUILDINFO (what the packages were built from)
# and the header that gives portalver the commit, each only when its text
# changed, so that nothing is rebuilt for nothing. The commit is SOURCE's
# HEAD, with "-modified" when tracked files differ from it; "unknown" outside
# a git checkout.
cmake_minimum_required(VERSION 3.25)
set(commit unknown)
find_program(git git)
if(git)
  execute_process(COMMAND "${git}" -C "${SOURCE}" rev-parse --verify HEAD
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0)
    set(commit "${head}")
    execute_process(COMMAND "${git}" -C "${SOURCE}" status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE rc ERROR_QUIET)
    if(NOT rc EQUAL 0 OR NOT changes STREQUAL "")
      string(APPEND commit "-modified")
    endif()
  endif()
endif()

# The Debian packages the build used, as a Debian .buildinfo lists them:
# those that hold the programs and files in OUT/toolchain, and what the
# compiler itself runs, includes and links (its own programs, the C and C++
# headers a file of ours includes, the start-up files, the C and C++
# libraries, and on Windows the Windows headers and import libraries). Made
# again only when those files, the system's packages or this script
# changed: dpkg takes a while to search its file lists.
set(depends "")
if(EXISTS "${OUT}/toolchain" AND EXISTS /var/lib/dpkg/status)
  file(READ "${OUT}/toolchain" toolchain)
  file(SHA256 /var/lib/dpkg/status status)
  file(SHA256 "${CMAKE_CURRENT_LIST_FILE}" script)
  string(SHA256 key "${toolchain}${status}${script}")
  if(EXISTS "${OUT}/depends" AND EXISTS "${OUT}/depends.key")
    file(READ "${OUT}/depends.key" old_key)
    if(old_key STREQUAL key)
      file(READ "${OUT}/depends" depends)
    endif()
  endif()
  if(depends STREQUAL "")
    string(REGEX MATCH "^compiler ([^\n]+)\nwindows ([^\n]*)\n" _ "${toolchain}")
    set(compiler "${CMAKE_MATCH_1}")
    set(windows "${CMAKE_MATCH_2}")
    string(REPLACE "\n" ";" files "${toolchain}")
    list(FILTER files INCLUDE REGEX "^/")
    set(probe "#include <cstdio>\n#include <string>\n#include <stdexcept>\n")
    set(programs cc1plus as ld collect2)
    if(windows)
      string(APPEND probe "#include <windows.h>\n")
      set(libraries crt2.o dllcrt2.o libstdc++.dll.a libgcc.a libgcc_s.a libmingw32.a libmsvcrt.a libkernel32.a
                    libadvapi32.a libssp.a libwinpthread.dll.a)
    else()
      set(libraries crt1.o crti.o crtbeginS.o libc.so libc_nonshared.a libstdc++.so libgcc_s.so libgcc.a)
    endif()
    foreach(program IN LISTS programs)
      execute_process(COMMAND "${compiler}" -print-prog-name=${program} OUTPUT_VARIABLE found
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(NOT IS_ABSOLUTE "${found}")
        find_program(found_${program} "${found}" NO_CACHE)
        set(found "${found_${program}}")
      endif()
      list(APPEND files "${found}")
    endforeach()
    foreach(library IN LISTS libraries)
      execute_process(COMMAND "${compiler}" -print-file-name=${library} OUTPUT_VARIABLE found
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      list(APPEND files "${found}")
    endforeach()
    file(WRITE "${OUT}/probe.cpp" "${probe}")
    execute_process(COMMAND "${compiler}" -std=c++20 -M "${OUT}/probe.cpp" OUTPUT_VARIABLE headers ERROR_QUIET)
    string(REGEX REPLACE "[ \t\n\\]+" ";" headers "${headers}")
    list(APPEND files ${headers})
    # dpkg names a file by the path it installed it at, which may pass
    # through a link: each path is asked for as given and as resolved.
    set(paths "")
    foreach(file IN LISTS files)
      if(IS_ABSOLUTE "${file}" AND EXISTS "${file}" AND NOT file MATCHES "/probe\\.cpp$")
        cmake_path(NORMAL_PATH file OUTPUT_VARIABLE normal)
        file(REAL_PATH "${file}" real)
        list(APPEND paths "${normal}" "${real}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES paths)
    execute_process(COMMAND dpkg -S ${paths} OUTPUT_VARIABLE owners ERROR_QUIET)
    string(REGEX MATCHALL "(^|\n)[^:\n][^\n]*: /" lines "${owners}")
    set(packages "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^\n?(diversion|local diversion)")
        continue()
      endif()
      string(REGEX REPLACE "^\n?(.*): /$" "\\1" line "${line}")
      string(REPLACE ", " ";" line "${line}")
      list(APPEND packages ${line})
    endforeach()
    list(REMOVE_DUPLICATES packages)
    list(SORT packages)
    if(packages)
      execute_process(COMMAND dpkg-query -W "-f=\${Package} (= \${Version})\n" ${packages}
                      OUTPUT_VARIABLE depends ERROR_QUIET)
      string(REGEX REPLACE "\n$" "" depends "${depends}")
      string(REPLACE "\n" ";" depends "${depends}")
      list(REMOVE_DUPLICATES depends)
      list(SORT depends)
      list(JOIN depends ",\n " depends)
      set(depends "Installed-Build-Depends:\n ${depends}\n")
    endif()
    file(WRITE "${OUT}/depends" "${depends}")
    file(WRITE "${OUT}/depends.key" "${key}")
  endif()
endif()

file(CONFIGURE OUTPUT "${OUT}/BUILDINFO" CONTENT "KxMorvVer ${VERSION} for ${SYSTEM}
commit      ${commit}
compiler    ${COMPILER}
build type  ${TYPE}
XML reader  ${XML}

${depends}")
file(CONFIGURE OUTPUT "${OUT}/KxBuildInfo.h" CONTENT "// Made by the build: the commit the build is of.
#pragma once
#define KX_COMMIT \"${commit}\"
")
