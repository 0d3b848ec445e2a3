# Included by the packaging scripts: SOURCE_DATE_EPOCH, and kx_time, the time
# of the source's commit (CPACK_KX_SOURCE_DIR), so that the same build gives
# the same bytes from any cpack run; 1980-01-01, the earliest a zip file can
# hold, at the earliest and outside a git checkout.
set(kx_time 315532800)
find_program(kx_git git)
if(kx_git)
  execute_process(COMMAND "${kx_git}" -C "${CPACK_KX_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE kx_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE kx_rc ERROR_QUIET)
  if(kx_rc EQUAL 0 AND kx_commit_time MATCHES "^[0-9]+$" AND kx_commit_time GREATER kx_time)
    set(kx_time ${kx_commit_time})
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} ${kx_time})
