# Fails unless the newest entry of CHANGELOG is VERSION.
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${CHANGELOG}" headings REGEX "^## ")
list(GET headings 0 newest)
if(NOT newest MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+)( |$)" OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the newest entry is [${newest}], expected version ${VERSION}")
endif()
