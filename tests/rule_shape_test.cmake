# What each generator's rules declare as their output, checked in script
# mode, since most of these generators cannot run here:
#   cmake -P tests/rule_shape_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/QuorvaneUniformTable.cmake)

set(expected
  "Ninja=header" "Ninja Multi-Config=header"
  "Unix Makefiles=stamp" "MinGW Makefiles=stamp" "MSYS Makefiles=stamp"
  "NMake Makefiles=stamp" "NMake Makefiles JOM=stamp" "Watcom WMake=stamp"
  "Visual Studio 17 2022=stamp" "Visual Studio 16 2019=stamp" "Visual Studio 15 2017=stamp"
  "Xcode=stamp" "Green Hills MULTI=stamp")
set(failed FALSE)
foreach(pair IN LISTS expected)
  string(FIND "${pair}" "=" cut REVERSE)
  string(SUBSTRING "${pair}" 0 ${cut} generator)
  math(EXPR after "${cut} + 1")
  string(SUBSTRING "${pair}" ${after} -1 want)
  _quorvane_rule_shape("${generator}" got)
  if(NOT got STREQUAL want)
    message(SEND_ERROR "${generator}: the rules declare the ${got}, expected the ${want}")
    set(failed TRUE)
  endif()
endforeach()
if(NOT failed)
  message(STATUS "rule shapes as expected for every generator listed")
endif()
