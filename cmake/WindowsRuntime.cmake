# One language runtime for the host and both DLLs, so that strings, lists
# and exceptions cross between them: the runtime's own DLLs, not copies
# linked into each module. They lie beside the programs.
set(KX_RUNTIME_DLLS "")
foreach(dll libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}")
    find_file(found_${dll} ${dll} PATHS /usr/${KX_MINGW}/lib /usr/${KX_MINGW}/bin NO_DEFAULT_PATH REQUIRED)
    set(found ${found_${dll}})
  endif()
  list(APPEND KX_RUNTIME_DLLS ${found})
endforeach()
file(COPY ${KX_RUNTIME_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
foreach(dll IN LISTS KX_RUNTIME_DLLS)
  kx_keep_debug_of_file(${dll})
endforeach()
add_link_options(-shared-libgcc)

# Strips the image installed as DESTINATION/NAME when the install strips,
# and links it to its debug file. binutils stamps an image it rewrites with
# the time of day unless SOURCE_DATE_EPOCH says otherwise; 0 leaves it
# without a stamp, as the linker made it, so that a stripped image is as
# reproducible as a built one.
function(kx_strip_installed destination name component)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env SOURCE_DATE_EPOCH=0 \"${CMAKE_STRIP}\"
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
  kx_ship_symbols(${destination} ${name} ${component})
endfunction()

# Installs the runtime DLLs into DESTINATION as part of COMPONENT; stripped
# when the install strips, like the modules beside them.
function(kx_install_runtime_dlls destination component)
  install(FILES ${KX_RUNTIME_DLLS} DESTINATION ${destination} COMPONENT ${component})
  foreach(dll IN LISTS KX_RUNTIME_DLLS)
    cmake_path(GET dll FILENAME name)
    kx_strip_installed(${destination} ${name} ${component})
  endforeach()
endfunction()
