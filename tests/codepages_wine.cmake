# portalver.exe (PORTALVER) as a host whose ANSI code page is double-byte,
# which Wine takes from each process's locale: a module path whose file
# name ends in a trail byte 0x5C (乗 in GBK, 表 in Shift_JIS) names that file
# under code pages 936 and 932, and a file whose name is cut at that byte
# under 1252. In a prefix of its own (PREFIX), started and stopped here, so
# that no other test's program shares its locale; the installation goes in
# DIR.
cmake_minimum_required(VERSION 3.25)
set(env ${CMAKE_COMMAND} -E env "WINEPREFIX=${PREFIX}" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)

# locale, the character's two bytes in its code page, the character in
# UTF-8 as the portal version file lists it, the answer expected.
function(expect locale lead trail utf8 answer)
  string(ASCII ${lead} ${trail} character)
  set(main "${DIR}/${locale}/AppComs/Main")
  file(MAKE_DIRECTORY "${main}")
  file(WRITE "${main}/KXStatic.cfg" "[StaticInfo]\n")
  file(WRITE "${main}/SubApps.ini" "[SubApps]\nM=C:\\P\\${character}.dll\n")
  file(WRITE "${main}/PortalVer.cfg" "<r><m name=\"${utf8}.dll\" ver=\"2\"/></r>")
  execute_process(COMMAND ${env} "LC_ALL=${locale}" /usr/bin/wine "${PORTALVER}" "Z:${DIR}/${locale}"
                  INPUT_FILE /dev/null OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REPLACE "\r" "" out "${out}")
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "${answer}\n")
    message(SEND_ERROR "LC_ALL=${locale}: status ${rc}, answer [${out}], expected ${answer}: ${err}")
  endif()
endfunction()

file(REMOVE_RECURSE "${DIR}")
expect(zh_CN.UTF-8 129 92 "乗" 2)
expect(ja_JP.UTF-8 149 92 "表" 2)
# Under a single-byte code page the same bytes name the file ".dll".
expect(en_US.UTF-8 149 92 "表" 1)
execute_process(COMMAND ${env} /usr/bin/wineserver -k INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
