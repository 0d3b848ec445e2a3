# Every file that a page of the docs cites is in the source tree: a path
# of the repository's, quoted or in prose, and every link to another page,
# with the heading it points at.
#   -DSOURCE=the project
cmake_minimum_required(VERSION 3.25)

set(pages README.md SECURITY.md CHANGELOG.md bench/README.md)
file(GLOB docs RELATIVE "${SOURCE}" "${SOURCE}/docs/*.md")
# The notes that ship with the tools, wherever they live.
file(GLOB notes RELATIVE "${SOURCE}" "${SOURCE}/tools/README*" "${SOURCE}/standin/README*" "${SOURCE}/standin/*.md")
if(NOT docs OR NOT notes)
  message(FATAL_ERROR "no pages under docs/ (${docs}), or no notes of the tools (${notes})")
endif()
list(APPEND pages ${docs} ${notes})

# A path is cited from its top-level folder on, so that one inside a build
# folder or a package (build/win32/bin/, C:\Kx\) is none of these.
set(top "(docs|tests|src|platform|tools|standin|bench|fuzz|cmake|scripts|examples|include)")
set(path_char "A-Za-z0-9_.*/+-")

# The anchors that the headings of a page give, as the forge makes them:
# lower case, punctuation dropped, each blank a hyphen.
function(anchors_of page out)
  file(READ "${SOURCE}/${page}" text)
  string(REPLACE ";" "" text "${text}")
  string(REPLACE "[" "" text "${text}")
  string(REPLACE "]" "" text "${text}")
  string(REGEX MATCHALL "\n#+ [^\n]*" headings "\n${text}")
  set(result "")
  foreach(heading IN LISTS headings)
    string(REGEX REPLACE "^\n#+ " "" heading "${heading}")
    string(STRIP "${heading}" heading)
    string(TOLOWER "${heading}" heading)
    string(REGEX REPLACE "[!\"#$%&'()*+,./:<=>?@^`{|}~]" "" heading "${heading}")
    string(REPLACE " " "-" heading "${heading}")
    list(APPEND result "${heading}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

set(missing "")
set(cited 0)
foreach(page IN LISTS pages)
  if(NOT EXISTS "${SOURCE}/${page}")
    list(APPEND missing "the page ${page} itself")
    continue()
  endif()
  file(READ "${SOURCE}/${page}" text)
  # A CMake list keeps a semicolon between brackets, so the brackets of
  # a link would join its neighbours into one element.
  string(REPLACE "[" "{" text "${text}")
  string(REPLACE "]" "}" text "${text}")
  string(REPLACE ";" "," text "${text}")
  get_filename_component(folder "${page}" DIRECTORY)

  # Links, relative to the page's own folder.
  string(REGEX MATCHALL "}\\([^)\n]+\\)" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^}\\((.*)\\)$" "\\1" target "${link}")
    if(target MATCHES "^[a-z]+:")
      continue()
    endif()
    math(EXPR cited "${cited} + 1")
    set(anchor "")
    if(target MATCHES "^([^#]*)#(.+)$")
      set(target "${CMAKE_MATCH_1}")
      set(anchor "${CMAKE_MATCH_2}")
    endif()
    if(target STREQUAL "")
      set(file "${page}")
    elseif(folder)
      cmake_path(NORMAL_PATH folder)
      set(file "${folder}/${target}")
    else()
      set(file "${target}")
    endif()
    cmake_path(NORMAL_PATH file)
    if(NOT EXISTS "${SOURCE}/${file}")
      list(APPEND missing "${page}: the link to ${target} (${file})")
    elseif(anchor AND file MATCHES "\\.md$")
      anchors_of("${file}" anchors)
      if(NOT anchor IN_LIST anchors)
        list(APPEND missing "${page}: the link to ${target}#${anchor}, a heading that ${file} lacks")
      endif()
    endif()
  endforeach()

  # Paths of the repository's, wherever they stand: in backquotes, in a
  # block of commands or output, in prose. A path ends where its characters
  # do (at a blank, a backquote, a backslash, a colon); a full stop or comma
  # after it ends the sentence.
  string(REGEX MATCHALL "[^A-Za-z0-9_/\\\\-]${top}/[${path_char}]*" paths "\n${text}")
  foreach(path IN LISTS paths)
    string(SUBSTRING "${path}" 1 -1 path)
    string(REGEX REPLACE "[.,]+$" "" path "${path}")
    # What a build makes is never in the source tree: a binary named inside
    # a package (tools/portalver.exe) is the package's, not a source file.
    if(path MATCHES "\\.(exe|dll|so|so\\.[0-9.]+|debug|a)$")
      continue()
    endif()
    math(EXPR cited "${cited} + 1")
    if(path MATCHES "[*]")
      file(GLOB found "${SOURCE}/${path}")
      if(NOT found)
        list(APPEND missing "${page}: ${path}, which matches nothing")
      endif()
    elseif(NOT EXISTS "${SOURCE}/${path}")
      list(APPEND missing "${page}: ${path}")
    endif()
  endforeach()
endforeach()

# A page set that cites nothing would pass by reading nothing.
if(cited LESS 50)
  message(FATAL_ERROR "only ${cited} citations found in ${pages}: the pages were not read as written")
endif()
if(missing)
  list(REMOVE_DUPLICATES missing)
  list(JOIN missing "\n  " shown)
  message(FATAL_ERROR "cited, but not in the source tree:\n  ${shown}")
endif()
list(JOIN pages ", " pages)
message(STATUS "${cited} citations in ${pages}, each in the source tree")
