# Builds the library from SOURCE twice, in two new folders under WORK (one
# with a blank in its name), with the same compiler or toolchain file, the
# second with a SOURCE_DATE_EPOCH and the first without (so that nothing may
# stamp the time of day, nor take the date from the environment), and
# fails unless both give the same bytes: as built, and as installed
# (stripped) by the Runtime component. Both are built here, afresh: the
# calling build may have been made before the system's headers or compiler
# changed under it.
cmake_minimum_required(VERSION 3.25)
if(TOOLCHAIN)
  set(compiler_args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
else()
  set(compiler_args "-DCMAKE_CXX_COMPILER=${COMPILER}")
endif()

set(builds "${WORK}/one" "${WORK}/the other")
foreach(dir IN LISTS builds)
  if(dir MATCHES "other$")
    set(env SOURCE_DATE_EPOCH=86400)
  else()
    set(env --unset=SOURCE_DATE_EPOCH)
  endif()
  file(REMOVE_RECURSE "${dir}")
  foreach(step IN ITEMS configure build install)
    if(step STREQUAL "configure")
      set(command -S "${SOURCE}" -B "${dir}" -G "${GENERATOR}" ${compiler_args}
                  -DCMAKE_BUILD_TYPE=${TYPE} -DBUILD_TESTING=OFF)
    elseif(step STREQUAL "build")
      set(command --build "${dir}" --target KxMorvVer)
    else()
      set(command --install "${dir}" --component Runtime --strip --prefix "${dir}/installed")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${CMAKE_COMMAND} ${command}
                    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${step} in ${dir} failed:\n${output}")
    endif()
  endforeach()
endforeach()

list(GET builds 0 one)
list(GET builds 1 other)
file(GLOB_RECURSE copies RELATIVE "${one}" "${one}/*/${LIBRARY}")
list(LENGTH copies count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected ${LIBRARY} built and installed in ${one}, found [${copies}]")
endif()
foreach(copy IN LISTS copies)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${one}/${copy}" "${other}/${copy}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${copy} differs between \"${one}\" and \"${other}\"")
  endif()
endforeach()
