# The tools on a real installation: the host and module library of the
# notes' MinGW-w64 recipe, built under WORK as written from the unpacked
# integrator's package (PACKAGE) in a folder of their own, and the unpacked
# tools package (TOOLS) in another. portalver there, run through EMULATOR
# with --module-library naming the host's ModuleLib.dll, answers as the
# host does and explains from the host's sub-applications: the example
# module library reads them from the folder it runs in, which is not
# APP_DIR, whose SubApps.ini only the stand-in reads. Without the option it
# runs against the stand-in. Neither folder gains or loses a file. A module
# library by another name, or none, is refused with the reason.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/integrator_blocks.cmake)
read_blocks("${PACKAGE}/share/doc/KxMorvVer/INTEGRATING.md")
if(NOT "windows-mingw" IN_LIST BLOCK_NAMES)
  message(FATAL_ERROR "INTEGRATING.md has no block windows-mingw")
endif()
file(REMOVE_RECURSE "${WORK}")
set(host "${WORK}/host folder")
file(MAKE_DIRECTORY "${host}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PKG=${PACKAGE}" sh -ec "${block_windows-mingw}"
                WORKING_DIRECTORY "${host}" OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the notes' MinGW-w64 recipe failed:\n${output}")
endif()

# The host's application, where its module library reads the settings and
# the sub-applications; APP_DIR, with the same portal version file and the
# stand-in's list of other sub-applications. The host's have versions 2 and
# 1 (answer 1), APP_DIR's only 2 (answer 2).
file(READ "${EXAMPLE}/AppComs/Main/PortalVer.cfg" portal)
set(application "${WORK}/application")
set(app_dir "${WORK}/app dir")
foreach(folder IN ITEMS "${application}" "${app_dir}")
  file(WRITE "${folder}/AppComs/Main/KXStatic.cfg" "[StaticInfo]\nUserType=0\nInnerVerType=0\n")
  file(WRITE "${folder}/AppComs/Main/PortalVer.cfg" "${portal}")
endforeach()
file(WRITE "${application}/AppComs/Main/SubApps.ini"
     "[SubApps]\nQUOTE=C:\\Kx\\AppComs\\Quote\\KxQuote.dll\nCHART=C:\\Kx\\AppComs\\Chart\\KxChart.dll\n")
file(WRITE "${app_dir}/AppComs/Main/SubApps.ini" "[SubApps]\nTRADE=C:\\Kx\\AppComs\\Trade\\KxTrade.dll\n")

# Every file of a folder with its checksum.
function(snapshot folder out)
  file(GLOB_RECURSE files RELATIVE "${folder}" "${folder}/*")
  list(SORT files)
  set(text "")
  foreach(file IN LISTS files)
    file(SHA256 "${folder}/${file}" hash)
    string(APPEND text "${hash} ${file}\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
snapshot("${host}" host_before)
snapshot("${TOOLS}" tools_before)

execute_process(COMMAND ${EMULATOR} "${host}/host.exe" "${app_dir}/" WORKING_DIRECTORY "${application}"
                OUTPUT_VARIABLE answer ERROR_VARIABLE error RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT answer MATCHES "^1\r?\n$")
  message(FATAL_ERROR "the host answered [${answer}] (status ${rc}), expected 1: ${error}")
endif()

set(portalver "${TOOLS}/tools/portalver.exe")
set(library "${host}/ModuleLib.dll")
# The arguments after portalver, its exit status, and what its output (or,
# failing, its standard error) must match.
set(cases
    "--module-library|${library}|${app_dir}|0|^1\r?\n$"
    "explain|--module-library|${library}|${app_dir}|0|\nSub-applications \\(2\\)\r?\n.*  QUOTE .*KxQuote\\.dll +2 .*\n  CHART .*KxChart\\.dll +1 .*\nAnswer\r?\n  1: "
    "explain|${app_dir}|0|\nSub-applications \\(1\\)\r?\n.*  TRADE .*KxTrade\\.dll +2 .*\nAnswer\r?\n  2: "
    "${app_dir}|0|^2\r?\n$"
    "--module-library|${host}/host.exe|${app_dir}|1|cannot load the module library .*host\\.exe: the library imports ModuleLib\\.dll, not host\\.exe"
    "explain|--module-library|${WORK}/none/ModuleLib.dll|${app_dir}|1|cannot load the module library .*none/ModuleLib\\.dll: [A-Za-z]")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(POP_BACK case pattern)
  list(POP_BACK case status)
  execute_process(COMMAND ${EMULATOR} "${portalver}" ${case} WORKING_DIRECTORY "${application}"
                  OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE rc)
  if(status EQUAL 0)
    set(shown "${output}")
  else()
    set(shown "${error}")
  endif()
  if(NOT rc EQUAL status OR NOT shown MATCHES "${pattern}")
    message(FATAL_ERROR "portalver ${case} gave status ${rc}, expected ${status}, and\n${output}${error}\n"
                        "which does not match [${pattern}]")
  endif()
endforeach()

snapshot("${host}" host_after)
snapshot("${TOOLS}" tools_after)
if(NOT host_after STREQUAL host_before OR NOT tools_after STREQUAL tools_before)
  message(FATAL_ERROR "the host's or the tools' folder changed:\n${host_before}\n--\n${host_after}\n--\n"
                      "${tools_before}\n--\n${tools_after}")
endif()
