# The symbols packages: the debug information of every shipped binary, kept
# from it before it is stripped, in a file NAME.debug that the stripped
# binary names, with its checksum, in a debug link (.gnu_debuglink), so that
# gdb finds it beside the binary and addr2line reads it directly.
set(KX_SYMBOLS_DIR ${CMAKE_BINARY_DIR}/symbols)
file(MAKE_DIRECTORY ${KX_SYMBOLS_DIR})

# binutils stamps a Windows image it rewrites with the time of day unless
# SOURCE_DATE_EPOCH says otherwise; 0 leaves it without a stamp.
set(KX_BINUTILS ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0)

# Keeps the debug information of TARGET, each time it is linked.
function(kx_keep_debug target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${KX_BINUTILS} ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}>
            ${KX_SYMBOLS_DIR}/$<TARGET_FILE_NAME:${target}>.debug
    VERBATIM)
endfunction()

# Keeps the debug information of the prebuilt FILE now.
function(kx_keep_debug_of_file file)
  cmake_path(GET file FILENAME name)
  execute_process(COMMAND ${KX_BINUTILS} ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${KX_SYMBOLS_DIR}/${name}.debug
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# The binary installed as DESTINATION/NAME in COMPONENT: once stripped, it
# links to its debug file, which the Symbols component installs at the same
# place.
function(kx_ship_symbols destination name component)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND ${KX_BINUTILS} \"${CMAKE_OBJCOPY}\" --remove-section=.gnu_debuglink
                              \"--add-gnu-debuglink=${KX_SYMBOLS_DIR}/${name}.debug\"
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
  install(FILES ${KX_SYMBOLS_DIR}/${name}.debug DESTINATION ${destination} COMPONENT Symbols)
endfunction()
