# Run by CPack once it has made the packages: adds a bill of materials
# (SBOM.spdx) and SHA256SUMS at the top of each, over every file in it, in the form that `sha256sum -c SHA256SUMS`
# checks, names the top folder after the package, and packs it again with
# its files in sorted order and every time set to that of the commit the
# source is at, so that the same build gives the same bytes from any cpack
# run. The symbols package names its two SBOM-symbols.spdx and
# SHA256SUMS-symbols: its files are copied over the integrator's package,
# whose own must survive that. Then writes the source archive of the commit
# beside the packages, SHA256SUMS of them all, and, when the release maker
# names a key in KX_SIGNING_KEY, SHA256SUMS.asc, its signature, with the
# key's public part. CPack packs a component's files from its own list, so a
# file added before packing would not be packed; the package is made again
# instead.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/CommitTime.cmake)
set(time ${kx_time})
set(git "${kx_git}")
string(TIMESTAMP mtime "%Y-%m-%d %H:%M:%S UTC" UTC)

# A Debian package's name or version as a package URL writes it.
function(purl_version version out)
  string(REPLACE "%" "%25" version "${version}")
  string(REPLACE "+" "%2B" version "${version}")
  string(REPLACE ":" "%3A" version "${version}")
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

# The licence, as SPDX names it, of each file of a Debian copyright file
# (machine-readable, as Debian writes them): the Files: patterns of each
# paragraph in order, each as a regular expression, with the licence of
# that paragraph; the last that matches a file holds, as the format says.
# A licence that the SPDX list has no name for becomes LicenseRef-NAME, its
# text (the first paragraph of the file that gives one) kept as
# kx_licence_text_<ref>, PREFIX (the component) naming it apart from
# another component's licence of the same name.
function(read_copyright path prefix)
  file(READ "${path}" text)
  string(REGEX REPLACE "\n[ \t]*\n" "\n\n" text "${text}")
  string(APPEND text "\n\n")
  set(patterns "")
  set(licences "")
  while(text)
    string(FIND "${text}" "\n\n" end)
    string(SUBSTRING "${text}" 0 ${end} paragraph)
    math(EXPR end "${end} + 2")
    string(SUBSTRING "${text}" ${end} -1 text)
    if(NOT paragraph MATCHES "(^|\n)License: *([^\n]+)")
      continue()
    endif()
    string(STRIP "${CMAKE_MATCH_2}" name)
    if(name STREQUAL "ZPL-2.1" OR name STREQUAL "ISC" OR name STREQUAL "MIT")
      set(spdx "${name}")
    elseif(name STREQUAL "BSD-3-clause")
      set(spdx BSD-3-Clause)
    else()
      string(REGEX REPLACE "[^A-Za-z0-9.]+" "-" spdx "LicenseRef-${prefix}-${name}")
    endif()
    if(spdx MATCHES "^LicenseRef-" AND NOT DEFINED kx_licence_text_${spdx}
       AND paragraph MATCHES "(^|\n)License: [^\n]+\n( [^\n]*(\n [^\n]*)*)")
      # The text as the copyright format holds it: each line indented by
      # one blank, an empty line written as a dot.
      string(REGEX REPLACE "(^|\n) \\.?" "\\1" licence_text "${CMAKE_MATCH_2}")
      set(kx_licence_text_${spdx} "${licence_text}" PARENT_SCOPE)
      set(kx_licence_text_${spdx} "${licence_text}")
    endif()
    if(paragraph MATCHES "(^|\n)Files:([^\n]*(\n [^\n]*)*)")
      string(REGEX MATCHALL "[^ \t\n]+" globs "${CMAKE_MATCH_2}")
      foreach(glob IN LISTS globs)
        string(REGEX REPLACE "([].+^$()|\\[])" "\\\\\\1" pattern "${glob}")
        string(REPLACE "*" ".*" pattern "${pattern}")
        string(REPLACE "?" "." pattern "${pattern}")
        list(APPEND patterns "^${pattern}$")
        list(APPEND licences "${spdx}")
      endforeach()
    endif()
  endwhile()
  set(kx_copyright_patterns_${path} "${patterns}" PARENT_SCOPE)
  set(kx_copyright_licences_${path} "${licences}" PARENT_SCOPE)
endfunction()

# The third-party components linked into the image whose debug file is
# DEBUG, each as NAME=LICENCE, LICENCE being the terms (joined by " AND ")
# of the parts it holds: those of the compilation units the debug
# information names, by the component's copyright file, or all of the
# component's licence where it is known by its symbols.
function(linked_into debug out)
  set(found "")
  if(NOT EXISTS "${debug}")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND "${CPACK_KX_NM}" --defined-only "${debug}" OUTPUT_VARIABLE symbols ERROR_QUIET)
  execute_process(COMMAND "${CPACK_KX_OBJDUMP}" --dwarf=info --dwarf-depth=1 "${debug}" OUTPUT_VARIABLE units
                  ERROR_QUIET)
  string(REGEX MATCHALL "DW_AT_name[^\n]*: [^\n:]+\n" units "${units}")
  list(TRANSFORM units REPLACE "^.*: ([^\n:]+)\n$" "\\1")
  foreach(component IN LISTS CPACK_KX_SBOM_COMPONENTS)
    string(REPLACE "|" ";" fields "${component}")
    list(GET fields 1 how)
    if(NOT how STREQUAL "linked")
      continue()
    endif()
    list(GET fields 0 name)
    list(GET fields 2 licence)
    list(GET fields 9 kind)
    list(GET fields 10 values)
    list(GET fields 11 copyright)
    set(terms "")
    if(kind STREQUAL "symbols")
      string(REPLACE "," ";" values "${values}")
      foreach(symbol IN LISTS values)
        string(FIND "${symbols}" " T ${symbol}\n" at)
        if(at GREATER -1)
          set(terms "${licence}")
          break()
        endif()
      endforeach()
    else()
      if(NOT copyright STREQUAL "NOASSERTION" AND NOT DEFINED kx_copyright_patterns_${copyright})
        read_copyright("${copyright}" "${name}")
        set(kx_copyright_patterns_${copyright} "${kx_copyright_patterns_${copyright}}" PARENT_SCOPE)
        set(kx_copyright_licences_${copyright} "${kx_copyright_licences_${copyright}}" PARENT_SCOPE)
        get_cmake_property(names VARIABLES)
        list(FILTER names INCLUDE REGEX "^kx_licence_text_")
        foreach(variable IN LISTS names)
          set(${variable} "${${variable}}" PARENT_SCOPE)
        endforeach()
      endif()
      foreach(unit IN LISTS units)
        string(FIND "${unit}" "${values}" at)
        if(NOT at EQUAL 0)
          continue()
        endif()
        string(REGEX REPLACE "^\\./" "" unit "${unit}")
        set(unit_licence "${licence}")
        if(NOT copyright STREQUAL "NOASSERTION")
          set(i 0)
          foreach(pattern IN LISTS kx_copyright_patterns_${copyright})
            if(unit MATCHES "${pattern}")
              list(GET kx_copyright_licences_${copyright} ${i} unit_licence)
            endif()
            math(EXPR i "${i} + 1")
          endforeach()
        endif()
        list(APPEND terms "${unit_licence}")
      endforeach()
      list(REMOVE_DUPLICATES terms)
      list(SORT terms)
      string(JOIN " AND " terms ${terms})
    endif()
    if(terms)
      list(APPEND found "${name}=${terms}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# LICENCE and MORE joined by AND, each term once.
function(add_terms licence more out)
  string(REPLACE " AND " ";" terms "${licence} AND ${more}")
  list(REMOVE_DUPLICATES terms)
  string(JOIN " AND " joined ${terms})
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# The bill of materials of the package in ROOT, named TOP, holding FILES:
# SBOM.spdx, an SPDX 2.3 document in tag-value form that names every file
# with its SHA-1 and SHA-256 and its licence, with that of each component
# linked into it, and every third-party component, from the Debian data of
# the notices (CPACK_KX_SBOM_COMPONENTS), with its licence, its Debian
# package and source and their package URLs: contained where the package
# ships a file of it, statically linked where an image holds it (as its
# debug file tells), needed from the system, or on Windows imported from a
# DLL of the system (or of the host) that the package does not ship. A
# component built from a Debian source package and linked into some of
# the binaries is contained in the packages that hold one of them (or its
# debug file), which each link it statically, with its source package, the
# patches applied, and the identifiers that vulnerability scanners match.
function(write_sbom root top files)
  string(TIMESTAMP created "%Y-%m-%dT%H:%M:%SZ" UTC)
  set(file_text "")
  set(sha1s "")
  set(i 0)
  set(used "")
  set(linked_licences "")
  set(imports "")
  set(names "")
  foreach(file IN LISTS files)
    cmake_path(GET file FILENAME name)
    list(APPEND names "${name}")
  endforeach()
  foreach(file IN LISTS files)
    math(EXPR i "${i} + 1")
    file(SHA1 "${root}/${file}" sha1)
    file(SHA256 "${root}/${file}" sha256)
    list(APPEND sha1s ${sha1})
    set(licence MIT)
    cmake_path(GET file FILENAME name)
    string(REGEX REPLACE "\\.debug$" "" image "${name}")
    if(name STREQUAL image)
      set(made STATIC_LINK)
    else()
      set(made GENERATED_FROM)
    endif()
    foreach(component IN LISTS CPACK_KX_SBOM_COMPONENTS)
      string(REPLACE "|" ";" fields "${component}")
      list(GET fields 0 component_name)
      list(GET fields 1 how)
      if(how STREQUAL "shipped" AND image STREQUAL component_name)
        list(GET fields 2 licence)
        list(APPEND used "${component_name}|SPDXRef-File-${i}|GENERATED_FROM")
      elseif(how STREQUAL "built")
        list(GET fields 9 into)
        string(REPLACE ", " ";" into "${into}")
        if(image IN_LIST into)
          # The file holds the component's code too, and its licence.
          list(GET fields 2 component_licence)
          add_terms("${licence}" "${component_licence}" licence)
          list(APPEND used "${component_name}|SPDXRef-File-${i}|${made}")
        endif()
      endif()
    endforeach()
    if(CPACK_KX_SYMBOLS_DIR AND image MATCHES "\\.(dll|exe)$")
      linked_into("${CPACK_KX_SYMBOLS_DIR}/${image}.debug" pieces)
      foreach(piece IN LISTS pieces)
        string(REGEX MATCH "^([^=]+)=(.*)$" _ "${piece}")
        add_terms("${licence}" "${CMAKE_MATCH_2}" licence)
        list(APPEND used "${CMAKE_MATCH_1}|SPDXRef-File-${i}|${made}")
        string(REPLACE " AND " ";" terms "${CMAKE_MATCH_2}")
        list(APPEND linked_licences_${CMAKE_MATCH_1} ${terms})
      endforeach()
    endif()
    set(depends "")
    if(CPACK_KX_OBJDUMP AND name MATCHES "\\.(dll|exe)$")
      execute_process(COMMAND "${CPACK_KX_OBJDUMP}" -p "${root}/${file}" OUTPUT_VARIABLE headers
                      COMMAND_ERROR_IS_FATAL ANY)
      string(REGEX MATCHALL "DLL Name: [^\r\n]+" dlls "${headers}")
      list(TRANSFORM dlls REPLACE "^DLL Name: " "")
      foreach(dll IN LISTS dlls)
        set(ours FALSE)
        foreach(component IN LISTS CPACK_KX_SBOM_COMPONENTS)
          if(component MATCHES "^([^|]+)\\|shipped\\|" AND CMAKE_MATCH_1 STREQUAL dll)
            set(ours TRUE)
          endif()
        endforeach()
        if(NOT ours AND NOT dll IN_LIST names)
          list(APPEND imports "${dll}")
          string(REGEX REPLACE "[^A-Za-z0-9.-]" "-" id "SPDXRef-Package-${dll}")
          string(APPEND depends "Relationship: SPDXRef-File-${i} DEPENDS_ON ${id}\n")
        endif()
      endforeach()
    endif()
    string(APPEND file_text "FileName: ./${file}\nSPDXID: SPDXRef-File-${i}\nFileChecksum: SHA1: ${sha1}\n"
                            "FileChecksum: SHA256: ${sha256}\nLicenseConcluded: ${licence}\n"
                            "CopyrightText: NOASSERTION\n"
                            "Relationship: SPDXRef-Package-KxMorvVer CONTAINS SPDXRef-File-${i}\n${depends}\n")
  endforeach()
  list(SORT sha1s)
  string(REPLACE ";" "" code "${sha1s}")
  string(SHA1 code "${code}")
  string(SHA256 namespace "${top}\n${code}")

  set(component_text "")
  foreach(component IN LISTS CPACK_KX_SBOM_COMPONENTS)
    string(REPLACE "|" ";" fields "${component}")
    list(GET fields 0 name)
    list(GET fields 1 how)
    list(GET fields 2 licence)
    list(GET fields 3 package)
    list(GET fields 4 version)
    list(GET fields 5 source)
    list(GET fields 6 source_version)
    list(GET fields 7 arch)
    list(GET fields 8 built_using)
    string(REGEX REPLACE "[^A-Za-z0-9.-]" "-" id "SPDXRef-Package-${name}")
    set(extra "")
    if(how STREQUAL "shipped" OR how STREQUAL "built" OR how STREQUAL "linked")
      set(relationships "")
      foreach(entry IN LISTS used)
        if(entry MATCHES "^(.*)\\|(SPDXRef-File-[0-9]+)\\|([A-Z_]+)$" AND CMAKE_MATCH_1 STREQUAL name)
          string(APPEND relationships "Relationship: ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${id}\n")
        endif()
      endforeach()
      if(NOT relationships)
        continue()  # not in this package
      endif()
      string(PREPEND relationships "Relationship: SPDXRef-Package-KxMorvVer CONTAINS ${id}\n")
      set(comment "shipped in this package")
      if(how STREQUAL "linked")
        # The licences of the parts that the package's images hold.
        set(terms ${linked_licences_${name}})
        list(REMOVE_DUPLICATES terms)
        list(SORT terms)
        string(JOIN " AND " licence ${terms})
        set(comment "linked into the images of this package that relate to it")
      elseif(how STREQUAL "built")
        list(GET fields 9 into)
        list(GET fields 10 patches)
        list(GET fields 11 cpe)
        string(REPLACE "," ";" patches "${patches}")
        list(LENGTH patches count)
        string(JOIN ", " patches ${patches})
        set(comment "built by the project's build and linked into ${into}")
        set(extra "PackageSourceInfo: <text>the Debian source package ${source} ${source_version}, unpacked by "
                  "dpkg-source with the ${count} patches of its debian/patches/series applied, in this order: "
                  "${patches}</text>\n"
                  "ExternalRef: SECURITY cpe23Type ${cpe}\n")
        string(JOIN "" extra ${extra})
      endif()
    else()
      set(relationships "Relationship: SPDXRef-Package-KxMorvVer DYNAMIC_LINK ${id}\n")
      set(comment "the system's, needed at run time and not shipped")
    endif()
    if(how STREQUAL "built")
      set(origin "from the Debian source package ${source} ${source_version}")
      set(supplier "Organization: Debian")
    elseif(package STREQUAL "NOASSERTION")
      set(origin "not from a Debian package")
      set(supplier NOASSERTION)
    else()
      set(origin "Debian package ${package} ${version}, built from the source package ${source} ${source_version}")
      set(supplier "Organization: Debian")
      purl_version("${version}" purl)
      purl_version("${package}" purl_name)
      string(APPEND extra "ExternalRef: PACKAGE-MANAGER purl pkg:deb/debian/${purl_name}@${purl}?arch=${arch}\n")
      set(sources "apt-get source ${source}=${source_version}")
      if(built_using)
        string(REPLACE "," ";" built_using "${built_using}")
        set(named "")
        foreach(using IN LISTS built_using)
          string(REPLACE "=" " " entry "${using}")
          list(APPEND named "${entry}")
          string(PREPEND sources "apt-get source ${using}, ")
        endforeach()
        string(JOIN ", " named ${named})
        string(APPEND origin ", which holds code of ${named} (its Built-Using)")
      endif()
      string(PREPEND extra "PackageSourceInfo: <text>${sources}</text>\n")
    endif()
    if(NOT source STREQUAL "NOASSERTION")
      purl_version("${source_version}" purl)
      string(APPEND extra "ExternalRef: PACKAGE-MANAGER purl pkg:deb/debian/${source}@${purl}?arch=source\n")
      string(REPLACE "," ";" built_using "${built_using}")
      foreach(using IN LISTS built_using)
        string(REGEX MATCH "^([^=]+)=(.*)$" _ "${using}")
        purl_version("${CMAKE_MATCH_2}" purl)
        string(APPEND extra "ExternalRef: PACKAGE-MANAGER purl pkg:deb/debian/${CMAKE_MATCH_1}@${purl}?arch=source\n")
      endforeach()
    endif()
    string(APPEND component_text "PackageName: ${name}\nSPDXID: ${id}\nPackageVersion: ${version}\n"
                                 "PackageSupplier: ${supplier}\nPackageDownloadLocation: NOASSERTION\n"
                                 "FilesAnalyzed: false\nPackageLicenseConcluded: ${licence}\n"
                                 "PackageLicenseDeclared: ${licence}\nPackageCopyrightText: NOASSERTION\n"
                                 "PackageComment: <text>${comment}; ${origin}</text>\n${extra}${relationships}\n")
  endforeach()

  # The DLLs that the images import and the package does not ship: Windows'
  # own, and the host's module library.
  list(REMOVE_DUPLICATES imports)
  list(SORT imports)
  foreach(dll IN LISTS imports)
    string(REGEX REPLACE "[^A-Za-z0-9.-]" "-" id "SPDXRef-Package-${dll}")
    if(dll STREQUAL "ModuleLib.dll")
      set(comment "the host's own module library, which the host supplies: imported, not shipped")
    else()
      set(comment "a DLL of Windows, which the system supplies: imported, not shipped")
    endif()
    string(APPEND component_text "PackageName: ${dll}\nSPDXID: ${id}\nPackageSupplier: NOASSERTION\n"
                                 "PackageDownloadLocation: NOASSERTION\nFilesAnalyzed: false\n"
                                 "PackageLicenseConcluded: NOASSERTION\nPackageLicenseDeclared: NOASSERTION\n"
                                 "PackageCopyrightText: NOASSERTION\nPackageComment: <text>${comment}</text>\n"
                                 "Relationship: SPDXRef-Package-KxMorvVer DEPENDS_ON ${id}\n\n")
  endforeach()

  # The text of each licence that the SPDX list has no name for.
  string(REGEX MATCHALL "LicenseRef-[A-Za-z0-9.-]+" refs "${file_text}${component_text}")
  list(REMOVE_DUPLICATES refs)
  list(SORT refs)
  set(licence_text "")
  foreach(ref IN LISTS refs)
    string(REPLACE "</text>" "" text "${kx_licence_text_${ref}}")
    if(NOT text)
      message(FATAL_ERROR "no text for ${ref}")
    endif()
    string(REGEX REPLACE "^LicenseRef-" "" licence_name "${ref}")
    string(APPEND licence_text "LicenseID: ${ref}\nExtractedText: <text>${text}</text>\nLicenseName: ${licence_name}\n"
                               "LicenseComment: <text>as Debian's copyright file of the component gives it</text>\n\n")
  endforeach()

  file(WRITE "${root}/${sbom}"
    "SPDXVersion: SPDX-2.3\nDataLicense: CC0-1.0\nSPDXID: SPDXRef-DOCUMENT\nDocumentName: ${top}\n"
    "DocumentNamespace: https://spdx.org/spdxdocs/${top}-${namespace}\n"
    "Creator: Tool: KxMorvVer-cpack\nCreator: Organization: The KxMorvVer authors\nCreated: ${created}\n\n"
    "PackageName: ${CPACK_PACKAGE_NAME}\nSPDXID: SPDXRef-Package-KxMorvVer\nPackageVersion: ${CPACK_PACKAGE_VERSION}\n"
    "PackageSupplier: Organization: The KxMorvVer authors\n"
    "PackageDownloadLocation: NOASSERTION\nFilesAnalyzed: true\n"
    "PackageVerificationCode: ${code} (excludes: ./${sbom}, ./${sums_file})\n"
    "PackageLicenseConcluded: NOASSERTION\nPackageLicenseDeclared: MIT\nPackageLicenseInfoFromFiles: NOASSERTION\n"
    "PackageCopyrightText: NOASSERTION\n"
    "Relationship: SPDXRef-DOCUMENT DESCRIBES SPDXRef-Package-KxMorvVer\n\n"
    "${file_text}${component_text}${licence_text}")
endfunction()

set(package_sums "")
set(packages ${CPACK_PACKAGE_FILES})
list(SORT packages)
foreach(package IN LISTS packages)
  cmake_path(GET package FILENAME name)
  set(work "${CPACK_TOPLEVEL_DIRECTORY}/checksums/${name}")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${package}" WORKING_DIRECTORY "${work}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB top RELATIVE "${work}" "${work}/*")
  list(LENGTH top count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${package} has no single top folder: ${top}")
  endif()
  string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" top_name "${name}")
  if(NOT top STREQUAL top_name)
    file(RENAME "${work}/${top}" "${work}/${top_name}")
    set(top "${top_name}")
  endif()
  file(GLOB_RECURSE files RELATIVE "${work}/${top}" "${work}/${top}/*")
  list(SORT files)
  set(sbom SBOM.spdx)
  set(sums_file SHA256SUMS)
  if(top MATCHES "-symbols$")
    set(sbom SBOM-symbols.spdx)
    set(sums_file SHA256SUMS-symbols)
  endif()
  write_sbom("${work}/${top}" "${top}" "${files}")
  list(APPEND files ${sbom})
  list(SORT files)
  set(sums "")
  foreach(file IN LISTS files)
    file(SHA256 "${work}/${top}/${file}" hash)
    string(APPEND sums "${hash}  ${file}\n")
  endforeach()
  file(WRITE "${work}/${top}/${sums_file}" "${sums}")
  list(APPEND files ${sums_file})
  list(SORT files)
  list(TRANSFORM files PREPEND "${top}/")
  string(REPLACE ";" "\n" list "${files}")
  file(WRITE "${work}.files" "${list}\n")
  file(REMOVE "${package}")
  if(name MATCHES "\\.zip$")
    # CMake's zip writer stores each file's access and change times too, so
    # Info-ZIP packs it: only the time of writing, set on every file first,
    # and no extra fields. A zip file holds local times: packed in UTC.
    execute_process(COMMAND touch -d @${time} ${files} WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -X -D -q "${package}" -@
                    INPUT_FILE "${work}.files" WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar cfz "${package}" --format=gnutar "--mtime=${mtime}"
                            "--files-from=${work}.files"
                    WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(SHA256 "${package}" hash)
  string(APPEND package_sums "${hash}  ${name}\n")
endforeach()

# The source archive: the tracked files the build was made from, as git
# stores them, under one folder of the archive's name. A checkout with
# changes gives a commit of its working tree that git keeps nowhere, made
# with HEAD's dates and a fixed author so that its name, which the archive
# records, is the same from every cpack run. git writes the entries in the
# tree's order, owned by root, with the commit's time; gzip -n leaves the
# name and time out of its header.
set(source_name "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-src")
set(source_archive "${CPACK_PACKAGE_DIRECTORY}/${source_name}.tar.gz")
file(REMOVE "${source_archive}")
if(git AND EXISTS "${CPACK_KX_SOURCE_DIR}/.git")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env GIT_AUTHOR_NAME=KxMorvVer GIT_AUTHOR_EMAIL=kxmorvver@invalid
                          GIT_COMMITTER_NAME=KxMorvVer GIT_COMMITTER_EMAIL=kxmorvver@invalid
                          "GIT_AUTHOR_DATE=@${time} +0000" "GIT_COMMITTER_DATE=@${time} +0000"
                          "${git}" -C "${CPACK_KX_SOURCE_DIR}" stash create
                  OUTPUT_VARIABLE tree_commit OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(tree_commit STREQUAL "")
    set(tree_commit HEAD)
  endif()
  execute_process(COMMAND "${git}" -C "${CPACK_KX_SOURCE_DIR}" archive --format=tar "--prefix=${source_name}/"
                          "${tree_commit}"
                  COMMAND gzip -n -9
                  OUTPUT_FILE "${source_archive}" COMMAND_ERROR_IS_FATAL ANY)
  file(SHA256 "${source_archive}" hash)
  string(APPEND package_sums "${hash}  ${source_name}.tar.gz\n")
else()
  message(WARNING "${CPACK_KX_SOURCE_DIR} is no git checkout: no source archive made")
endif()

# CPack copies the packages to where it was asked to put them once this
# script has run; what is not a package goes there directly.
file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${package_sums}")

# Signed, where the release maker gives a key; again by the Debian
# packages' run, which adds their lines after this one.
include(${CMAKE_CURRENT_LIST_DIR}/SignSums.cmake)
