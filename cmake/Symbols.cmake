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
  # gdb and debuginfod look a debug file up by the binary's build ID, under
  # .build-id/ of a debug file directory: the symbols package is one, where
  # it lies, with a link there to each file. The same library shipped twice
  # has one entry. A Windows image has no build ID.
  if(NOT WIN32)
    install(CODE "
      execute_process(COMMAND \"${CMAKE_READELF}\" -n \"${KX_SYMBOLS_DIR}/${name}.debug\"
                      OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
      if(NOT notes MATCHES \"Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)\")
        message(FATAL_ERROR \"${name}.debug has no build ID\")
      endif()
      set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/.build-id/\${CMAKE_MATCH_1}/\${CMAKE_MATCH_2}.debug\")
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/.build-id/\${CMAKE_MATCH_1}\")
      file(REMOVE \"\${link}\")
      file(CREATE_LINK \"../../${destination}/${name}.debug\" \"\${link}\" SYMBOLIC)" COMPONENT Symbols)
  endif()
endfunction()
