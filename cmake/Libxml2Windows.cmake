# libxml2 for the Windows DLL: built here from Debian's source package of the
# very version and revision that the Linux build uses, with the project's
# toolchain, as a static library linked into the DLL. So both platforms read
# XML through one parser, and the DLL needs nothing of the system's.
#
# KX_LIBXML2_SOURCE names the unpacked source; by default scripts/
# libxml2-source fetches it into its cache (through apt, checked against the
# signed index) and names it. Gives the target kx_libxml2.

find_program(KX_DPKG_QUERY dpkg-query)
if(NOT KX_DPKG_QUERY)
  message(FATAL_ERROR "dpkg-query is needed: libxml2 for Windows is built from the revision of Debian's "
                      "libxml2-dev that the Linux build uses")
endif()
execute_process(COMMAND ${KX_DPKG_QUERY} -W -f=\${source:Version} libxml2-dev
                OUTPUT_VARIABLE kx_libxml2_expected RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0 OR kx_libxml2_expected STREQUAL "")
  message(FATAL_ERROR "libxml2-dev is not installed (scripts/deps): the Windows build takes libxml2 of its revision")
endif()

set(KX_LIBXML2_SOURCE "" CACHE PATH "libxml2's unpacked Debian source package (empty: fetched by scripts/libxml2-source)")
set(kx_libxml2_source "${KX_LIBXML2_SOURCE}")
if(kx_libxml2_source STREQUAL "")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/libxml2-source
                  OUTPUT_VARIABLE kx_libxml2_source OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_VARIABLE kx_fetch_log RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "libxml2's source for Windows could not be fetched:\n${kx_fetch_log}")
  endif()
endif()

# The revision is read from the source's own changelog, whose first line
# names it.
set(kx_changelog "${kx_libxml2_source}/debian/changelog")
if(NOT EXISTS "${kx_changelog}")
  message(FATAL_ERROR "${kx_libxml2_source} is no unpacked Debian source package of libxml2: it has no debian/changelog")
endif()
file(STRINGS "${kx_changelog}" kx_first LIMIT_COUNT 1)
if(NOT kx_first MATCHES "^libxml2 \\(([^)]+)\\)")
  message(FATAL_ERROR "${kx_changelog} does not begin with a revision of libxml2: \"${kx_first}\"")
endif()
set(KX_LIBXML2_REVISION "${CMAKE_MATCH_1}")
set(KX_LIBXML2_SOURCE_DIR "${kx_libxml2_source}")
if(NOT KX_LIBXML2_REVISION STREQUAL kx_libxml2_expected)
  message(FATAL_ERROR "libxml2 for Windows is revision ${KX_LIBXML2_REVISION} (${kx_libxml2_source}), but the Linux "
                      "build's libxml2-dev is revision ${kx_libxml2_expected}: both platforms must parse with the same")
endif()
string(REGEX REPLACE "^([0-9]+:)?([0-9.]+).*$" "\\2" KX_LIBXML2_VERSION "${KX_LIBXML2_REVISION}")
file(STRINGS "${kx_libxml2_source}/debian/patches/series" KX_LIBXML2_PATCHES REGEX "^[^#]")
list(LENGTH KX_LIBXML2_PATCHES KX_LIBXML2_PATCH_COUNT)

# Only what the reader uses: the parser, SAX2 and the tree module that SAX2
# is built on. No threads (the library starts none and calls never overlap),
# no conversion (the reader hands it UTF-8 alone), nothing that reaches the
# network, files by name, or modules.
set(kx_libxml2_options "")
foreach(module C14N CATALOG DEBUG DOCB FTP HTML HTTP ICONV ICU ISO8859X LEGACY LZMA MEM_DEBUG MODULES OUTPUT PATTERN
               PROGRAMS PUSH PYTHON READER REGEXPS RUN_DEBUG SAX1 SCHEMAS SCHEMATRON TESTS THREADS THREAD_ALLOC VALID
               WRITER XINCLUDE XPATH XPTR ZLIB)
  list(APPEND kx_libxml2_options -DLIBXML2_WITH_${module}=OFF)
endforeach()
# Its threads.c takes pthread.h for a thread library even with threads off.
list(APPEND kx_libxml2_options -DLIBXML2_WITH_TREE=ON -DBUILD_SHARED_LIBS=OFF -DHAVE_PTHREAD_H=)

# LIBXML_STATIC in its own compile too, so that none of its names is marked
# for export from the DLL. The prefix maps of our own code, and its source
# by its name, so that no path of this machine is in the objects. A stack
# protector, as our own code has. Optimised as Debian builds it, whatever
# our build type (the flags given empty, so that none lingers in its cache);
# its warnings are its own, never errors. Given as options
# of its project, which take paths with blanks, rather than as a string of
# flags, which does not.
set(kx_libxml2_build ${CMAKE_BINARY_DIR}/libxml2)
set(kx_libxml2_flags -DLIBXML_STATIC -g -O2 "-ffile-prefix-map=${kx_libxml2_source}=libxml2-${KX_LIBXML2_VERSION}"
                     "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
if(KX_HARDENING)
  list(APPEND kx_libxml2_flags -fstack-protector-strong)
endif()
set(kx_libxml2_quoted "")
foreach(flag IN LISTS kx_libxml2_flags)
  string(APPEND kx_libxml2_quoted " [==[${flag}]==]")
endforeach()
file(CONFIGURE OUTPUT ${kx_libxml2_build}/options.cmake
     CONTENT "# Made by KxMorvVer's build: libxml2's compile options.\nadd_compile_options(${kx_libxml2_quoted})\n")
# Named in its configure step, which runs again when they change.
string(SHA256 kx_libxml2_options_hash "${kx_libxml2_quoted}")

include(ExternalProject)
set(kx_libxml2_library ${kx_libxml2_build}/install/lib/libxml2.a)
ExternalProject_Add(kx_libxml2_build
  SOURCE_DIR "${kx_libxml2_source}"
  PREFIX ${kx_libxml2_build}
  BINARY_DIR ${kx_libxml2_build}/build
  INSTALL_DIR ${kx_libxml2_build}/install
  CMAKE_ARGS -G ${CMAKE_GENERATOR} -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_C_FLAGS= -DCMAKE_C_FLAGS_RELEASE= -DCMAKE_PROJECT_INCLUDE=${kx_libxml2_build}/options.cmake
             -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF -DKX_OPTIONS_HASH=${kx_libxml2_options_hash}
             -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR> -DCMAKE_INSTALL_LIBDIR=lib ${kx_libxml2_options}
  BUILD_BYPRODUCTS ${kx_libxml2_library}
  UPDATE_COMMAND ""
  DOWNLOAD_COMMAND ""
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

file(MAKE_DIRECTORY ${kx_libxml2_build}/install/include/libxml2)
add_library(kx_libxml2 STATIC IMPORTED GLOBAL)
set_target_properties(kx_libxml2 PROPERTIES
  IMPORTED_LOCATION ${kx_libxml2_library}
  INTERFACE_INCLUDE_DIRECTORIES ${kx_libxml2_build}/install/include/libxml2)
# Its headers declare nothing as imported from a DLL. Defined for every
# target, so that the tests' precompiled headers serve them all.
add_compile_definitions(LIBXML_STATIC)
add_dependencies(kx_libxml2 kx_libxml2_build)
