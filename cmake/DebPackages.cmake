# Read by CPack before each of its generators runs; settles what the Debian
# packages take from the build that the archives do not. Two packages, one a
# component: libkxmorvver1 (Runtime) and libkxmorvver-dev (Development),
# under /usr. The tools and the stand-in module library are never among
# them, since a system that installs the library is the host's, and the
# stand-in would take the host's module library's place.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Each package's synopsis is the first line of its own description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# The time of every file in the packages is that of the commit, as in the
# archives.
include(${CMAKE_CURRENT_LIST_DIR}/CommitTime.cmake)

# The runtime's dependencies, read from the library by dpkg-shlibdeps. The
# library needs the host's module library too, which no package provides:
# dpkg-shlibdeps finds the stand-in beside the built library, owned by no
# package, and leaves it out.
set(kx_dir "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(REMOVE_RECURSE "${kx_dir}")
file(WRITE "${kx_dir}/debian/control" "Source: kxmorvver\n\nPackage: ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME}\nArchitecture: any\n")
execute_process(COMMAND dpkg-shlibdeps -O --ignore-missing-info "-e${CPACK_KX_DEB_LIBRARY}"
                WORKING_DIRECTORY "${kx_dir}" OUTPUT_VARIABLE kx_substvars ERROR_VARIABLE kx_error
                RESULT_VARIABLE kx_rc)
if(NOT kx_rc EQUAL 0 OR NOT kx_substvars MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps on ${CPACK_KX_DEB_LIBRARY} failed (${kx_rc}): ${kx_error}")
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebStage.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebSums.cmake)
