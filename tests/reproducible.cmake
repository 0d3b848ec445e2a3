# Without MODE: builds what the packages hold from SOURCE afresh, in a new folder under
# WORK whose path is of another length than BUILD's and holds a blank, with
# the same generator, compiler or toolchain file, build type and flags,
# packs it with CPACK, and fails unless every archive, and SHA256SUMS beside
# them, has the same bytes as the packages that the build in BUILD made
# (PACKAGES). The fresh build has a SOURCE_DATE_EPOCH where the environment
# has none, and none where it has one, so that nothing may stamp the time of
# day, nor take the date from the environment. Only the library and the
# tools are built, without the tests.
#
# With MODE "signed": the release maker's signature, checked as the
# integration notes NOTES tell the integrator to. Makes the packages of the
# build in BUILD with CPACK, signed by a key made for the test alone in a
# keyring of its own, into a folder under WORK, and runs the notes'
# verify-signature block as written in that folder, with a keyring that
# knows no key: it must pass, and print the key's fingerprint; and fail
# once SHA256SUMS, or a package, was changed after the signing.
#
# With MODE "source": the notes' check of a release against its source.
# Copies the release in PACKAGES (the packages, the source archive and
# SHA256SUMS) into a folder under WORK whose path holds a blank, and runs
# the notes' block verify-SYSTEM as written in it: it must unpack the
# source, build the library and find it the same as the package's; and
# its last line must fail once the library it built differs.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/integrator_blocks.cmake)

# Runs BLOCK with sh in FOLDER, the environment ENV added; sets rc and
# output in the caller.
macro(run_block block folder env)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} sh -ec "${block}" WORKING_DIRECTORY "${folder}"
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
endmacro()

if(MODE STREQUAL "signed")
  read_blocks("${NOTES}")
  if(NOT verify-signature IN_LIST BLOCK_NAMES)
    message(FATAL_ERROR "${NOTES} has no block verify-signature")
  endif()
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  # gpg-agent's socket lies in the keyring's folder, whose path must be short.
  execute_process(COMMAND mktemp -d /tmp/kx-gpg.XXXXXX OUTPUT_VARIABLE maker OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND mktemp -d /tmp/kx-gpg.XXXXXX OUTPUT_VARIABLE checker OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND gpg --batch --homedir "${maker}" --passphrase "" --quick-gen-key
                          "KxMorvVer test release <release@invalid>" ed25519 sign never
                  OUTPUT_QUIET ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND gpg --batch --homedir "${maker}" --with-colons --list-secret-keys
                  OUTPUT_VARIABLE keys COMMAND_ERROR_IS_FATAL ANY)
  if(NOT keys MATCHES "\nfpr:+([0-9A-F]+):")
    message(FATAL_ERROR "the test's key has no fingerprint: [${keys}]")
  endif()
  set(fingerprint "${CMAKE_MATCH_1}")
  set(kit "${WORK}/kit")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "GNUPGHOME=${maker}" "KX_SIGNING_KEY=${fingerprint}"
                          "${CPACK}" --config "${BUILD}/CPackConfig.cmake" -B "${kit}"
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
  execute_process(COMMAND gpgconf --homedir "${maker}" --kill gpg-agent)
  file(REMOVE_RECURSE "${maker}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack with a signing key failed:\n${output}")
  endif()
  file(REMOVE_RECURSE "${kit}/_CPack_Packages")
  foreach(file IN ITEMS SHA256SUMS.asc KxMorvVer-signing-key.asc)
    if(NOT EXISTS "${kit}/${file}")
      message(FATAL_ERROR "cpack with a signing key made no ${file}")
    endif()
  endforeach()

  # As released; then with one hash of SHA256SUMS changed, and with the
  # package it names changed to match that hash, which the signature must
  # still refuse; and with a package changed under the signed sums.
  file(STRINGS "${kit}/SHA256SUMS" sums)
  list(GET sums 0 first)
  string(REGEX REPLACE "^([0-9a-f]+)  (.+)$" "\\2" first_package "${first}")
  foreach(case IN ITEMS released sums package)
    set(folder "${WORK}/${case}")
    file(COPY "${kit}/" DESTINATION "${folder}")
    if(case STREQUAL "sums")
      file(SHA256 "${folder}/SHA256SUMS.asc" hash)
      file(READ "${folder}/SHA256SUMS" text)
      string(REGEX REPLACE "^[0-9a-f]+" "${hash}" text "${text}")
      file(WRITE "${folder}/SHA256SUMS" "${text}")
      file(COPY_FILE "${folder}/SHA256SUMS.asc" "${folder}/${first_package}")
    elseif(case STREQUAL "package")
      file(APPEND "${folder}/${first_package}" "x")
    endif()
    execute_process(COMMAND gpgconf --homedir "${checker}" --kill gpg-agent)
    file(REMOVE_RECURSE "${checker}")
    file(MAKE_DIRECTORY "${checker}")
    run_block("${block_verify-signature}" "${folder}" "GNUPGHOME=${checker}")
    string(REPLACE " " "" flat "${output}")
    if(case STREQUAL "released")
      if(NOT rc EQUAL 0 OR NOT flat MATCHES "${fingerprint}")
        message(FATAL_ERROR "the signed release does not verify as the notes say, or its key's fingerprint is not "
                            "printed (status ${rc}):\n${block_verify-signature}\n${output}")
      endif()
    elseif(rc EQUAL 0)
      message(FATAL_ERROR "a release with its ${case} changed after signing verifies:\n${output}")
    endif()
  endforeach()
  execute_process(COMMAND gpgconf --homedir "${checker}" --kill gpg-agent)
  file(REMOVE_RECURSE "${checker}")
  return()
endif()

if(MODE STREQUAL "source")
  read_blocks("${NOTES}")
  if(NOT verify-${SYSTEM} IN_LIST BLOCK_NAMES)
    message(FATAL_ERROR "${NOTES} has no block verify-${SYSTEM}")
  endif()
  set(folder "${WORK}/a release")
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${folder}")
  file(GLOB release "${PACKAGES}/*.zip" "${PACKAGES}/*.tar.gz" "${PACKAGES}/*.deb" "${PACKAGES}/SHA256SUMS")
  file(COPY ${release} DESTINATION "${folder}")
  set(block "${block_verify-${SYSTEM}}")
  run_block("${block}" "${folder}" "")
  if(NOT rc EQUAL 0 OR NOT output MATCHES ": OK\n$")
    message(FATAL_ERROR "the notes' check against the source failed (status ${rc}):\n${block}\n${output}")
  endif()
  # The comparison itself, the block's last line, on a library that differs.
  string(REGEX MATCH "[^\n]+\n$" last "${block}")
  file(GLOB_RECURSE built "${folder}/*/out/*KxMorvVer.dll" "${folder}/*/out/*libKxMorvVer.so.1")
  if(NOT built)
    message(FATAL_ERROR "the notes' check built no library under out/")
  endif()
  file(APPEND ${built} "x")
  run_block("${last}" "${folder}" "")
  if(rc EQUAL 0)
    message(FATAL_ERROR "the notes' comparison passes a library that differs: [${last}]\n${output}")
  endif()
  return()
endif()
if(TOOLCHAIN)
  set(compiler_args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
else()
  set(compiler_args "-DCMAKE_CXX_COMPILER=${COMPILER}")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(env --unset=SOURCE_DATE_EPOCH)
else()
  set(env SOURCE_DATE_EPOCH=86400)
endif()

set(dir "${WORK}/a fresh build")
file(REMOVE_RECURSE "${dir}")
foreach(step IN ITEMS configure build pack)
  if(step STREQUAL "configure")
    set(command ${CMAKE_COMMAND} -S "${SOURCE}" -B "${dir}" -G "${GENERATOR}" ${compiler_args}
                "-DCMAKE_BUILD_TYPE=${TYPE}" "-DCMAKE_CXX_FLAGS=${FLAGS}" -DBUILD_TESTING=OFF -DKX_BENCHMARKS=OFF)
  elseif(step STREQUAL "build")
    set(command ${CMAKE_COMMAND} --build "${dir}")
  else()
    set(command "${CPACK}" --config "${dir}/CPackConfig.cmake" -B "${dir}/packages")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${command}
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${step} in ${dir} failed:\n${output}")
  endif()
endforeach()

file(GLOB made RELATIVE "${PACKAGES}" "${PACKAGES}/*.zip" "${PACKAGES}/*.tar.gz")
list(LENGTH made count)
if(NOT count EQUAL 4)
  message(FATAL_ERROR "expected three packages and the source archive in ${PACKAGES}, found [${made}]")
endif()
# Beside the Linux archives, the two Debian packages.
file(GLOB debs RELATIVE "${PACKAGES}" "${PACKAGES}/*.deb")
list(LENGTH debs count)
if(made MATCHES "-linux-[^;]*\\.tar\\.gz" AND NOT count EQUAL 2)
  message(FATAL_ERROR "expected two Debian packages in ${PACKAGES}, found [${debs}]")
endif()
list(APPEND made ${debs})
foreach(file IN LISTS made ITEMS SHA256SUMS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${PACKAGES}/${file}" "${dir}/packages/${file}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${file} differs between \"${PACKAGES}\" and \"${dir}/packages\" (a build made "
                        "before its compiler or the system's headers changed must be made afresh first)")
  endif()
endforeach()
