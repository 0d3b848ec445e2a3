# Builds what the packages hold from SOURCE twice, in two new folders under
# WORK of different lengths (one with a blank in its name), with the same
# compiler or toolchain file, the second with a SOURCE_DATE_EPOCH and the
# first without (so that nothing may stamp the time of day, nor take the
# date from the environment), packs each with CPACK, and fails unless every
# archive, and SHA256SUMS beside them, has the same bytes from both. Only
# the library and the tools are built, without the tests. Both are built
# here, afresh: the calling build may have been made before the system's
# headers or compiler changed under it.
cmake_minimum_required(VERSION 3.25)
if(TOOLCHAIN)
  set(compiler_args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
else()
  set(compiler_args "-DCMAKE_CXX_COMPILER=${COMPILER}")
endif()

set(builds "${WORK}/one" "${WORK}/the other build")
foreach(dir IN LISTS builds)
  if(dir MATCHES "other build$")
    set(env SOURCE_DATE_EPOCH=86400)
  else()
    set(env --unset=SOURCE_DATE_EPOCH)
  endif()
  file(REMOVE_RECURSE "${dir}")
  foreach(step IN ITEMS configure build pack)
    if(step STREQUAL "configure")
      set(command ${CMAKE_COMMAND} -S "${SOURCE}" -B "${dir}" -G "${GENERATOR}" ${compiler_args}
                  -DCMAKE_BUILD_TYPE=${TYPE} -DBUILD_TESTING=OFF -DKX_BENCHMARKS=OFF)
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
endforeach()

list(GET builds 0 one)
list(GET builds 1 other)
file(GLOB made RELATIVE "${one}/packages" "${one}/packages/*.zip" "${one}/packages/*.tar.gz")
list(LENGTH made count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "expected three archives in ${one}/packages, found [${made}]")
endif()
foreach(file IN LISTS made ITEMS SHA256SUMS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${one}/packages/${file}" "${other}/packages/${file}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${file} differs between \"${one}\" and \"${other}\"")
  endif()
endforeach()
