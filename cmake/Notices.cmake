# THIRD-PARTY-NOTICES: what each package ships that is not the project's
# own, with the licence of each piece, the Debian package it comes from
# (binary and source, with versions) and where that source is kept, and on
# Windows libxml2, linked in, with its source package, revision and patches;
# then the full copyright files of those packages and libxml2's
# debian/copyright, which hold the licence texts, and the GPL-3 that the GCC
# runtime's files refer to.
set(kx_notices "${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES")
set(kx_text "Third-party notices for KxMorvVer ${PROJECT_VERSION} (${KX_SYSTEM})\n\n")
find_program(KX_DPKG dpkg)
find_program(KX_DPKG_QUERY dpkg-query)

# The Debian package that holds FILE: its name, version, source and the
# source's version, or empty names when it is not from one.
function(kx_debian_package file prefix)
  set(package "")
  if(KX_DPKG AND KX_DPKG_QUERY)
    file(REAL_PATH "${file}" real)
    # dpkg knows a file of /lib by that name, which a merged /usr makes
    # /usr/lib.
    string(REGEX REPLACE "^/usr/(lib|bin|sbin)" "/\\1" unmerged "${real}")
    foreach(path IN ITEMS "${real}" "${file}" "${unmerged}")
      execute_process(COMMAND ${KX_DPKG} -S "${path}" OUTPUT_VARIABLE owner RESULT_VARIABLE rc ERROR_QUIET)
      if(rc EQUAL 0 AND owner MATCHES "^([^:, ]+)(:[^:, ]+)?: ")
        set(package "${CMAKE_MATCH_1}")
        # Of the architecture that owns the file, where several are installed.
        set(query "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
        break()
      endif()
    endforeach()
  endif()
  set(${prefix}_PACKAGE "${package}" PARENT_SCOPE)
  if(package)
    execute_process(COMMAND ${KX_DPKG_QUERY} -W "-f=\${Version}\n\${source:Package}\n\${source:Version}" ${query}
                    OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" fields "${fields}")
    list(GET fields 0 version)
    list(GET fields 1 source)
    list(GET fields 2 source_version)
    set(${prefix}_VERSION "${version}" PARENT_SCOPE)
    set(${prefix}_SOURCE "${source}" PARENT_SCOPE)
    set(${prefix}_SOURCE_VERSION "${source_version}" PARENT_SCOPE)
  endif()
endfunction()

# The bill of materials' third-party components, as the notices name them:
# KX_SBOM_COMPONENTS holds one "NAME|HOW|LICENCE|PACKAGE|VERSION|SOURCE|
# SOURCE_VERSION" a component, HOW being shipped (a file of the package),
# linked (into its images) or system (needed, not shipped), from the Debian
# package just read into deb_* (NOASSERTION where it is from none). A
# component that the build makes itself from a Debian source package is
# HOW built, with no binary package, and three fields more: the files it is
# linked into, the patches applied to its source (each list joined by
# commas) and its name as CPE gives it, with its upstream version, which
# scanners match beside the Debian revision.
set(KX_SBOM_COMPONENTS "")
macro(kx_sbom_component name how licence)
  if(deb_PACKAGE)
    list(APPEND KX_SBOM_COMPONENTS
         "${name}|${how}|${licence}|${deb_PACKAGE}|${deb_VERSION}|${deb_SOURCE}|${deb_SOURCE_VERSION}")
  else()
    list(APPEND KX_SBOM_COMPONENTS "${name}|${how}|${licence}|NOASSERTION|NOASSERTION|NOASSERTION|NOASSERTION")
  endif()
endmacro()

if(WIN32)
  # Where libxml2 is linked in: the library, and portalver, which links the
  # library's own reader for explain and lint.
  set(kx_libxml2_into KxMorvVer.dll portalver.exe)
  string(APPEND kx_text "The Windows packages ship these DLLs of the language runtime beside KxMorvVer.dll (and\n"
                        "beside portalver.exe in the tools). KxMorvVer.dll and portalver.exe hold libxml2, built\n"
                        "from Debian's source package and linked in statically (below, after the DLLs).\n"
                        "KxMorvVer.dll and the tools also hold start-up and support code of the MinGW-w64\n"
                        "runtime, and GCC's stack protector (libssp, under GPL-3.0-or-later WITH\n"
                        "GCC-exception-3.1), linked in statically.\n\n")
  set(kx_licence_libstdc++-6.dll "GPL-3.0-or-later WITH GCC-exception-3.1 (the GCC Runtime Library Exception, version 3.1)")
  set(kx_licence_libgcc_s_dw2-1.dll "GPL-3.0-or-later WITH GCC-exception-3.1 (the GCC Runtime Library Exception, version 3.1)")
  set(kx_licence_libwinpthread-1.dll "MIT (expat), with parts under BSD-3-Clause and in the public domain")
  set(kx_spdx_libstdc++-6.dll "GPL-3.0-or-later WITH GCC-exception-3.1")
  set(kx_spdx_libgcc_s_dw2-1.dll "GPL-3.0-or-later WITH GCC-exception-3.1")
  set(kx_spdx_libwinpthread-1.dll "MIT AND BSD-3-Clause")
  set(kx_copyrights "")
  foreach(dll IN LISTS KX_RUNTIME_DLLS)
    cmake_path(GET dll FILENAME name)
    kx_debian_package("${dll}" deb)
    kx_sbom_component(${name} shipped "${kx_spdx_${name}}")
    string(APPEND kx_text "${name}\n  licence: ${kx_licence_${name}}\n")
    if(deb_PACKAGE)
      string(APPEND kx_text
        "  from:    Debian package ${deb_PACKAGE} ${deb_VERSION}, built from the source package\n"
        "           ${deb_SOURCE} ${deb_SOURCE_VERSION}\n"
        "  source:  apt-get source ${deb_SOURCE}=${deb_SOURCE_VERSION} (Debian's snapshot archive keeps\n"
        "           every version Debian has published)\n\n")
      list(APPEND kx_copyrights ${deb_PACKAGE})
    else()
      string(APPEND kx_text "  from:    ${dll}, not a file of a Debian package: its source is its distributor's\n\n")
      message(STATUS "THIRD-PARTY-NOTICES: ${dll} is not from a Debian package")
    endif()
  endforeach()
  # Linked into the images: MinGW-w64's start-up code and GCC's stack
  # protector.
  foreach(piece IN ITEMS dllcrt2.o libssp.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${piece}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    kx_debian_package("${found}" deb)
    set(kx_spdx_dllcrt2.o "ZPL-2.1")
    set(kx_spdx_libssp.a "GPL-3.0-or-later WITH GCC-exception-3.1")
    kx_sbom_component(${piece} linked "${kx_spdx_${piece}}")
  endforeach()
  # libxml2, built by cmake/Libxml2Windows.cmake from the Debian source
  # package of the Linux build's revision. Its files are MIT, but hash.c and
  # list.c, which the parser is built with, are ISC (its debian/copyright,
  # which follows with the other packages' copyright files, says which file
  # is under which).
  set(kx_libxml2_spdx "MIT AND ISC")
  string(JOIN ", " kx_into ${kx_libxml2_into})
  string(JOIN "," kx_patches ${KX_LIBXML2_PATCHES})
  set(kx_cpe "cpe:2.3:a:xmlsoft:libxml2:${KX_LIBXML2_VERSION}:*:*:*:*:*:*:*")
  string(JOIN "|" kx_component libxml2 built "${kx_libxml2_spdx}" NOASSERTION "${KX_LIBXML2_REVISION}" libxml2
         "${KX_LIBXML2_REVISION}" "${kx_into}" "${kx_patches}" "${kx_cpe}")
  list(APPEND KX_SBOM_COMPONENTS "${kx_component}")
  string(REPLACE ", " " and " kx_into "${kx_into}")
  string(APPEND kx_text
    "libxml2 ${KX_LIBXML2_VERSION}, linked into ${kx_into}\n"
    "  licence: MIT, with hash.c and list.c under ISC (${kx_libxml2_spdx}; debian/copyright below)\n"
    "  from:    Debian source package libxml2 ${KX_LIBXML2_REVISION} (the revision that the Linux\n"
    "           packages use from the system), built by MinGW-w64's GCC as a static library: the parser,\n"
    "           SAX2 and the tree module alone\n"
    "  source:  apt-get source libxml2=${KX_LIBXML2_REVISION}\n"
    "  patches: the ${KX_LIBXML2_PATCH_COUNT} of its debian/patches/series, applied by dpkg-source in this order:\n")
  foreach(patch IN LISTS KX_LIBXML2_PATCHES)
    string(APPEND kx_text "           ${patch}\n")
  endforeach()
  string(APPEND kx_text "\n")

  list(REMOVE_DUPLICATES kx_copyrights)
  foreach(package IN LISTS kx_copyrights)
    set(copyright /usr/share/doc/${package}/copyright)
    if(EXISTS ${copyright})
      file(READ ${copyright} content)
      string(APPEND kx_text "==== ${copyright} (Debian package ${package})\n\n${content}\n")
    endif()
  endforeach()
  file(READ "${KX_LIBXML2_SOURCE_DIR}/debian/copyright" content)
  string(APPEND kx_text "==== debian/copyright of the Debian source package libxml2 ${KX_LIBXML2_REVISION}\n\n"
                        "${content}\n")
  if(kx_copyrights AND EXISTS /usr/share/common-licenses/GPL-3)
    file(READ /usr/share/common-licenses/GPL-3 content)
    string(APPEND kx_text "==== /usr/share/common-licenses/GPL-3, which the files above refer to\n\n${content}")
  endif()
else()
  # What the binaries need of the system, which the packages do not ship.
  set(kx_spdx_libxml2.so.2 "MIT")
  set(kx_spdx_libstdc++.so.6 "GPL-3.0-or-later WITH GCC-exception-3.1")
  set(kx_spdx_libgcc_s.so.1 "GPL-3.0-or-later WITH GCC-exception-3.1")
  set(kx_spdx_libc.so.6 "LGPL-2.1-or-later")
  foreach(library IN ITEMS libxml2.so.2 libstdc++.so.6 libgcc_s.so.1 libc.so.6)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}")
      find_file(kx_found_${library} ${library} NO_DEFAULT_PATH
                PATHS /lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /lib64 /usr/lib64)
      set(found "${kx_found_${library}}")
    endif()
    kx_debian_package("${found}" deb)
    kx_sbom_component(${library} system "${kx_spdx_${library}}")
  endforeach()
  string(APPEND kx_text "The Linux packages ship no third-party code. libKxMorvVer.so and the tools use these\n"
                        "libraries of the system, which are not shipped: libxml2 (libxml2.so.2), the GNU C++\n"
                        "library (libstdc++.so.6, libgcc_s.so.1) and the GNU C library. The code that GCC puts\n"
                        "into the binaries from its own runtime is under the GCC Runtime Library Exception,\n"
                        "version 3.1, which asks for no notice.\n")
endif()
file(WRITE ${kx_notices}.new "${kx_text}")
file(COPY_FILE ${kx_notices}.new ${kx_notices} ONLY_IF_DIFFERENT)
file(REMOVE ${kx_notices}.new)
