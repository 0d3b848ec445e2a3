# Makes the packages of the build in BUILD with CPACK, twice, and checks
# them: both runs give the same bytes, and SHA256SUMS beside them checks.
# Each is unpacked into an empty folder and must hold the files expected and
# nothing else (never a module library in the integrator's), SHA256SUMS over
# all of them, the licence, the notices (naming every runtime DLL shipped) and
# BUILDINFO, and no debug information in what it ships; each shipped binary
# links to its debug file in the symbols package, which must be that very
# file, and which names the export's function and source file at the
# export's address. On Windows the notices and the bill of materials of each
# name libxml2, linked in, as the source it was built from says. The tools
# answer 2 on EXAMPLE where they were unpacked, through EMULATOR where there
# is one.

# The checksums file SUMS in folder: each line checks, and together they
# cover exactly the files expected, named as label in a failure.
function(check_sums folder sums_name label expected)
  file(STRINGS "${folder}/${sums_name}" sums)
  set(summed "")
  foreach(line IN LISTS sums)
    if(NOT line MATCHES "^([0-9a-f]+)  (.+)$")
      message(FATAL_ERROR "${label}: bad line [${line}]")
    endif()
    file(SHA256 "${folder}/${CMAKE_MATCH_2}" hash)
    if(NOT hash STREQUAL CMAKE_MATCH_1)
      message(FATAL_ERROR "${label}: ${CMAKE_MATCH_2} does not check")
    endif()
    list(APPEND summed "${CMAKE_MATCH_2}")
  endforeach()
  list(SORT summed)
  if(NOT summed STREQUAL expected)
    message(FATAL_ERROR "${label} covers [${summed}], expected [${expected}]")
  endif()
endfunction()

# The LENGTH characters of TEXT from where MARKER first stands in it, or
# nothing.
function(entry_at text marker length out)
  string(FIND "${text}" "${marker}" at)
  set(entry "")
  if(at GREATER -1)
    string(SUBSTRING "${text}" ${at} ${length} entry)
  endif()
  set(${out} "${entry}" PARENT_SCOPE)
endfunction()

# TEXT with the characters that a regular expression reads escaped.
function(regex_escape text out)
  string(REGEX REPLACE "([][.+*?^$()|\\])" "\\\\\\1" escaped "${text}")
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()

cmake_minimum_required(VERSION 3.25)
set(work "${BUILD}/packages-test")

# On Windows, what libxml2 was built from, read from the source the build
# used: its revision (the first line of its changelog), the patches of its
# series in order, and its copyright file. The revision must be the Linux
# build's, the system's libxml2-dev.
if(PLATFORM STREQUAL "win32")
  file(STRINGS "${BUILD}/libxml2/build/CMakeCache.txt" home REGEX "^CMAKE_HOME_DIRECTORY:")
  string(REGEX REPLACE "^[^=]*=" "" libxml2_source "${home}")
  file(STRINGS "${libxml2_source}/debian/changelog" first LIMIT_COUNT 1)
  if(NOT first MATCHES "^libxml2 \\(([^)]+)\\)")
    message(FATAL_ERROR "${libxml2_source} is not libxml2's Debian source: [${first}]")
  endif()
  set(libxml2_revision "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^([0-9]+:)?([0-9.]+).*$" "\\2" libxml2_upstream "${libxml2_revision}")
  execute_process(COMMAND dpkg-query -W -f=\${source:Version} libxml2-dev OUTPUT_VARIABLE linux_revision
                  COMMAND_ERROR_IS_FATAL ANY)
  if(NOT linux_revision STREQUAL libxml2_revision)
    message(FATAL_ERROR "libxml2 for Windows was built from ${libxml2_revision}, libxml2-dev is ${linux_revision}")
  endif()
  file(STRINGS "${libxml2_source}/debian/patches/series" libxml2_patches REGEX "^[^#]")
  list(LENGTH libxml2_patches libxml2_patch_count)
  if(libxml2_patch_count EQUAL 0)
    message(FATAL_ERROR "${libxml2_source}/debian/patches/series lists no patch")
  endif()
  file(READ "${libxml2_source}/debian/copyright" libxml2_copyright)
  regex_escape("${libxml2_revision}" libxml2_revision_pattern)
endif()
file(REMOVE_RECURSE "${work}")
foreach(run IN ITEMS first second)
  execute_process(COMMAND "${CPACK}" --config "${BUILD}/CPackConfig.cmake" -B "${work}/${run}"
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${output}")
  endif()
endforeach()

if(PLATFORM STREQUAL "win32")
  set(system win32)
  set(extension zip)
  set(runtime bin/libgcc_s_dw2-1.dll bin/libstdc++-6.dll bin/libwinpthread-1.dll)
  set(integrator bin/KxMorvVer.dll ${runtime} lib/libKxMorvVer.dll.a lib/KxMorvVer.lib lib/cmake/KxMorvVer/mingw-w64-i686.cmake)
  string(REPLACE "bin/" "tools/" tools "tools/KxMorvVer.dll;tools/ModuleLib.dll;tools/README.txt;tools/portalver.exe;${runtime}")
  set(portalver tools/portalver.exe)
  set(library bin/KxMorvVer.dll)
else()
  cmake_host_system_information(RESULT arch QUERY OS_PLATFORM)
  set(system linux-${arch})
  set(extension tar.gz)
  set(integrator lib/libKxMorvVer.so.1 lib/libKxMorvVer.so lib/pkgconfig/kxmorvver.pc)
  set(tools bin/portalver lib/kxmorvver/README.txt lib/kxmorvver/libKxMorvVer.so.1
      lib/kxmorvver/libModuleLib.so)
  set(portalver bin/portalver)
  set(library lib/libKxMorvVer.so.1)
endif()
set(everywhere BUILDINFO LICENSE SBOM.spdx THIRD-PARTY-NOTICES)
list(APPEND integrator ${everywhere} include/KxMorvVer.h include/KxMorvVer.pas include/ModuleLib.h include/RuntimeStrings.h
     lib/cmake/KxMorvVer/KxMorvVerConfig.cmake
     lib/cmake/KxMorvVer/KxMorvVerConfigVersion.cmake share/doc/KxMorvVer/CHANGELOG.md
     share/doc/KxMorvVer/INTEGRATING.md share/doc/KxMorvVer/SECURITY.md share/doc/KxMorvVer/examples/host.c share/doc/KxMorvVer/examples/modulelib.cpp)
list(APPEND tools ${everywhere})
set(binaries ${integrator} ${tools})
list(FILTER binaries INCLUDE REGEX "\\.(dll|exe|so|so\\.[0-9]+)$|/portalver$")
list(FILTER binaries EXCLUDE REGEX "/libKxMorvVer\\.so$")
set(symbols ${binaries})
list(REMOVE_DUPLICATES symbols)
list(TRANSFORM symbols APPEND .debug)
list(APPEND symbols ${everywhere})
# The symbols package's own checksums and bill of materials, which copying
# it over the integrator's must not replace.
list(REMOVE_ITEM symbols SBOM.spdx)
list(APPEND symbols SBOM-symbols.spdx)

set(name KxMorvVer-${VERSION}-${system})
set(names ${name} ${name}-tools ${name}-symbols)

# Two runs, the same bytes; and the sums beside the packages check. Beside
# them lies the source archive, of a git checkout.
file(GLOB made RELATIVE "${work}/first" "${work}/first/*.${extension}" "${work}/first/*.tar.gz")
list(REMOVE_DUPLICATES made)
list(SORT made)
set(expected_made ${names})
list(TRANSFORM expected_made APPEND .${extension})
if(EXISTS "${SOURCE}/.git")
  list(APPEND expected_made KxMorvVer-${VERSION}-src.tar.gz)
endif()
list(SORT expected_made)
if(NOT made STREQUAL expected_made)
  message(FATAL_ERROR "cpack made [${made}], expected [${expected_made}]")
endif()
check_sums("${work}/first" SHA256SUMS "SHA256SUMS beside the packages" "${made}")
foreach(package IN LISTS made ITEMS SHA256SUMS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${work}/first/${package}" "${work}/second/${package}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${package} differs between two cpack runs")
  endif()
endforeach()

function(check_package name expected)
  set(package "${work}/first/${name}.${extension}")
  set(unpacked "${work}/unpacked-${name}")
  file(MAKE_DIRECTORY "${unpacked}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${package}" WORKING_DIRECTORY "${unpacked}"
                  COMMAND_ERROR_IS_FATAL ANY)
  set(root "${unpacked}/${name}")
  file(GLOB_RECURSE files RELATIVE "${root}" "${root}/*")
  set(sums_file SHA256SUMS)
  set(sbom_file SBOM.spdx)
  if(name MATCHES "-symbols$")
    set(sums_file SHA256SUMS-symbols)
    set(sbom_file SBOM-symbols.spdx)
  endif()
  list(APPEND expected ${sums_file})
  list(SORT expected)
  list(SORT files)
  if(NOT files STREQUAL expected)
    message(FATAL_ERROR "${name} holds\n  ${files}\nexpected\n  ${expected}")
  endif()

  list(REMOVE_ITEM files ${sums_file})
  check_sums("${root}" ${sums_file} "${name}/${sums_file}" "${files}")

  # The bill of materials names every other file with its checksums and a
  # licence, and every third-party component with its licence and its
  # Debian package: each runtime DLL shipped, and on Linux the system's
  # libraries the binaries need.
  file(READ "${root}/${sbom_file}" sbom)
  if(NOT sbom MATCHES "^SPDXVersion: SPDX-2\\.3\nDataLicense: CC0-1\\.0\nSPDXID: SPDXRef-DOCUMENT\n")
    message(FATAL_ERROR "${name}/${sbom_file} is not an SPDX 2.3 document")
  endif()
  set(listed ${files})
  list(REMOVE_ITEM listed ${sbom_file})
  string(REGEX MATCHALL "\nFileName: " entries "${sbom}")
  list(LENGTH entries count)
  list(LENGTH listed expected_count)
  if(NOT count EQUAL expected_count)
    message(FATAL_ERROR "${name}/SBOM.spdx names ${count} files, the package holds ${expected_count} besides it")
  endif()
  foreach(file IN LISTS listed)
    file(SHA1 "${root}/${file}" sha1)
    file(SHA256 "${root}/${file}" sha256)
    entry_at("${sbom}" "\nFileName: ./${file}\n" 400 entry)
    if(NOT entry MATCHES "^\nFileName: [^\n]+\nSPDXID: SPDXRef-File-[0-9]+\nFileChecksum: SHA1: ${sha1}\nFileChecksum: SHA256: ${sha256}\nLicenseConcluded: [A-Z]")
      message(FATAL_ERROR "${name}/SBOM.spdx does not name ${file} with its checksums and licence")
    endif()
  endforeach()
  set(components "")
  foreach(file IN LISTS files)
    if(file MATCHES "/(lib[^/]+\\.dll)(\\.debug)?$")
      list(APPEND components "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT PLATFORM STREQUAL "win32")
    list(APPEND components libxml2.so.2 libstdc++.so.6 libc.so.6)
  endif()
  list(REMOVE_DUPLICATES components)
  foreach(component IN LISTS components)
    string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${component}")
    if(NOT sbom MATCHES "\nPackageName: ${pattern}\nSPDXID: (SPDXRef-Package-[A-Za-z0-9.-]+)\nPackageVersion: [0-9][^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\nPackageLicenseConcluded: ([^N\n][^\n]*)\n[^\n]*\n[^\n]*\nPackageComment: <text>[^<]*Debian package ")
      message(FATAL_ERROR "${name}/SBOM.spdx does not name ${component} with its version, licence and Debian package")
    endif()
    set(id "${CMAKE_MATCH_1}")
    if(NOT sbom MATCHES "\nRelationship: SPDXRef-Package-KxMorvVer (CONTAINS|DYNAMIC_LINK) ${id}\n")
      message(FATAL_ERROR "${name}/SBOM.spdx does not relate ${component} to the package")
    endif()
  endforeach()

  if(PLATFORM STREQUAL "win32")
    set(reader "libxml2 ${libxml2_upstream}, linked into KxMorvVer\\.dll, from Debian source package libxml2 "
               "${libxml2_revision_pattern} with the ${libxml2_patch_count} patches of its series\n")
    string(JOIN "" reader ${reader})
  else()
    set(reader "libxml2 [0-9.]+, Debian package libxml2-dev [0-9][^\n]*\n")
  endif()
  file(READ "${root}/BUILDINFO" info)
  if(NOT info MATCHES "^KxMorvVer ${VERSION} for ${system}\ncommit +([0-9a-f]+(-modified)?|unknown)\ncompiler +[^\n]+ [0-9][^\n]*\n"
     OR NOT info MATCHES "\nXML reader +${reader}")
    message(FATAL_ERROR "${name}/BUILDINFO reads\n${info}")
  endif()
  file(READ "${root}/LICENSE" licence)
  if(NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) [0-9]+ The KxMorvVer authors\n")
    message(FATAL_ERROR "${name}/LICENSE is not the project's MIT licence")
  endif()
  # Every runtime DLL shipped is named, with its licence, its Debian
  # packages and where the source is; the licence texts follow.
  file(READ "${root}/THIRD-PARTY-NOTICES" notices)
  foreach(file IN LISTS files)
    if(file MATCHES "/(lib[^/]+\\.dll)$")
      set(dll "${CMAKE_MATCH_1}")
      entry_at("${notices}" "\n${dll}\n" 800 entry)
      if(NOT entry MATCHES "^\n[^\n]+\n  licence: [^\n]+\n  from: +Debian package [^ ]+ [^ ]+, built from the source package\n +[^ ]+ [^ \n]+\n  source: +apt-get source ")
        message(FATAL_ERROR "${name}/THIRD-PARTY-NOTICES does not name ${dll}, its licence, its package and its source")
      endif()
      set(texts "GCC RUNTIME LIBRARY EXCEPTION" "Files: mingw-w64-libraries/winpthreads/" "GNU GENERAL PUBLIC LICENSE\n +Version 3")
      foreach(text IN LISTS texts)
        if(NOT notices MATCHES "${text}")
          message(FATAL_ERROR "${name}/THIRD-PARTY-NOTICES lacks the licence text [${text}]")
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()

# On Windows: the files of package NAME that hold libxml2's code are those
# whose debug file defines its parser; for the symbols package, those debug
# files themselves. Each must be named in the bill of materials as linking
# it (its debug file as made from it), and no other; the component is
# contained in the package, with the revision it was built from, its
# licence, every patch applied in order, and the identifiers that scanners
# match. The notices name it, where it is linked in, its licence, revision
# and patches, followed by its copyright file.
function(check_libxml2 name)
  set(root "${work}/unpacked-${name}/${name}")
  file(GLOB_RECURSE files RELATIVE "${root}" "${root}/*.dll" "${root}/*.exe" "${root}/*.debug")
  file(GLOB sbom "${root}/SBOM*.spdx")
  file(READ "${sbom}" sbom)
  set(holders "")
  foreach(file IN LISTS files)
    string(REGEX REPLACE "\\.debug$" "" binary "${file}")
    execute_process(COMMAND "${NM}" "${symbols_root}/${binary}.debug" OUTPUT_VARIABLE symbols
                    COMMAND_ERROR_IS_FATAL ANY)
    if(symbols MATCHES "\n[0-9a-f]+ T _xmlStopParser\r?\n")
      list(APPEND holders "${file}")
    endif()
  endforeach()
  if(NOT holders)
    message(FATAL_ERROR "${name}: no file holds libxml2's parser, so nothing was checked")
  endif()
  string(JOIN ", " patches ${libxml2_patches})
  regex_escape("${patches}" patches)
  set(component "\nPackageName: libxml2\nSPDXID: SPDXRef-Package-libxml2\nPackageVersion: ${libxml2_revision_pattern}\n"
                "PackageSupplier: Organization: Debian\n[^\n]*\n[^\n]*\nPackageLicenseConcluded: MIT AND ISC\n"
                "PackageLicenseDeclared: MIT AND ISC\n[^\n]*\nPackageComment: <text>[^<]*linked into [^<]*</text>\n"
                "PackageSourceInfo: <text>the Debian source package libxml2 ${libxml2_revision_pattern}, [^<]*"
                "the ${libxml2_patch_count} patches of its debian/patches/series applied, in this order: "
                "${patches}</text>\n"
                "ExternalRef: SECURITY cpe23Type cpe:2\\.3:a:xmlsoft:libxml2:${libxml2_upstream}:[*:]+\n"
                "ExternalRef: PACKAGE-MANAGER purl pkg:deb/debian/libxml2@[^\n]+\\?arch=source\n"
                "Relationship: SPDXRef-Package-KxMorvVer CONTAINS SPDXRef-Package-libxml2\n")
  string(JOIN "" component ${component})
  if(NOT sbom MATCHES "${component}")
    message(FATAL_ERROR "${name}/SBOM.spdx does not name libxml2 as contained, with its revision ${libxml2_revision}, "
                        "its licence and its ${libxml2_patch_count} patches")
  endif()
  string(REGEX MATCHALL "Relationship: SPDXRef-File-[0-9]+ [A-Z_]+ SPDXRef-Package-libxml2\n" claimed "${sbom}")
  set(expected_claims "")
  foreach(file IN LISTS holders)
    regex_escape("${file}" file_pattern)
    if(NOT sbom MATCHES "\nFileName: \\./${file_pattern}\nSPDXID: (SPDXRef-File-[0-9]+)\n")
      message(FATAL_ERROR "${name}/SBOM.spdx names no file ${file}")
    endif()
    set(id "${CMAKE_MATCH_1}")
    if(file MATCHES "\\.debug$")
      set(how GENERATED_FROM)
    else()
      set(how STATIC_LINK)
    endif()
    list(APPEND expected_claims "Relationship: ${id} ${how} SPDXRef-Package-libxml2\n")
  endforeach()
  list(SORT claimed)
  list(SORT expected_claims)
  if(NOT claimed STREQUAL expected_claims)
    message(FATAL_ERROR "${name}/SBOM.spdx relates [${claimed}] to libxml2; the files holding it are [${holders}]")
  endif()

  file(READ "${root}/THIRD-PARTY-NOTICES" notices)
  entry_at("${notices}" "\nlibxml2 ${libxml2_upstream}, linked into " 600 entry)
  if(NOT entry MATCHES "^\nlibxml2 [^\n]+KxMorvVer\\.dll[^\n]*\n  licence: MIT, [^\n]*ISC[^\n]*\n"
     OR NOT entry MATCHES "\n  from: +Debian source package libxml2 ${libxml2_revision_pattern} "
     OR NOT entry MATCHES "\n  source: +apt-get source libxml2=${libxml2_revision_pattern}\n")
    message(FATAL_ERROR "${name}/THIRD-PARTY-NOTICES does not name libxml2, where it is linked in, its licence and "
                        "its source package ${libxml2_revision}")
  endif()
  list(JOIN libxml2_patches "\n           " patches)
  string(FIND "${notices}" ":\n           ${patches}\n\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}/THIRD-PARTY-NOTICES does not list libxml2's ${libxml2_patch_count} patches in order")
  endif()
  string(FIND "${notices}" "libxml2 ${libxml2_revision}\n\n${libxml2_copyright}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}/THIRD-PARTY-NOTICES lacks libxml2's debian/copyright")
  endif()
endfunction()

check_package(${name} "${integrator}")
file(GLOB_RECURSE stand_ins "${work}/unpacked-${name}/*")
list(FILTER stand_ins INCLUDE REGEX "[Mm][Oo][Dd][Uu][Ll][Ee][Ll][Ii][Bb][^/]*\\.(dll|so)$")
if(stand_ins)
  message(FATAL_ERROR "the integrator's package holds a module library: ${stand_ins}")
endif()
check_package(${name}-tools "${tools}")
# On Linux every shipped binary has a build ID, and the symbols package
# holds .build-id/xx/rest.debug for each, a link to that binary's debug
# file (the same library shipped twice has one).
if(NOT PLATFORM STREQUAL "win32")
  set(build_ids "")
  foreach(binary IN LISTS binaries)
    foreach(package IN ITEMS ${name} ${name}-tools)
      set(file "${work}/unpacked-${package}/${package}/${binary}")
      if(EXISTS "${file}")
        execute_process(COMMAND "${READELF}" -n "${file}" OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
        if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
          message(FATAL_ERROR "${package}/${binary} has no build ID")
        endif()
        set(entry ".build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
        list(APPEND build_ids "${entry}|${binary}")
        list(APPEND symbols "${entry}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES symbols)
endif()
check_package(${name}-symbols "${symbols}")

# The debug link of FILE: the debug file's name and its CRC-32, as hex bytes.
function(debug_link file out_name out_crc)
  execute_process(COMMAND "${OBJDUMP}" -s -j .gnu_debuglink "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  string(REGEX MATCHALL "\n [0-9a-f]+ ([0-9a-f ]+)" lines "${dump}")
  set(hex "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n [0-9a-f]+ ([0-9a-f ]+).*$" "\\1" bytes "${line}")
    string(SUBSTRING "${bytes}" 0 35 bytes)
    string(REPLACE " " "" bytes "${bytes}")
    string(APPEND hex "${bytes}")
  endforeach()
  string(FIND "${hex}" "00" end)
  string(LENGTH "${hex}" length)
  if(NOT rc EQUAL 0 OR length LESS 16)
    message(FATAL_ERROR "${file} has no debug link")
  endif()
  math(EXPR at "${length} - 8")
  string(SUBSTRING "${hex}" ${at} 8 crc)
  set(link "")
  set(i 0)
  while(i LESS length)
    string(SUBSTRING "${hex}" ${i} 2 byte)
    if(byte STREQUAL "00")
      break()
    endif()
    math(EXPR code "0x${byte}")
    string(ASCII ${code} char)
    string(APPEND link "${char}")
    math(EXPR i "${i} + 2")
  endwhile()
  set(${out_name} "${link}" PARENT_SCOPE)
  set(${out_crc} "${crc}" PARENT_SCOPE)
endfunction()

# The CRC-32 of FILE as hex bytes, as gzip's trailer holds it.
function(crc32 file out)
  execute_process(COMMAND gzip -c -n -1 "${file}" OUTPUT_FILE "${work}/crc.gz" COMMAND_ERROR_IS_FATAL ANY)
  file(SIZE "${work}/crc.gz" size)
  math(EXPR at "${size} - 8")
  file(READ "${work}/crc.gz" crc OFFSET ${at} LIMIT 4 HEX)
  set(${out} "${crc}" PARENT_SCOPE)
endfunction()

set(symbols_root "${work}/unpacked-${name}-symbols/${name}-symbols")
foreach(entry IN LISTS build_ids)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 link)
  list(GET entry 1 binary)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${symbols_root}/${link}" "${symbols_root}/${binary}.debug"
                  RESULT_VARIABLE rc)
  if(NOT IS_SYMLINK "${symbols_root}/${link}" OR NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}-symbols/${link} is no link to ${binary}.debug")
  endif()
endforeach()
if(PLATFORM STREQUAL "win32")
  foreach(package IN LISTS names)
    check_libxml2(${package})
  endforeach()
endif()
foreach(package IN ITEMS ${name} ${name}-tools)
  set(root "${work}/unpacked-${package}/${package}")
  file(GLOB_RECURSE files RELATIVE "${root}" "${root}/*")
  foreach(file IN LISTS files)
    if(IS_SYMLINK "${root}/${file}" OR NOT file MATCHES "\\.(dll|exe|so|so\\.[0-9]+)$|/portalver$")
      continue()
    endif()
    execute_process(COMMAND "${OBJDUMP}" -h "${root}/${file}" OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
    if(sections MATCHES "\\.debug_")
      message(FATAL_ERROR "${package}/${file} is not stripped")
    endif()
    cmake_path(GET file FILENAME base)
    debug_link("${root}/${file}" link crc)
    if(NOT link STREQUAL "${base}.debug")
      message(FATAL_ERROR "${package}/${file} links to [${link}], expected ${base}.debug")
    endif()
    crc32("${symbols_root}/${file}.debug" actual)
    if(NOT crc STREQUAL actual)
      message(FATAL_ERROR "${package}/${file} links to a debug file of CRC ${crc}; the symbols package's is ${actual}")
    endif()
  endforeach()
endforeach()

# A crash address in the library: the export's own, read from the shipped
# file, named by its debug file.
set(shipped "${work}/unpacked-${name}/${name}/${library}")
if(PLATFORM STREQUAL "win32")
  execute_process(COMMAND "${OBJDUMP}" -p "${shipped}" OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "ImageBase[ \t]+([0-9a-fA-F]+)" _ "${dump}")
  set(base "${CMAKE_MATCH_1}")
  string(REGEX MATCH "\\[ +0\\] \\+base\\[ +1\\] ([0-9a-fA-F]+) Export RVA" _ "${dump}")
  math(EXPR address "0x${base} + 0x${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
else()
  execute_process(COMMAND "${NM}" -D --defined-only "${shipped}" OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "([0-9a-f]+) T getPortalInVersion" _ "${dump}")
  set(address "0x${CMAKE_MATCH_1}")
endif()
execute_process(COMMAND "${ADDR2LINE}" -f -e "${symbols_root}/${library}.debug" ${address}
                OUTPUT_VARIABLE where COMMAND_ERROR_IS_FATAL ANY)
if(NOT where MATCHES "^getPortalInVersion(@8)?\n[^\n]*src/f_util\\.cpp:[0-9]+")
  message(FATAL_ERROR "addr2line on ${library}.debug at ${address} (the export) gave [${where}]")
endif()

# The notes' addr2line example, as written, in the package with the symbols
# package's files copied over it; and the notes name nothing of the source
# tree, which the package does not hold.
include(${CMAKE_CURRENT_LIST_DIR}/integrator_blocks.cmake)
set(notes "${work}/unpacked-${name}/${name}/share/doc/KxMorvVer/INTEGRATING.md")
read_blocks("${notes}")
if(PLATFORM STREQUAL "win32")
  set(example symbols-windows)
else()
  set(example symbols-linux)
endif()
if(NOT example IN_LIST BLOCK_NAMES)
  message(FATAL_ERROR "INTEGRATING.md has no block ${example}")
endif()
set(merged "${work}/merged")
file(COPY "${work}/unpacked-${name}/${name}/" "${symbols_root}/" DESTINATION "${merged}")
execute_process(COMMAND sh -ec "${block_${example}}" WORKING_DIRECTORY "${merged}"
                OUTPUT_VARIABLE where ERROR_VARIABLE error RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT where MATCHES "^getPortalInVersion(@8)?\n[^\n]*src/f_util\\.cpp:[0-9]+")
  message(FATAL_ERROR "INTEGRATING.md's ${example} gave [${where}] (status ${rc}): ${error}")
endif()
# The integrator's checksums and bill of materials survive the copy.
foreach(file IN ITEMS SHA256SUMS SBOM.spdx)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${merged}/${file}" "${work}/unpacked-${name}/${name}/${file}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the symbols package copied over the integrator's replaces its ${file}")
  endif()
endforeach()

# gdb finds the library's debug file by its build ID in the unpacked
# symbols package, nothing copied, as the notes' command gives it; and
# without that folder finds none, so the line comes from the build ID.
if(NOT PLATFORM STREQUAL "win32")
  if(NOT symbols-gdb IN_LIST BLOCK_NAMES)
    message(FATAL_ERROR "INTEGRATING.md has no block symbols-gdb")
  endif()
  file(MAKE_DIRECTORY "${work}/no symbols")
  foreach(directory IN ITEMS "${symbols_root}" "${work}/no symbols")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "SYMBOLS=${directory}" "PKG=${work}/unpacked-${name}/${name}"
                            DEBUGINFOD_URLS= sh -ec "${block_symbols-gdb}"
                    WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE where ERROR_VARIABLE error RESULT_VARIABLE rc)
    if(directory STREQUAL symbols_root AND (NOT rc EQUAL 0 OR NOT where MATCHES "Line [0-9]+ of \"[^\"]*src/f_util\\.cpp\""))
      message(FATAL_ERROR "gdb with the symbols package as its debug file directory gave [${where}] (status ${rc}): ${error}")
    elseif(NOT directory STREQUAL symbols_root AND where MATCHES "Line [0-9]+ of")
      message(FATAL_ERROR "gdb found the library's lines without the symbols package: [${where}]")
    endif()
  endforeach()
endif()

file(READ "${notes}" text)
if(text MATCHES "`((tests|fuzz|scripts|bench|platform)/[^`]*)`")
  message(FATAL_ERROR "INTEGRATING.md points to ${CMAKE_MATCH_1}, which is not in the package")
endif()

# The tools' README.txt gives the usage that portalver --help gives.
set(tools_root "${work}/unpacked-${name}-tools/${name}-tools")
execute_process(COMMAND ${EMULATOR} "${tools_root}/${portalver}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
string(REGEX MATCHALL "portalver [^\r\n]*" usage "${help}")
file(GLOB_RECURSE readme "${tools_root}/*README.txt")
file(READ "${readme}" readme)
foreach(line IN LISTS usage)
  if(line MATCHES "^portalver (\\[|explain|lint|--help)")
    string(FIND "${readme}" "  ${line}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the tools' README.txt lacks the usage line [${line}] of portalver --help")
    endif()
  endif()
endforeach()

execute_process(COMMAND ${EMULATOR} "${work}/unpacked-${name}-tools/${name}-tools/${portalver}" "${EXAMPLE}"
                OUTPUT_VARIABLE answer ERROR_VARIABLE error RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT answer MATCHES "^2\r?\n$")
  message(FATAL_ERROR "the unpacked tools answered [${answer}], status ${rc}: ${error}")
endif()
