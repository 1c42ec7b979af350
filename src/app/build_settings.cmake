# Build settings of the program's name and version: one place for the version resource
# (resources/version.rc), the main window's caption, the parameter list and the log's start
# line. They reach the code through the generated header app/build_version.h (seen by app and
# by the version resource).
set(LEDG_PRODUCT_NAME "Ledgora+" CACHE STRING "The program's product name")
set(LEDG_FILE_DESCRIPTION "Ledgora+ verzió frissítés" CACHE STRING
    "The program's description: the version resource's and the caption's")
set(LEDG_ORIGINAL_FILENAME "javit.exe" CACHE STRING "The program's file name")
set(LEDG_VERSION_NUMBERS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${PROJECT_VERSION_TWEAK}")
# The caption shows the version as a date, with two-digit month and day: 2026.01.21.
function(ledg_two_digits out value)
  if(value LESS 10)
    set(value 0${value})
  endif()
  set(${out} ${value} PARENT_SCOPE)
endfunction()
ledg_two_digits(month ${PROJECT_VERSION_MINOR})
ledg_two_digits(day ${PROJECT_VERSION_PATCH})
set(LEDG_VERSION_DATE "${PROJECT_VERSION_MAJOR}.${month}.${day}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_version.h.in
               ${CMAKE_BINARY_DIR}/generated/ledg_app/app/build_version.h @ONLY)
