# JSON for the tools and their tests, through a header-only library. The
# cross-build takes its headers alone, never the build machine's whole
# /usr/include, whose C library headers would shadow the target's.
add_library(kx_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  find_path(KX_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(kx_json_dir ${CMAKE_BINARY_DIR}/json-include)
  file(MAKE_DIRECTORY ${kx_json_dir})
  file(CREATE_LINK ${KX_JSON_INCLUDE}/nlohmann ${kx_json_dir}/nlohmann SYMBOLIC)
  target_include_directories(kx_json SYSTEM INTERFACE ${kx_json_dir})
else()
  find_package(nlohmann_json 3 REQUIRED)
  target_link_libraries(kx_json INTERFACE nlohmann_json::nlohmann_json)
endif()
