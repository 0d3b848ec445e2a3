# Run by CPack once it has made the packages: adds SHA256SUMS at the top of
# each, over every file in it, in the form that `sha256sum -c SHA256SUMS`
# checks, names the top folder after the package, and packs it again with
# its files in sorted order and every time set to that of the commit the
# source is at, so that the same build gives the same bytes from any cpack
# run. Then writes SHA256SUMS of the packages beside them. CPack packs a
# component's files from its own list, so a file added before packing would
# not be packed; the package is made again instead.
cmake_minimum_required(VERSION 3.25)
set(time 315532800)  # 1980-01-01, the earliest a zip file can hold
find_program(git git)
if(git)
  execute_process(COMMAND "${git}" -C "${CPACK_KX_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0 AND commit_time MATCHES "^[0-9]+$" AND commit_time GREATER time)
    set(time ${commit_time})
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} ${time})
string(TIMESTAMP mtime "%Y-%m-%d %H:%M:%S UTC" UTC)

set(package_sums "")
set(packages ${CPACK_PACKAGE_FILES})
list(SORT packages)
foreach(package IN LISTS packages)
  cmake_path(GET package FILENAME name)
  set(work "${CPACK_TOPLEVEL_DIRECTORY}/checksums/${name}")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${package}" WORKING_DIRECTORY "${work}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB top RELATIVE "${work}" "${work}/*")
  list(LENGTH top count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${package} has no single top folder: ${top}")
  endif()
  string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" top_name "${name}")
  if(NOT top STREQUAL top_name)
    file(RENAME "${work}/${top}" "${work}/${top_name}")
    set(top "${top_name}")
  endif()
  file(GLOB_RECURSE files RELATIVE "${work}/${top}" "${work}/${top}/*")
  list(SORT files)
  set(sums "")
  foreach(file IN LISTS files)
    file(SHA256 "${work}/${top}/${file}" hash)
    string(APPEND sums "${hash}  ${file}\n")
  endforeach()
  file(WRITE "${work}/${top}/SHA256SUMS" "${sums}")
  list(APPEND files SHA256SUMS)
  list(SORT files)
  list(TRANSFORM files PREPEND "${top}/")
  string(REPLACE ";" "\n" list "${files}")
  file(WRITE "${work}.files" "${list}\n")
  file(REMOVE "${package}")
  if(name MATCHES "\\.zip$")
    # CMake's zip writer stores each file's access and change times too, so
    # Info-ZIP packs it: only the time of writing, set on every file first,
    # and no extra fields. A zip file holds local times: packed in UTC.
    execute_process(COMMAND touch -d @${time} ${files} WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -X -D -q "${package}" -@
                    INPUT_FILE "${work}.files" WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar cfz "${package}" --format=gnutar "--mtime=${mtime}"
                            "--files-from=${work}.files"
                    WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(SHA256 "${package}" hash)
  string(APPEND package_sums "${hash}  ${name}\n")
endforeach()
# CPack copies the packages to where it was asked to put them once this
# script has run.
file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${package_sums}")
