# The hardening of every image that the integrator's and the tools' packages
# ship (unpacked under ROOTS by the test `packages`), read from the files
# themselves with READELF or OBJDUMP. Linux (PLATFORM posix): full RELRO
# (a GNU_RELRO segment and immediate binding), the stack protector, and
# glibc's checked functions: imported, or where the compiler could check
# every call itself, their headers in the line table of the image's debug
# file (under SYMBOLS). Windows: ASLR
# (DYNAMIC_BASE), NX_COMPAT and NO_SEH, no structured exception handler
# registered anywhere in the code, which NO_SEH would make a crash, and the
# stack protector, linked in (its symbol in the image's debug file),
# importing no DLL of its own; and the integrator's KxMorvVer.dll within its
# size. The runtime DLLs that ship beside them on Windows are Debian's, not
# rebuilt, and the notes and SECURITY.md say what they have: each is checked
# to be exactly that, so that a change of Debian's build either way is seen
# and the statement made true again.
cmake_minimum_required(VERSION 3.25)

# The runtime DLLs as Debian builds them: DllCharacteristics 0x140
# (DYNAMIC_BASE and NX_COMPAT, with relocations for ASLR to apply), neither
# NO_SEH nor a load configuration (so no SafeSEH table), no SEH handler
# registered in their code, and no stack protector.
set(runtime_dlls libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
set(runtime_characteristics 00000140)

# The Windows DLL carries its own libxml2: a module of the parser linked in
# unasked, or a static runtime, shows first as the shipped (stripped) DLL
# grown past this many bytes. The integrator's package is the first root.
set(library_limit 600000)
if(PLATFORM STREQUAL "win32")
  list(GET ROOTS 0 package)
  set(library "${package}/bin/KxMorvVer.dll")
  if(NOT EXISTS "${library}")
    message(FATAL_ERROR "the integrator's package holds no ${library}")
  endif()
  file(SIZE "${library}" size)
  if(size GREATER library_limit)
    message(FATAL_ERROR "${library} is ${size} bytes, more than the ${library_limit} the shipped library may take")
  endif()
  message(STATUS "${library}: ${size} bytes, within ${library_limit}")
endif()

# The debug file of image, which the symbols package holds at the image's
# place below the root that it lies under; empty where it lies under none.
function(debug_file image out)
  set(debug "")
  foreach(root IN LISTS ROOTS)
    cmake_path(IS_PREFIX root "${image}" NORMALIZE under)
    if(under)
      file(RELATIVE_PATH debug "${root}" "${image}")
      set(debug "${SYMBOLS}/${debug}.debug")
    endif()
  endforeach()
  set(${out} "${debug}" PARENT_SCOPE)
endfunction()

set(images "")
set(runtime "")
foreach(root IN LISTS ROOTS)
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*")
  foreach(file IN LISTS files)
    cmake_path(GET file FILENAME name)
    if(IS_SYMLINK "${file}")
      continue()
    endif()
    if(PLATFORM STREQUAL "win32" AND name IN_LIST runtime_dlls)
      list(APPEND runtime "${file}")
    elseif(name MATCHES "\\.(dll|exe|so|so\\.[0-9]+)$" OR name STREQUAL "portalver")
      list(APPEND images "${file}")
    endif()
  endforeach()
endforeach()

# The runtime DLLs, in each of the packages that ship them, as stated.
if(PLATFORM STREQUAL "win32")
  list(LENGTH runtime count)
  list(LENGTH runtime_dlls expected)
  list(LENGTH ROOTS roots)
  math(EXPR expected "${expected} * ${roots}")
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "found ${count} runtime DLLs under [${ROOTS}], expected ${expected}: [${runtime}]")
  endif()
  foreach(dll IN LISTS runtime)
    set(differs "")
    execute_process(COMMAND "${OBJDUMP}" -p "${dll}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
    if(NOT headers MATCHES "\nDllCharacteristics[ \t]+([0-9a-fA-F]+)\r?\n")
      message(FATAL_ERROR "${dll}: no DllCharacteristics in its headers")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL runtime_characteristics)
      list(APPEND differs "DllCharacteristics 0x${CMAKE_MATCH_1}, not 0x${runtime_characteristics}")
    endif()
    if(NOT headers MATCHES "\nEntry a [0-9a-fA-F]+ 00000000 Load Configuration Directory")
      list(APPEND differs "a load configuration (a SafeSEH table, maybe)")
    endif()
    if(headers MATCHES "\nEntry 5 [0-9a-fA-F]+ 00000000 Base Relocation Directory")
      list(APPEND differs "no relocations, so no ASLR")
    endif()
    execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${dll}" OUTPUT_VARIABLE code COMMAND_ERROR_IS_FATAL ANY)
    if(code MATCHES "mov +%[a-z]+,%fs:0x0\n")
      list(APPEND differs "an SEH handler registered through fs:0")
    endif()
    # Debian's DLLs keep their symbol tables, which their debug files hold
    # too: the stack protector's absence is read there.
    debug_file("${dll}" debug)
    execute_process(COMMAND "${NM}" "${debug}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    if(NOT symbols MATCHES " T ___chkstk_ms\n")
      message(FATAL_ERROR "${debug} has no symbol table to read the stack protector from")
    endif()
    if(symbols MATCHES " T ___stack_chk_fail\n" OR headers MATCHES "DLL Name: libssp")
      list(APPEND differs "the stack protector")
    endif()
    if(differs)
      message(FATAL_ERROR "${dll} is not as the notes and SECURITY.md say Debian builds it: it has ${differs}. "
                          "Say what it has now, there and here.")
    endif()
    message(STATUS "${dll}: as Debian builds it (DllCharacteristics 0x140, no NO_SEH, no SafeSEH table)")
  endforeach()
endif()
list(LENGTH images count)
if(count LESS 3)
  message(FATAL_ERROR "found too few images to check under [${ROOTS}]: [${images}]")
endif()

foreach(image IN LISTS images)
  set(missing "")
  debug_file("${image}" debug)
  if(PLATFORM STREQUAL "win32")
    execute_process(COMMAND "${OBJDUMP}" -p "${image}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
    foreach(flag IN ITEMS DYNAMIC_BASE NX_COMPAT NO_SEH)
      if(NOT headers MATCHES "\n[ \t]+${flag}\r?\n")
        list(APPEND missing ${flag})
      endif()
    endforeach()
    # An i386 SEH frame is registered by storing its address in fs:0.
    execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${image}" OUTPUT_VARIABLE code COMMAND_ERROR_IS_FATAL ANY)
    if(code MATCHES "mov +%[a-z]+,%fs:0x0\n")
      list(APPEND missing "no SEH handler (one is registered through fs:0)")
    endif()
    if(headers MATCHES "DLL Name: (libssp[^\n]*)")
      list(APPEND missing "a stack protector without a DLL (imports ${CMAKE_MATCH_1})")
    endif()
    execute_process(COMMAND "${NM}" "${debug}" OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT symbols MATCHES " T ___stack_chk_fail\n")
      list(APPEND missing "stack protector (no __stack_chk_fail in ${debug})")
    endif()
  else()
    execute_process(COMMAND "${READELF}" -W -l -d --dyn-syms -n "${image}" OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
    if(NOT dump MATCHES "\n +GNU_RELRO ")
      list(APPEND missing "RELRO")
    endif()
    if(NOT dump MATCHES "\\((FLAGS)\\)[^\n]*BIND_NOW" AND NOT dump MATCHES "\\(FLAGS_1\\)[^\n]*NOW")
      list(APPEND missing "BIND_NOW")
    endif()
    if(NOT dump MATCHES " UND __stack_chk_fail(@|\n)")
      list(APPEND missing "stack protector (__stack_chk_fail)")
    endif()
    if(NOT dump MATCHES " UND __[a-z]+_chk(@|\n)")
      execute_process(COMMAND "${READELF}" -W --debug-dump=line "${debug}" OUTPUT_VARIABLE lines ERROR_QUIET)
      if(NOT lines MATCHES "[a-z]+_fortified\\.h|stdio2\\.h")
        list(APPEND missing "_FORTIFY_SOURCE (no checked function imported, none of its headers in ${debug})")
      endif()
    endif()
  endif()
  if(missing)
    message(FATAL_ERROR "${image} lacks: ${missing}")
  endif()
  message(STATUS "${image}: hardened")
endforeach()
