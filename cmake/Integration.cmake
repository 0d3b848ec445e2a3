# What finds the library for an integrator's build: a CMake package on both
# platforms and a pkg-config file on Linux, both relative to where they lie,
# so that the unpacked package may be moved anywhere.
include(CMakePackageConfigHelpers)

if(WIN32)
  set(KX_SYSTEM win32)
else()
  set(KX_SYSTEM linux-${CMAKE_SYSTEM_PROCESSOR})
endif()

# "../.." from a folder DIR below the prefix.
function(kx_path_to_prefix dir out)
  cmake_path(APPEND CMAKE_INSTALL_PREFIX ${dir} OUTPUT_VARIABLE absolute)
  file(RELATIVE_PATH relative ${absolute} ${CMAKE_INSTALL_PREFIX})
  set(${out} ${relative} PARENT_SCOPE)
endfunction()

set(kx_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KxMorvVer)
kx_path_to_prefix(${kx_config_dir} KX_CONFIG_TO_PREFIX)
# The library's file, the name it goes by at run time, and on Windows its
# import libraries and the runtime DLLs it needs beside it.
if(WIN32)
  set(KX_LIBRARY_NAME KxMorvVer.dll)
  set(KX_IMPORT_LIBRARY_FILE ${CMAKE_INSTALL_LIBDIR}/libKxMorvVer.dll.a)
  set(KX_MSVC_IMPORT_LIBRARY_FILE ${CMAKE_INSTALL_LIBDIR}/KxMorvVer.lib)
  set(KX_RUNTIME_FILES ${KX_LIBRARY_DESTINATION}/KxMorvVer.dll)
  foreach(dll IN LISTS KX_RUNTIME_DLLS)
    cmake_path(GET dll FILENAME name)
    list(APPEND KX_RUNTIME_FILES ${KX_LIBRARY_DESTINATION}/${name})
  endforeach()
else()
  set(KX_LIBRARY_SONAME libKxMorvVer.so.${PROJECT_VERSION_MAJOR})
  set(KX_LIBRARY_NAME ${KX_LIBRARY_SONAME})
  set(KX_IMPORT_LIBRARY_FILE "")
  set(KX_MSVC_IMPORT_LIBRARY_FILE "")
  set(KX_RUNTIME_FILES "")
endif()
set(KX_LIBRARY_FILE ${KX_LIBRARY_DESTINATION}/${KX_LIBRARY_NAME})
configure_file(${CMAKE_CURRENT_LIST_DIR}/KxMorvVerConfig.cmake.in ${CMAKE_BINARY_DIR}/KxMorvVerConfig.cmake @ONLY)
# A 64-bit build does not take the 32-bit library, nor another major version.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KxMorvVerConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/KxMorvVerConfig.cmake ${CMAKE_BINARY_DIR}/KxMorvVerConfigVersion.cmake
        DESTINATION ${kx_config_dir} COMPONENT Development)
if(WIN32)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-i686.cmake DESTINATION ${kx_config_dir} COMPONENT Development)
endif()
# The examples of the integration notes: a host in C and its module library.
install(FILES ${PROJECT_SOURCE_DIR}/examples/integrator/host.c ${PROJECT_SOURCE_DIR}/examples/integrator/modulelib.cpp
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT Development)

if(NOT WIN32)
  kx_path_to_prefix(${CMAKE_INSTALL_LIBDIR}/pkgconfig KX_PC_TO_PREFIX)
  string(REGEX REPLACE "/$" "" KX_PC_TO_PREFIX ${KX_PC_TO_PREFIX})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/kxmorvver.pc.in ${CMAKE_BINARY_DIR}/kxmorvver.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/kxmorvver.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
endif()

# BUILDINFO at the top of every package, and the commit for portalver
# --version: made at every build, since the commit changes without CMake.
find_program(KX_DPKG_QUERY dpkg-query)
if(WIN32)
  # Linked into the DLL, from the Debian source package's revision, with
  # the patches of its series that THIRD-PARTY-NOTICES lists.
  set(kx_xml "libxml2 ${KX_LIBXML2_VERSION}, linked into KxMorvVer.dll, from Debian source package libxml2 "
             "${KX_LIBXML2_REVISION} with the ${KX_LIBXML2_PATCH_COUNT} patches of its series")
  string(JOIN "" kx_xml ${kx_xml})
else()
  find_package(LibXml2 REQUIRED)
  set(kx_xml "libxml2 ${LIBXML2_VERSION_STRING}")
  if(KX_DPKG_QUERY)
    execute_process(COMMAND ${KX_DPKG_QUERY} -W -f=\${Version} libxml2-dev
                    OUTPUT_VARIABLE kx_libxml2_package RESULT_VARIABLE rc ERROR_QUIET)
    if(rc EQUAL 0)
      string(APPEND kx_xml ", Debian package libxml2-dev ${kx_libxml2_package}")
    endif()
  endif()
endif()
# The compiler as it names itself, and the Debian package it comes from.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} --version OUTPUT_VARIABLE kx_compiler ERROR_QUIET)
string(REGEX MATCH "^[^\n]*" kx_compiler "${kx_compiler}")
find_program(KX_DPKG dpkg)
if(KX_DPKG AND KX_DPKG_QUERY)
  file(REAL_PATH ${CMAKE_CXX_COMPILER} kx_real_compiler)
  execute_process(COMMAND ${KX_DPKG} -S ${kx_real_compiler} OUTPUT_VARIABLE kx_owner RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0 AND kx_owner MATCHES "^([^:, ]+)(:[^:, ]+)?: ")
    set(kx_owner ${CMAKE_MATCH_1})
    execute_process(COMMAND ${KX_DPKG_QUERY} -W -f=\${Version} ${kx_owner} OUTPUT_VARIABLE kx_owner_version ERROR_QUIET)
    string(APPEND kx_compiler ", Debian package ${kx_owner} ${kx_owner_version}")
  endif()
endif()
set(KX_BUILDINFO_DIR ${CMAKE_BINARY_DIR}/buildinfo)
add_custom_target(kx_buildinfo ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DOUT=${KX_BUILDINFO_DIR} -DVERSION=${PROJECT_VERSION}
          -DSYSTEM=${KX_SYSTEM} "-DCOMPILER=${kx_compiler}"
          "-DTYPE=$<CONFIG>" "-DXML=${kx_xml}" -P ${CMAKE_CURRENT_LIST_DIR}/BuildInfo.cmake
  BYPRODUCTS ${KX_BUILDINFO_DIR}/BUILDINFO ${KX_BUILDINFO_DIR}/KxBuildInfo.h
  COMMENT "Recording the commit" VERBATIM)
