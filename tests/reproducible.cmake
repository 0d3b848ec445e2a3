# Builds what the packages hold from SOURCE afresh, in a new folder under
# WORK whose path is of another length than BUILD's and holds a blank, with
# the same generator, compiler or toolchain file, build type and flags,
# packs it with CPACK, and fails unless every archive, and SHA256SUMS beside
# them, has the same bytes as the packages that the build in BUILD made
# (PACKAGES). The fresh build has a SOURCE_DATE_EPOCH where the environment
# has none, and none where it has one, so that nothing may stamp the time of
# day, nor take the date from the environment. Only the library and the
# tools are built, without the tests.
cmake_minimum_required(VERSION 3.25)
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
if(NOT count EQUAL 3)
  message(FATAL_ERROR "expected three archives in ${PACKAGES}, found [${made}]")
endif()
# Beside the Linux archives, the two Debian packages.
file(GLOB debs RELATIVE "${PACKAGES}" "${PACKAGES}/*.deb")
list(LENGTH debs count)
if(made MATCHES "\\.tar\\.gz" AND NOT count EQUAL 2)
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
