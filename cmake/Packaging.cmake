# Two packages from one build: the integrator's (the library, its header and
# the integration notes), and the tools with the stand-in module library
# they run against. The stand-in is never in the integrator's.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  # And on Linux the library as Debian packages: the runtime and, for
  # building against it, the -dev package (cmake/DebPackages.cmake).
  set(CPACK_GENERATOR TGZ DEB)
endif()

# The integration notes are docs/integrating.md from its first section on,
# and the sections of docs/file-format.md that an integrator needs too: all
# that an integrator needs without the source tree.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/docs/integrating.md ${PROJECT_SOURCE_DIR}/docs/file-format.md)
file(READ ${PROJECT_SOURCE_DIR}/docs/integrating.md kx_doc)
string(FIND "${kx_doc}" "\n## " kx_begin)
math(EXPR kx_begin "${kx_begin} + 1")
string(SUBSTRING "${kx_doc}" ${kx_begin} -1 kx_notes)
file(READ ${PROJECT_SOURCE_DIR}/docs/file-format.md kx_doc)
foreach(section IN ITEMS "The installation layout" "Under bad input and failure")
  string(FIND "${kx_doc}" "\n## ${section}\n" kx_begin)
  if(kx_begin EQUAL -1)
    message(FATAL_ERROR "docs/file-format.md has no section \"${section}\"")
  endif()
  math(EXPR kx_begin "${kx_begin} + 1")
  string(SUBSTRING "${kx_doc}" ${kx_begin} -1 kx_section)
  string(FIND "${kx_section}" "\n## " kx_end)
  string(SUBSTRING "${kx_section}" 0 ${kx_end} kx_section)
  string(APPEND kx_notes "\n${kx_section}")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/INTEGRATING.md
     CONTENT "# KxMorvVer ${PROJECT_VERSION}: integrating the library\n\n${kx_notes}" @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/INTEGRATING.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/SECURITY.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Development)

# The sample installations, with the answers a host must give on them and
# the script that checks a host against them: the example installation, and
# the same with each of the two settings that decide alone.
set(kx_sample ${CMAKE_BINARY_DIR}/sample)
file(REMOVE_RECURSE ${kx_sample})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/examples/installation/AppComs/Main/KXStatic.cfg)
file(READ ${PROJECT_SOURCE_DIR}/examples/installation/AppComs/Main/KXStatic.cfg kx_static)
foreach(variant IN ITEMS portal user inner)
  file(COPY ${PROJECT_SOURCE_DIR}/examples/installation/AppComs DESTINATION ${kx_sample}/${variant})
endforeach()
foreach(setting IN ITEMS user:UserType inner:InnerVerType)
  string(REPLACE ":" ";" setting ${setting})
  list(GET setting 0 variant)
  list(GET setting 1 key)
  string(REGEX REPLACE "\n${key}=0\n" "\n${key}=1\n" kx_changed "${kx_static}")
  if(kx_changed STREQUAL kx_static)
    message(FATAL_ERROR "examples/installation/AppComs/Main/KXStatic.cfg has no line ${key}=0")
  endif()
  file(WRITE ${kx_sample}/${variant}/AppComs/Main/KXStatic.cfg "${kx_changed}")
endforeach()
install(DIRECTORY ${kx_sample}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/sample COMPONENT Development)
install(FILES ${PROJECT_SOURCE_DIR}/examples/sample/ANSWERS ${PROJECT_SOURCE_DIR}/examples/sample/check.cmake
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/sample COMPONENT Development)

# The licence, the notices of what ships beside the library, and what the
# build was made from, at the top of every package, and beside the library
# wherever the Runtime component is installed.
include(${CMAKE_CURRENT_LIST_DIR}/Notices.cmake)
foreach(component IN ITEMS Runtime Tools Symbols)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES ${KX_BUILDINFO_DIR}/BUILDINFO
          DESTINATION . COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${KX_SYSTEM})
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_KX_INTEGRATOR_COMPONENTS Runtime Development)
set(CPACK_KX_TOOLS_COMPONENTS Tools StandIn)
set(CPACK_KX_SYMBOLS_COMPONENTS Symbols)
set(CPACK_COMPONENTS_ALL ${CPACK_KX_INTEGRATOR_COMPONENTS} ${CPACK_KX_TOOLS_COMPONENTS} ${CPACK_KX_SYMBOLS_COMPONENTS})
set(CPACK_ARCHIVE_INTEGRATOR_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
set(CPACK_ARCHIVE_TOOLS_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-tools)
set(CPACK_ARCHIVE_SYMBOLS_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-symbols)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/Checksums.cmake)
set(CPACK_KX_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_KX_SBOM_COMPONENTS ${KX_SBOM_COMPONENTS})
set(CPACK_VERBATIM_VARIABLES ON)

# The Debian packages: the Runtime component as libkxmorvver1 and the
# Development component as libkxmorvver-dev, under /usr. What differs from
# the archives (which components, where the licence and notices go, the
# dependencies read from the library) is settled when CPack runs, in
# cmake/DebPackages.cmake.
if(NOT WIN32)
  set(KX_DEB_MAINTAINER "KxMorvVer maintainers <maintainers@kxmorvver.invalid>"
      CACHE STRING "The Maintainer field of the Debian packages")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/DebPackages.cmake)
  set(CPACK_KX_DEB_LIBRARY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/${KX_LIBRARY_SONAME})
  set(CPACK_KX_DEB_SONAME ${KX_LIBRARY_SONAME})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KX_DEB_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libkxmorvver${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkxmorvver-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
      "libkxmorvver${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
  # The first line is the synopsis, the others the extended description.
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
      "library telling a host which inner version of the portal applies\n"
      "The library that a host loads: its one export answers which inner version\n"
      "of the portal applies on an installation, from the installation's settings\n"
      "file or its portal version file against the sub-applications that the\n"
      "host's module library reports.")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
      "development files of libkxmorvver${PROJECT_VERSION_MAJOR}\n"
      "The headers, the link to the library, its CMake package and its pkg-config\n"
      "file, for building a host and its module library against\n"
      "libkxmorvver${PROJECT_VERSION_MAJOR}; with the integration notes and their examples.")
  foreach(component IN ITEMS RUNTIME DEVELOPMENT)
    string(JOIN "" CPACK_DEBIAN_${component}_DESCRIPTION ${CPACK_DEBIAN_${component}_DESCRIPTION})
  endforeach()
  # The shlibs file, and the trigger that has ldconfig run. CPack would
  # write scripts that call ldconfig themselves; the trigger replaces them,
  # and scripts named but missing are neither written nor packed.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  file(WRITE ${CMAKE_BINARY_DIR}/deb/triggers "activate-noawait ldconfig\n")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/deb/triggers
      ${CMAKE_BINARY_DIR}/deb/none/postinst ${CMAKE_BINARY_DIR}/deb/none/postrm)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)

cpack_add_component_group(integrator DISPLAY_NAME "KxMorvVer for integrators")
cpack_add_component_group(tools DISPLAY_NAME "KxMorvVer tools")
cpack_add_component_group(symbols DISPLAY_NAME "KxMorvVer debug information")
cpack_add_component(Symbols GROUP symbols)
foreach(component IN LISTS CPACK_KX_INTEGRATOR_COMPONENTS)
  cpack_add_component(${component} GROUP integrator)
endforeach()
foreach(component IN LISTS CPACK_KX_TOOLS_COMPONENTS)
  cpack_add_component(${component} GROUP tools)
endforeach()
