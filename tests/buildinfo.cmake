# portalver --version (PORTALVER, run through EMULATOR) and BUILDINFO name
# the commit that SOURCE is at, marked "-modified" when tracked files differ.
cmake_minimum_required(VERSION 3.25)
find_program(git git REQUIRED)
execute_process(COMMAND "${git}" -C "${SOURCE}" rev-parse HEAD OUTPUT_VARIABLE commit
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${git}" -C "${SOURCE}" status --porcelain --untracked-files=no OUTPUT_VARIABLE changes
                COMMAND_ERROR_IS_FATAL ANY)
if(NOT changes STREQUAL "")
  string(APPEND commit "-modified")
endif()
execute_process(COMMAND ${EMULATOR} "${PORTALVER}" --version OUTPUT_VARIABLE version RESULT_VARIABLE rc)
string(REPLACE "\r" "" version "${version}")
if(NOT rc EQUAL 0 OR NOT version STREQUAL "portalver ${VERSION} (commit ${commit})\n")
  message(FATAL_ERROR "portalver --version gave status ${rc} and [${version}], expected commit ${commit}")
endif()
file(STRINGS "${BUILDINFO}" line REGEX "^commit ")
if(NOT line MATCHES "^commit +${commit}$")
  message(FATAL_ERROR "${BUILDINFO} says [${line}], expected commit ${commit}")
endif()
