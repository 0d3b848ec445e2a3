# Run by CPack's DEB generator once it has installed each component under
# CPACK_TEMPORARY_DIRECTORY, before it packs them: puts what the archives
# keep at their top (the licence, the notices, BUILDINFO) into the package's
# own folder under /usr/share/doc, and gives each package the copyright file
# and the changelog that Debian's tools look for there.
cmake_minimum_required(VERSION 3.25)
string(TIMESTAMP kx_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(kx_component IN ITEMS Runtime Development)
  string(TOUPPER ${kx_component} kx_upper)
  set(kx_package ${CPACK_DEBIAN_${kx_upper}_PACKAGE_NAME})
  set(kx_usr "${CPACK_TEMPORARY_DIRECTORY}/${kx_component}${CPACK_PACKAGING_INSTALL_PREFIX}")
  if(NOT IS_DIRECTORY "${kx_usr}")
    message(FATAL_ERROR "CPack staged no ${kx_usr}")
  endif()
  set(kx_doc "${kx_usr}/share/doc/${kx_package}")
  file(MAKE_DIRECTORY "${kx_doc}")
  foreach(kx_file IN ITEMS THIRD-PARTY-NOTICES BUILDINFO)
    if(EXISTS "${kx_usr}/${kx_file}")
      file(RENAME "${kx_usr}/${kx_file}" "${kx_doc}/${kx_file}")
    endif()
  endforeach()
  file(REMOVE "${kx_usr}/LICENSE")
  file(READ "${CPACK_KX_SOURCE_DIR}/LICENSE" kx_licence)
  file(WRITE "${kx_doc}/copyright"
       "KxMorvVer ${CPACK_PACKAGE_VERSION}, as ${kx_package}.\n\n"
       "It is distributed under the MIT licence:\n\n${kx_licence}")
  # A native package's changelog, in Debian's format; what changed is in the
  # project's changelog, which the -dev package ships.
  file(WRITE "${kx_doc}/changelog"
       "kxmorvver (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
       "  * KxMorvVer ${CPACK_PACKAGE_VERSION}: see CHANGELOG.md in ${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME}.\n\n"
       " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${kx_date}\n")
  execute_process(COMMAND gzip -9 -n -f "${kx_doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# What lintian still reports, each with the reason it stands.
set(kx_overrides_Runtime
    "# The installation's files name an unknown inner version by this very word\n"
    "# the library hands back; it is data, not a misspelling.\n"
    "spelling-error-in-binary unKnow unknown [usr/lib/${CPACK_KX_DEB_SONAME}]\n"
    "# The library exports one function under a version script, which has\n"
    "# not changed since the first release: the shlibs file says all.\n"
    "no-symbols-control-file usr/lib/${CPACK_KX_DEB_SONAME}\n"
    "# The compiler's identification, as every toolchain of the build leaves it;\n"
    "# the archives ship the same bytes.\n"
    "binary-has-unneeded-section .comment [usr/lib/${CPACK_KX_DEB_SONAME}]\n")
set(kx_overrides_Development
    "# The same install rules make the archives, whose layout is lib/; the\n"
    "# package is for the machine's own architecture, not a cross-build.\n"
    "pkg-config-unavailable-for-cross-compilation [usr/lib/pkgconfig/kxmorvver.pc]\n"
    "# Its link, pkg-config file and CMake package are those of this\n"
    "# architecture's library, and the CMake package refuses a build of another\n"
    "# pointer size: it must be of the same architecture.\n"
    "package-contains-no-arch-dependent-files\n"
    "# Each sample installation is whole, as a host runs in it, and the same\n"
    "# in the archives, whose zip form keeps no links.\n"
    "duplicate-files *usr/share/doc/KxMorvVer/sample/*\n")
foreach(kx_component IN ITEMS Runtime Development)
  string(TOUPPER ${kx_component} kx_upper)
  set(kx_package ${CPACK_DEBIAN_${kx_upper}_PACKAGE_NAME})
  string(JOIN "" kx_text ${kx_overrides_${kx_component}})
  file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/${kx_component}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides/${kx_package}"
       "${kx_text}")
endforeach()
