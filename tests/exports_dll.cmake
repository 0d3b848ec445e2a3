# Fails unless the DLL at LIBRARY is named KxMorvVer.dll in its export table
# and exports getPortalInVersion alone, by name, as ordinal 1; and unless it
# imports no DLL of COM.
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${LIBRARY}")
endif()
string(REGEX MATCH "Name[ \t]+[0-9a-fA-F]+[ \t]+([^\n]+)" _ "${dump}")
set(name "${CMAKE_MATCH_1}")
string(REGEX MATCH "Ordinal Base[ \t]+([0-9]+)" _ "${dump}")
set(base "${CMAKE_MATCH_1}")
string(REGEX MATCH "Export Address Table -- Ordinal Base [0-9]+\n(([ \t]+\\[[^\n]*\n)*)" _ "${dump}")
string(REGEX MATCHALL "[^\n]+" addresses "${CMAKE_MATCH_1}")
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([ \t]+\\[[^\n]*\n)*)" _ "${dump}")
string(STRIP "${CMAKE_MATCH_1}" names)
list(LENGTH addresses count)
if(NOT name STREQUAL "KxMorvVer.dll" OR NOT base STREQUAL "1" OR NOT count EQUAL 1
   OR NOT names MATCHES "^\\[ *0\\] getPortalInVersion$")
  message(FATAL_ERROR "${LIBRARY}: export table named [${name}], ordinal base [${base}], "
                      "${count} addresses, names [${names}]; expected KxMorvVer.dll, 1, 1, getPortalInVersion")
endif()

# It reads XML with the parser linked into it: no DLL of COM's is imported.
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
foreach(import IN LISTS imports)
  string(TOLOWER "${import}" import)
  if(import MATCHES "dll name: (ole32|oleaut32|combase|msxml[0-9]*)\\.dll")
    message(FATAL_ERROR "${LIBRARY} imports ${CMAKE_MATCH_1}.dll; its imports: ${imports}")
  endif()
endforeach()
if(NOT imports)
  message(FATAL_ERROR "no imports read from ${LIBRARY}")
endif()
