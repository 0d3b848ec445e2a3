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
    execute_process(COMMAND ${KX_DPKG_QUERY} -W
                            "-f=\${Version}\n\${source:Package}\n\${source:Version}\n\${Architecture}\n\${Built-Using}"
                            ${query}
                    OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" fields "${fields}")
    list(GET fields 0 version)
    list(GET fields 1 source)
    list(GET fields 2 source_version)
    list(GET fields 3 arch)
    # Built-Using names the source packages whose code the binary package
    # holds though its own source does not: "gcc-12 (= 12.2.0-14+deb12u1)".
    list(LENGTH fields count)
    set(built_using "")
    if(count GREATER 4)
      list(GET fields 4 using)
      string(REGEX MATCHALL "[^ ,]+ \\(= [^)]+\\)" using "${using}")
      foreach(entry IN LISTS using)
        string(REGEX REPLACE "^([^ ]+) \\(= ([^)]+)\\)$" "\\1=\\2" entry "${entry}")
        list(APPEND built_using "${entry}")
      endforeach()
    endif()
    set(${prefix}_VERSION "${version}" PARENT_SCOPE)
    set(${prefix}_SOURCE "${source}" PARENT_SCOPE)
    set(${prefix}_SOURCE_VERSION "${source_version}" PARENT_SCOPE)
    set(${prefix}_ARCH "${arch}" PARENT_SCOPE)
    set(${prefix}_BUILT_USING "${built_using}" PARENT_SCOPE)
  endif()
endfunction()

# The bill of materials' third-party components, as the notices name them:
# KX_SBOM_COMPONENTS holds one "NAME|HOW|LICENCE|PACKAGE|VERSION|SOURCE|
# SOURCE_VERSION|ARCH|BUILT_USING" a component, HOW being shipped (a file of
# the package), linked (into some of its images) or system (needed, not
# shipped), from the Debian package just read into deb_* (NOASSERTION where
# it is from none); BUILT_USING is the source packages of its Built-Using,
# each NAME=VERSION, joined by commas. A linked component has three fields
# more, which tell the packaging which images hold it: units (the debug
# information names compilation units whose paths begin with the next
# field) or symbols (the image defines one of the symbols of the next
# field, joined by commas), and the Debian copyright file that says which
# of its files is under which licence, or nothing. A component that the
# build makes itself from a Debian source package is HOW built, with no
# binary package, and three fields more: the files it is linked into, the
# patches applied to its source (each list joined by commas) and its name
# as CPE gives it, with its upstream version, which scanners match beside
# the Debian revision.
set(KX_SBOM_COMPONENTS "")
macro(kx_sbom_component name how licence)
  if(deb_PACKAGE)
    string(JOIN "," kx_using ${deb_BUILT_USING})
    string(JOIN "|" kx_component "${name}" ${how} "${licence}" ${deb_PACKAGE} ${deb_VERSION} ${deb_SOURCE}
           ${deb_SOURCE_VERSION} ${deb_ARCH} "${kx_using}" ${ARGN})
  else()
    string(JOIN "|" kx_component "${name}" ${how} "${licence}" NOASSERTION NOASSERTION NOASSERTION NOASSERTION
           NOASSERTION "" ${ARGN})
  endif()
  list(APPEND KX_SBOM_COMPONENTS "${kx_component}")
endmacro()

# The notice's lines for the Debian package just read into deb_*: which
# binary package, which source package, and the apt-get source commands that
# fetch the source of what it holds: that of each package of its Built-Using
# first (for the GCC runtime, GCC's own source, which its source package
# builds for MinGW-w64 without holding it), then its own.
function(kx_notice_origin out)
  set(text "  from:    Debian package ${deb_PACKAGE} ${deb_VERSION}, built from the source package\n"
           "           ${deb_SOURCE} ${deb_SOURCE_VERSION}\n")
  set(label "source: ")
  foreach(using IN LISTS deb_BUILT_USING)
    list(APPEND text "  ${label} apt-get source ${using} (its Built-Using: the source of the code it holds)\n")
    set(label "        ")
  endforeach()
  if(deb_BUILT_USING)
    list(APPEND text "  ${label} apt-get source ${deb_SOURCE}=${deb_SOURCE_VERSION} (how Debian builds that code)\n")
  else()
    list(APPEND text "  ${label} apt-get source ${deb_SOURCE}=${deb_SOURCE_VERSION}\n")
  endif()
  string(JOIN "" text ${text})
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(WIN32)
  # Where libxml2 is linked in: the library, and portalver, which links the
  # library's own reader for explain and lint.
  set(kx_libxml2_into KxMorvVer.dll portalver.exe)
  string(APPEND kx_text "The Windows packages ship these DLLs of the language runtime beside KxMorvVer.dll (and\n"
                        "beside portalver.exe in the tools), as Debian builds them. Linked into KxMorvVer.dll and\n"
                        "the tools are libxml2, built from Debian's source package, the start-up and support code\n"
                        "of the MinGW-w64 runtime and GCC's stack protector, libssp (below, after the DLLs). The\n"
                        "bill of materials (SBOM.spdx) gives each file's licence with what is linked into it.\n\n")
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
      kx_notice_origin(origin)
      string(APPEND kx_text "${origin}\n")
      list(APPEND kx_copyrights ${deb_PACKAGE})
    else()
      string(APPEND kx_text "  from:    ${dll}, not a file of a Debian package: its source is its distributor's\n\n")
      message(STATUS "THIRD-PARTY-NOTICES: ${dll} is not from a Debian package")
    endif()
  endforeach()

  # Linked into the images: MinGW-w64's start-up and support code, known in
  # an image by its compilation units (Debian builds the runtime with debug
  # information), and GCC's stack protector, known by the symbols its
  # archive defines (it has no debug information). The packaging reads both
  # from each image's debug file.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=dllcrt2.o
                  OUTPUT_VARIABLE kx_crt OUTPUT_STRIP_TRAILING_WHITESPACE)
  kx_debian_package("${kx_crt}" deb)
  set(kx_crt_copyright NOASSERTION)
  if(deb_PACKAGE AND EXISTS /usr/share/doc/${deb_PACKAGE}/copyright)
    set(kx_crt_copyright /usr/share/doc/${deb_PACKAGE}/copyright)
    list(APPEND kx_copyrights ${deb_PACKAGE})
  endif()
  kx_sbom_component(mingw-w64-crt linked "ZPL-2.1" units ./mingw-w64-crt/ "${kx_crt_copyright}")
  string(APPEND kx_text
    "MinGW-w64's runtime: its start-up code and the parts of its C library support that the\n"
    "images call, linked into KxMorvVer.dll, ModuleLib.dll and portalver.exe, and by Debian into\n"
    "the three DLLs above\n"
    "  licence: ZPL-2.1 for most, the start-up code (mingw-w64-crt/crt) in the public domain, its\n"
    "           number conversion (gdtoa) under Lucent's licence and its printf family under Keith\n"
    "           Marshall's: the copyright file of ${deb_PACKAGE} below says which file is under which,\n"
    "           and SBOM.spdx which of them each image holds\n")
  if(deb_PACKAGE)
    kx_notice_origin(origin)
    string(APPEND kx_text "${origin}\n")
  endif()

  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libssp.a
                  OUTPUT_VARIABLE kx_ssp OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_NM} --defined-only "${kx_ssp}" OUTPUT_VARIABLE kx_symbols ERROR_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[0-9a-f]+ T [^\n]+" kx_symbols "${kx_symbols}")
  list(TRANSFORM kx_symbols REPLACE "^[0-9a-f]+ T " "")
  list(REMOVE_DUPLICATES kx_symbols)
  list(SORT kx_symbols)
  string(JOIN "," kx_symbols ${kx_symbols})
  kx_debian_package("${kx_ssp}" deb)
  kx_sbom_component(libssp linked "GPL-3.0-or-later WITH GCC-exception-3.1" symbols "${kx_symbols}" NOASSERTION)
  string(APPEND kx_text
    "libssp, GCC's stack protector, linked into KxMorvVer.dll, ModuleLib.dll and portalver.exe\n"
    "  licence: GPL-3.0-or-later WITH GCC-exception-3.1 (the GCC Runtime Library Exception, version 3.1)\n")
  if(deb_PACKAGE)
    kx_notice_origin(origin)
    string(APPEND kx_text "${origin}\n")
    list(APPEND kx_copyrights ${deb_PACKAGE})
  endif()
  # What the packaging needs to read the images.
  set(CPACK_KX_NM "${CMAKE_NM}")
  set(CPACK_KX_OBJDUMP "${CMAKE_OBJDUMP}")
  set(CPACK_KX_SYMBOLS_DIR "${KX_SYMBOLS_DIR}")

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
         "${KX_LIBXML2_REVISION}" source "" "${kx_into}" "${kx_patches}" "${kx_cpe}")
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

  # Each copyright file once, where two packages of one source share it.
  list(REMOVE_DUPLICATES kx_copyrights)
  set(kx_copyright_sums "")
  foreach(package IN LISTS kx_copyrights)
    set(copyright /usr/share/doc/${package}/copyright)
    if(EXISTS ${copyright})
      file(SHA256 ${copyright} sum)
      if(sum IN_LIST kx_copyright_sums)
        continue()
      endif()
      list(APPEND kx_copyright_sums ${sum})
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
