# Two packages from one build: the integrator's (the library, its header and
# the integration notes), and the tools with the stand-in module library
# they run against. The stand-in is never in the integrator's.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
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
