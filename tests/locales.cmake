# Generates the locales that the locale tests run portalver in, into DIR:
# those named in LOCALES, else every one but GB18030's, whose character map
# takes longer than all the others together and is made in a test of its own.
file(MAKE_DIRECTORY ${DIR})
if(NOT DEFINED LOCALES)
  set(LOCALES fr_FR.ISO-8859-1 zh_CN.GBK ja_JP.SHIFT_JIS ko_KR.EUC-KR zh_TW.BIG5 ja_JP.EUC-JP)
endif()
# Shift_JIS holds ASCII's 0x5C and 0x7E as other characters, of which
# localedef warns; the locale is made all the same.
foreach(locale IN LISTS LOCALES)
  string(REGEX MATCH "^[^.]+" input ${locale})
  string(REGEX MATCH "[^.]+$" charmap ${locale})
  execute_process(COMMAND localedef --no-warnings=ascii -i ${input} -f ${charmap} ${DIR}/${locale} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "localedef ${locale}: ${err}")
  endif()
endforeach()
