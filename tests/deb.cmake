# The Debian packages that the test `packages` made (in PACKAGES, of
# VERSION): each holds the files expected and nothing else, with the fields
# that dpkg and the loader need; the library is the archive's (ARCHIVE, the
# unpacked integrator's package). Both install with dpkg into an empty root
# of their own under WORK, with a dpkg database of its own there, so that the
# machine's stays untouched; the host and module library of INTEGRATOR (the
# integrator's project, built by INTEGRATOR_SCRIPT with GENERATOR and
# COMPILER) build against the installed -dev package, through find_package
# and pkg-config, and answer as they do against the archive. With LINTIAN,
# lintian reports nothing that is not overridden with its reason.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(runtime libkxmorvver1)
set(dev libkxmorvver-dev)

# What each package holds, and the fields that matter in its control file.
set(files_${runtime}
    usr/lib/libKxMorvVer.so.1
    usr/share/doc/${runtime}/BUILDINFO usr/share/doc/${runtime}/THIRD-PARTY-NOTICES
    usr/share/doc/${runtime}/changelog.gz usr/share/doc/${runtime}/copyright
    usr/share/lintian/overrides/${runtime})
set(files_${dev}
    usr/include/KxMorvVer.h usr/include/KxMorvVer.pas usr/include/ModuleLib.h usr/include/RuntimeStrings.h
    usr/lib/cmake/KxMorvVer/KxMorvVerConfig.cmake usr/lib/cmake/KxMorvVer/KxMorvVerConfigVersion.cmake
    usr/lib/libKxMorvVer.so usr/lib/pkgconfig/kxmorvver.pc
    usr/share/doc/KxMorvVer/CHANGELOG.md usr/share/doc/KxMorvVer/INTEGRATING.md usr/share/doc/KxMorvVer/SECURITY.md
    usr/share/doc/KxMorvVer/examples/host.c usr/share/doc/KxMorvVer/examples/modulelib.cpp
    usr/share/doc/${dev}/changelog.gz usr/share/doc/${dev}/copyright usr/share/lintian/overrides/${dev})
if(EXISTS "${ARCHIVE}/share/doc/KxMorvVer/sample")
  file(GLOB_RECURSE sample RELATIVE "${ARCHIVE}" "${ARCHIVE}/share/doc/KxMorvVer/sample/*")
  list(TRANSFORM sample PREPEND usr/)
  list(APPEND files_${dev} ${sample})
endif()
set(fields_${runtime}
    "Section: libs" "Architecture: ${arch}" "Version: ${VERSION}"
    "Depends: [^\n]*libc6 \\(>= [0-9.]+\\)" "Depends: [^\n]*libxml2 \\(>= [0-9.]+\\)"
    "Depends: [^\n]*libstdc\\+\\+6 ")
set(fields_${dev}
    "Section: libdevel" "Architecture: ${arch}" "Version: ${VERSION}" "Depends: ${runtime} \\(= ${VERSION}\\)\n")

foreach(package IN ITEMS ${runtime} ${dev})
  set(deb "${PACKAGES}/${package}_${VERSION}_${arch}.deb")
  if(NOT EXISTS "${deb}")
    message(FATAL_ERROR "no ${deb}")
  endif()
  list(APPEND debs "${deb}")
  execute_process(COMMAND dpkg-deb -x "${deb}" "${WORK}/${package}" COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE held RELATIVE "${WORK}/${package}" LIST_DIRECTORIES false "${WORK}/${package}/*")
  set(expected ${files_${package}})
  list(SORT held)
  list(SORT expected)
  if(NOT held STREQUAL expected)
    message(FATAL_ERROR "${package} holds\n  ${held}\nexpected\n  ${expected}")
  endif()
  execute_process(COMMAND dpkg-deb -f "${deb}" OUTPUT_VARIABLE control COMMAND_ERROR_IS_FATAL ANY)
  foreach(field IN LISTS fields_${package} ITEMS "Package: ${package}\n" "Maintainer: [^\n]+<[^@\n]+@[^>\n]+>\n"
                                                 "Description: [^\n]+\n [^\n]+")
    if(NOT control MATCHES "(^|\n)${field}")
      message(FATAL_ERROR "${package}'s control file lacks [${field}]:\n${control}")
    endif()
  endforeach()
  file(READ "${WORK}/${package}/usr/share/doc/${package}/copyright" copyright)
  if(NOT copyright MATCHES "\nMIT License\n\nCopyright \\(c\\) [0-9]+ The KxMorvVer authors\n")
    message(FATAL_ERROR "${package}'s copyright file lacks the MIT licence:\n${copyright}")
  endif()
endforeach()

# The loader's cache is kept by the ldconfig trigger, not by scripts, and
# the shlibs file gives a host's package its dependency.
execute_process(COMMAND dpkg-deb --ctrl-tarfile "${PACKAGES}/${runtime}_${VERSION}_${arch}.deb"
                COMMAND tar tf - OUTPUT_VARIABLE control_files COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "(^|\n)\\./" "\\1" control_files "${control_files}")
string(REGEX REPLACE "\n$" "" control_files "${control_files}")
string(REPLACE "\n" ";" control_files "${control_files}")
list(REMOVE_ITEM control_files "")
list(SORT control_files)
if(NOT control_files STREQUAL "control;md5sums;shlibs;triggers")
  message(FATAL_ERROR "${runtime}'s control archive holds [${control_files}], expected control, md5sums, shlibs, "
                      "triggers")
endif()
execute_process(COMMAND dpkg-deb --info "${PACKAGES}/${runtime}_${VERSION}_${arch}.deb" triggers
                OUTPUT_VARIABLE triggers COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-deb --info "${PACKAGES}/${runtime}_${VERSION}_${arch}.deb" shlibs
                OUTPUT_VARIABLE shlibs COMMAND_ERROR_IS_FATAL ANY)
if(NOT triggers STREQUAL "activate-noawait ldconfig\n"
   OR NOT shlibs MATCHES "^libKxMorvVer 1 ${runtime} \\(>= ${VERSION}\\)\n$")
  message(FATAL_ERROR "${runtime}: triggers [${triggers}], shlibs [${shlibs}]")
endif()

# The library is the very file of the archive.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/${runtime}/usr/lib/libKxMorvVer.so.1"
                        "${ARCHIVE}/lib/libKxMorvVer.so.1" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${runtime}'s library is not the archive's")
endif()

# Installed by dpkg into a root of the test's own. Its database knows
# nothing of the machine's packages, so the dependencies are not checked
# here (the fields above are).
set(root "${WORK}/root")
file(MAKE_DIRECTORY "${root}/var/lib/dpkg/info" "${root}/var/lib/dpkg/updates")
file(TOUCH "${root}/var/lib/dpkg/status")
set(dpkg dpkg "--root=${root}" "--admindir=${root}/var/lib/dpkg" "--log=${WORK}/dpkg.log")
execute_process(COMMAND ${dpkg} --force-not-root --force-depends --force-script-chrootless -i ${debs}
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg -i into ${root} failed (${rc}):\n${output}")
endif()
foreach(package IN ITEMS ${runtime} ${dev})
  execute_process(COMMAND ${dpkg} -s ${package} OUTPUT_VARIABLE status COMMAND_ERROR_IS_FATAL ANY)
  if(NOT status MATCHES "\nStatus: install ok installed\n")
    message(FATAL_ERROR "${package} is not installed in ${root}:\n${status}")
  endif()
  foreach(file IN LISTS files_${package})
    if(NOT EXISTS "${root}/${file}" AND NOT IS_SYMLINK "${root}/${file}")
      message(FATAL_ERROR "dpkg did not install ${file} of ${package}")
    endif()
  endforeach()
endforeach()

# The integrator's host against the installed packages.
execute_process(COMMAND ${CMAKE_COMMAND} "-DBUILD=${WORK}" "-DPACKAGE=${root}/usr" "-DGENERATOR=${GENERATOR}"
                        "-DCOMPILER=${COMPILER}" "-DPROJECT=${INTEGRATOR}" -P "${INTEGRATOR_SCRIPT}"
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the integrator's host against the installed -dev package:\n${output}")
endif()

if(LINTIAN)
  execute_process(COMMAND "${LINTIAN}" --pedantic --display-info --display-experimental
                          --fail-on error,warning,info,pedantic,experimental ${debs}
                  OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR output MATCHES "(^|\n)[EWIPX]: ")
    message(FATAL_ERROR "lintian (status ${rc}):\n${output}${error}")
  endif()
endif()
