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

file(CONFIGURE OUTPUT "${OUT}/BUILDINFO" CONTENT "KxMorvVer ${VERSION} for ${SYSTEM}
commit      ${commit}
compiler    ${COMPILER}
build type  ${TYPE}
XML reader  ${XML}
")
file(CONFIGURE OUTPUT "${OUT}/KxBuildInfo.h" CONTENT "// Made by the build: the commit the build is of.
#pragma once
#define KX_COMMIT \"${commit}\"
")
