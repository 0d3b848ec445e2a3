# Where each piece lies, in the build tree and once installed.
#
# The library an integrator ships goes where the platform keeps libraries.
# The tools keep a copy of it, with the stand-in module library, in a folder
# of their own: the stand-in must never land where a host looks for its own
# module library.
if(WIN32)
  set(KX_LIBRARY_DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(KX_TOOLS_BINDIR tools)
  set(KX_TOOLS_LIBDIR tools)
else()
  set(KX_LIBRARY_DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set(KX_TOOLS_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(KX_TOOLS_LIBDIR ${CMAKE_INSTALL_LIBDIR}/kxmorvver)
endif()

# How portalver finds the library from its own folder, installed or built.
cmake_path(ABSOLUTE_PATH KX_TOOLS_BINDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE kx_bindir)
cmake_path(ABSOLUTE_PATH KX_TOOLS_LIBDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE kx_libdir)
file(RELATIVE_PATH KX_LIBRARY_FROM_TOOLS ${kx_bindir} ${kx_libdir})

# The build tree has the installed tools' shape, so that every program runs
# where it was built.
if(WIN32)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
else()
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${KX_TOOLS_BINDIR})
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${KX_TOOLS_LIBDIR})
endif()
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/archive)
