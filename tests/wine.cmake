# Starts (ACTION=start) or stops (ACTION=stop) the one wineserver that every
# test under Wine shares, in the prefix PREFIX. Wine's output goes to a log
# in the prefix rather than to a pipe of ctest's, which the server and the
# services it starts would hold open, so that no test waits on them; when a
# step fails the log is shown.
cmake_minimum_required(VERSION 3.25)
set(log "${PREFIX}.log")
set(env ${CMAKE_COMMAND} -E env "WINEPREFIX=${PREFIX}" WINEDEBUG=-all)

function(wine_step)
  execute_process(COMMAND ${env} ${ARGN} INPUT_FILE /dev/null OUTPUT_FILE "${log}" ERROR_FILE "${log}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(READ "${log}" output)
    message(FATAL_ERROR "${ARGN} in the prefix ${PREFIX} failed (${rc}):\n${output}")
  endif()
endfunction()

if(ACTION STREQUAL "start")
  # Listing the tests may have left a server running on the prefix (or an
  # interrupted run its persistent one): end it, so that this one persists.
  execute_process(COMMAND ${env} /usr/bin/wineserver -k INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
  wine_step(/usr/bin/wineserver -w)
  wine_step(/usr/bin/wineserver -p)
  # Booting the prefix here starts Wine's own services before any test runs.
  wine_step(/usr/bin/wine wineboot)
elseif(ACTION STREQUAL "stop")
  # The server may be gone already; only the tests' results matter here.
  execute_process(COMMAND ${env} /usr/bin/wineserver -k INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
else()
  message(FATAL_ERROR "ACTION must be start or stop")
endif()
