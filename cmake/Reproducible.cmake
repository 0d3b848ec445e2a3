# The same sources give the same bytes from any folder: no build or source
# path in the objects, and no link time stamp in a Windows image.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
else()
  # A build ID, which gdb and debuginfod find the debug file by; a hash of
  # the image, so the same bytes give the same ID.
  add_link_options(LINKER:--build-id=sha1)
endif()
# Run paths in the build tree relative to the module, not to the folder.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

# A build made before the system's Debian packages changed is built again
# from scratch: dpkg keeps the times of the files it installs, so an
# upgraded header can look older than the objects built from the one it
# replaced, and the build tool would keep them.
find_program(KX_DPKG_QUERY dpkg-query)
if(KX_DPKG_QUERY)
  execute_process(COMMAND ${KX_DPKG_QUERY} -W "-f=\${Package}:\${Architecture} \${Version} \${db:Status-Abbrev}\n"
                  OUTPUT_VARIABLE kx_packages RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0)
    string(SHA256 kx_packages "${kx_packages}")
    if(DEFINED KX_SYSTEM_PACKAGES AND NOT KX_SYSTEM_PACKAGES STREQUAL kx_packages)
      message(STATUS "The system's packages changed since this folder was built: building everything again")
      file(GLOB_RECURSE kx_objects ${CMAKE_BINARY_DIR}/*${CMAKE_CXX_OUTPUT_EXTENSION} ${CMAKE_BINARY_DIR}/*.o)
      if(kx_objects)
        file(REMOVE ${kx_objects})
      endif()
    endif()
    set(KX_SYSTEM_PACKAGES ${kx_packages} CACHE INTERNAL "The system's Debian packages when CMake last ran")
  endif()
endif()

# The programs and files the build runs and reads that are not the
# project's, written for BUILDINFO once the whole project is configured (the
# resource compiler, libxml2 and the runtime DLLs are found after this file):
# the Debian packages they come from decide the bytes.
function(kx_record_toolchain)
  set(files ${CMAKE_CXX_COMPILER} ${CMAKE_LINKER} ${CMAKE_AR} ${CMAKE_RANLIB} ${CMAKE_OBJCOPY} ${CMAKE_STRIP}
            ${CMAKE_RC_COMPILER} ${CMAKE_MAKE_PROGRAM} ${CMAKE_COMMAND} ${CMAKE_ROOT}/Modules/CPack.cmake
            ${KX_RUNTIME_DLLS})
  if(LIBXML2_INCLUDE_DIR)
    list(APPEND files ${LIBXML2_INCLUDE_DIR}/libxml/xmlversion.h ${LIBXML2_LIBRARY})
  endif()
  if(WIN32)
    # It unpacks libxml2's Debian source for the DLL, of the revision of the
    # installed libxml2-dev.
    find_program(KX_DPKG_SOURCE dpkg-source)
    list(APPEND files ${KX_DPKG_SOURCE} /usr/include/libxml2/libxml/xmlversion.h)
  endif()
  list(FILTER files INCLUDE REGEX "^/")
  list(JOIN files "\n" files)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/buildinfo/toolchain
       CONTENT "compiler ${CMAKE_CXX_COMPILER}\nwindows ${WIN32}\n${files}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kx_record_toolchain)
