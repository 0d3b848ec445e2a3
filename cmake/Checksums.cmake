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
set(time 315532800)  # 1980-01-01, the earliest a zip file can hold
find_program(git git)
if(git)
  execute_process(COMMAND "${git}" -C "${CPACK_KX_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0 AND commit_time MATCHES "^[0-9]+$" AND commit_time GREATER time)
    set(time ${commit_time})
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} ${time})
string(TIMESTAMP mtime "%Y-%m-%d %H:%M:%S UTC" UTC)

# The bill of materials of the package in ROOT, named TOP, holding FILES:
# SBOM.spdx, an SPDX 2.3 document in tag-value form that names every file
# with its SHA-1 and SHA-256 and its licence, and every third-party
# component, from the Debian data of the notices (CPACK_KX_SBOM_COMPONENTS),
# with its licence, its Debian package and source: contained where the
# package ships a file of it, statically linked, or needed from the system.
# A component built from a Debian source package and linked into some of
# the binaries is contained in the packages that hold one of them (or its
# debug file), which each link it statically, with its source package, the
# patches applied, and the identifiers that vulnerability scanners match.
function(write_sbom root top files)
  string(TIMESTAMP created "%Y-%m-%dT%H:%M:%SZ" UTC)
  set(file_text "")
  set(sha1s "")
  set(i 0)
  set(used "")
  foreach(file IN LISTS files)
    math(EXPR i "${i} + 1")
    file(SHA1 "${root}/${file}" sha1)
    file(SHA256 "${root}/${file}" sha256)
    list(APPEND sha1s ${sha1})
    set(licence MIT)
    cmake_path(GET file FILENAME name)
    foreach(component IN LISTS CPACK_KX_SBOM_COMPONENTS)
      string(REPLACE "|" ";" fields "${component}")
      list(GET fields 0 component_name)
      list(GET fields 1 how)
      if(how STREQUAL "shipped" AND (name STREQUAL component_name OR name STREQUAL "${component_name}.debug"))
        list(GET fields 2 licence)
        list(APPEND used "${component_name}|SPDXRef-File-${i}|GENERATED_FROM")
      elseif(how STREQUAL "built")
        list(GET fields 7 into)
        string(REPLACE ", " ";" into "${into}")
        string(REGEX REPLACE "\\.debug$" "" linked "${name}")
        if(linked IN_LIST into)
          # The file holds the component's code too, and its licence.
          list(GET fields 2 component_licence)
          string(REPLACE " AND " ";" terms "${licence} AND ${component_licence}")
          list(REMOVE_DUPLICATES terms)
          string(JOIN " AND " licence ${terms})
          if(name STREQUAL linked)
            list(APPEND used "${component_name}|SPDXRef-File-${i}|STATIC_LINK")
          else()
            list(APPEND used "${component_name}|SPDXRef-File-${i}|GENERATED_FROM")
          endif()
        endif()
      endif()
    endforeach()
    string(APPEND file_text "FileName: ./${file}\nSPDXID: SPDXRef-File-${i}\nFileChecksum: SHA1: ${sha1}\n"
                            "FileChecksum: SHA256: ${sha256}\nLicenseConcluded: ${licence}\n"
                            "CopyrightText: NOASSERTION\n"
                            "Relationship: SPDXRef-Package-KxMorvVer CONTAINS SPDXRef-File-${i}\n\n")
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
    string(REGEX REPLACE "[^A-Za-z0-9.-]" "-" id "SPDXRef-Package-${name}")
    set(extra "")
    if(how STREQUAL "shipped" OR how STREQUAL "built")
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
      if(how STREQUAL "built")
        list(GET fields 7 into)
        list(GET fields 8 patches)
        list(GET fields 9 cpe)
        string(REPLACE "," ";" patches "${patches}")
        list(LENGTH patches count)
        string(JOIN ", " patches ${patches})
        # The Debian version as a package URL writes it.
        string(REPLACE "%" "%25" purl_version "${version}")
        string(REPLACE "+" "%2B" purl_version "${purl_version}")
        string(REPLACE ":" "%3A" purl_version "${purl_version}")
        set(comment "built by the project's build and linked into ${into}")
        set(extra "PackageSourceInfo: <text>the Debian source package ${source} ${source_version}, unpacked by "
                  "dpkg-source with the ${count} patches of its debian/patches/series applied, in this order: "
                  "${patches}</text>\n"
                  "ExternalRef: SECURITY cpe23Type ${cpe}\n"
                  "ExternalRef: PACKAGE-MANAGER purl pkg:deb/debian/${source}@${purl_version}?arch=source\n")
        string(JOIN "" extra ${extra})
      endif()
    elseif(how STREQUAL "linked")
      set(relationships "Relationship: SPDXRef-Package-KxMorvVer STATIC_LINK ${id}\n")
      set(comment "linked into the package's Windows images")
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
    endif()
    string(APPEND component_text "PackageName: ${name}\nSPDXID: ${id}\nPackageVersion: ${version}\n"
                                 "PackageSupplier: ${supplier}\nPackageDownloadLocation: NOASSERTION\n"
                                 "FilesAnalyzed: false\nPackageLicenseConcluded: ${licence}\n"
                                 "PackageLicenseDeclared: ${licence}\nPackageCopyrightText: NOASSERTION\n"
                                 "PackageComment: <text>${comment}; ${origin}</text>\n${extra}${relationships}\n")
  endforeach()

  file(WRITE "${root}/${sbom}"
    "SPDXVersion: SPDX-2.3\nDataLicense: CC0-1.0\nSPDXID: SPDXRef-DOCUMENT\nDocumentName: ${top}\n"
    "DocumentNamespace: https://spdx.org/spdxdocs/${top}-${namespace}\n"
    "Creator: Tool: KxMorvVer-cpack\nCreated: ${created}\n\n"
    "PackageName: ${CPACK_PACKAGE_NAME}\nSPDXID: SPDXRef-Package-KxMorvVer\nPackageVersion: ${CPACK_PACKAGE_VERSION}\n"
    "PackageDownloadLocation: NOASSERTION\nFilesAnalyzed: true\n"
    "PackageVerificationCode: ${code} (excludes: ./${sbom}, ./${sums_file})\n"
    "PackageLicenseConcluded: NOASSERTION\nPackageLicenseDeclared: MIT\nPackageLicenseInfoFromFiles: NOASSERTION\n"
    "PackageCopyrightText: NOASSERTION\n"
    "Relationship: SPDXRef-DOCUMENT DESCRIBES SPDXRef-Package-KxMorvVer\n\n"
    "${file_text}${component_text}")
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
