# The same sources give the same bytes from any folder: no build or source
# path in the objects, and no link time stamp in a Windows image.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
# Run paths in the build tree relative to the module, not to the folder.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
