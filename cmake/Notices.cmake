# THIRD-PARTY-NOTICES: what each package ships that is not the project's
# own, with the licence of each piece, the Debian package it comes from
# (binary and source, with versions) and where that source is kept; then the
# full copyright files of those packages, which hold the licence texts, and
# the GPL-3 that the GCC runtime's files refer to.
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
    foreach(path IN ITEMS "${real}" "${file}")
      execute_process(COMMAND ${KX_DPKG} -S "${path}" OUTPUT_VARIABLE owner RESULT_VARIABLE rc ERROR_QUIET)
      if(rc EQUAL 0 AND owner MATCHES "^([^:, ]+)(:[^:, ]+)?: ")
        set(package "${CMAKE_MATCH_1}")
        break()
      endif()
    endforeach()
  endif()
  set(${prefix}_PACKAGE "${package}" PARENT_SCOPE)
  if(package)
    execute_process(COMMAND ${KX_DPKG_QUERY} -W "-f=\${Version}\n\${source:Package}\n\${source:Version}" ${package}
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

if(WIN32)
  string(APPEND kx_text "The Windows packages ship these DLLs of the language runtime beside KxMorvVer.dll (and\n"
                        "beside portalver.exe in the tools). KxMorvVer.dll and the tools also hold start-up and\n"
                        "support code of the MinGW-w64 runtime, and GCC's stack protector (libssp, under\n"
                        "GPL-3.0-or-later WITH GCC-exception-3.1), linked in statically.\n\n")
  set(kx_licence_libstdc++-6.dll "GPL-3.0-or-later WITH GCC-exception-3.1 (the GCC Runtime Library Exception, version 3.1)")
  set(kx_licence_libgcc_s_dw2-1.dll "GPL-3.0-or-later WITH GCC-exception-3.1 (the GCC Runtime Library Exception, version 3.1)")
  set(kx_licence_libwinpthread-1.dll "MIT (expat), with parts under BSD-3-Clause and in the public domain")
  set(kx_copyrights "")
  foreach(dll IN LISTS KX_RUNTIME_DLLS)
    cmake_path(GET dll FILENAME name)
    kx_debian_package("${dll}" deb)
    string(APPEND kx_text "${name}\n  licence: ${kx_licence_${name}}\n")
    if(deb_PACKAGE)
      string(SUBSTRING "${deb_SOURCE}" 0 1 initial)
      string(APPEND kx_text
        "  from:    Debian package ${deb_PACKAGE} ${deb_VERSION}, built from the source package\n"
        "           ${deb_SOURCE} ${deb_SOURCE_VERSION}\n"
        "  source:  apt-get source ${deb_SOURCE}=${deb_SOURCE_VERSION}; https://deb.debian.org/debian/pool/main/${initial}/${deb_SOURCE}/\n"
        "           and, for every version, https://snapshot.debian.org/package/${deb_SOURCE}/${deb_SOURCE_VERSION}/\n\n")
      list(APPEND kx_copyrights ${deb_PACKAGE})
    else()
      string(APPEND kx_text "  from:    ${dll}, not a file of a Debian package: its source is its distributor's\n\n")
      message(STATUS "THIRD-PARTY-NOTICES: ${dll} is not from a Debian package")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES kx_copyrights)
  foreach(package IN LISTS kx_copyrights)
    set(copyright /usr/share/doc/${package}/copyright)
    if(EXISTS ${copyright})
      file(READ ${copyright} content)
      string(APPEND kx_text "==== ${copyright} (Debian package ${package})\n\n${content}\n")
    endif()
  endforeach()
  if(kx_copyrights AND EXISTS /usr/share/common-licenses/GPL-3)
    file(READ /usr/share/common-licenses/GPL-3 content)
    string(APPEND kx_text "==== /usr/share/common-licenses/GPL-3, which the files above refer to\n\n${content}")
  endif()
else()
  string(APPEND kx_text "The Linux packages ship no third-party code. libKxMorvVer.so and the tools use these\n"
                        "libraries of the system, which are not shipped: libxml2 (libxml2.so.2), the GNU C++\n"
                        "library (libstdc++.so.6, libgcc_s.so.1) and the GNU C library. The code that GCC puts\n"
                        "into the binaries from its own runtime is under the GCC Runtime Library Exception,\n"
                        "version 3.1, which asks for no notice.\n")
endif()
file(WRITE ${kx_notices}.new "${kx_text}")
file(COPY_FILE ${kx_notices}.new ${kx_notices} ONLY_IF_DIFFERENT)
file(REMOVE ${kx_notices}.new)
