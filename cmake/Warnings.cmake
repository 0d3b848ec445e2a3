# Warnings on for every target of the project. They are errors only where
# the builder asks (CMAKE_COMPILE_WARNING_AS_ERROR, on in the presets), so
# that a newer compiler cannot break somebody else's build.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
                      $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor> -Wcast-qual -Wformat=2)
endif()
