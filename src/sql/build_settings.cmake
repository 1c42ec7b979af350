# Build setting of the report hand-over: whether unexpected database errors go to the report
# outbox without asking. It reaches the code through the generated header
# sql/report_build_settings.h (seen by sql only).
option(LEDG_REPORT_AUTO_SEND "Hand unexpected database errors to the report outbox" OFF)
if(LEDG_REPORT_AUTO_SEND)
  set(LEDG_REPORT_AUTO_SEND_VALUE true)
else()
  set(LEDG_REPORT_AUTO_SEND_VALUE false)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/report_build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/ledg_sql/sql/report_build_settings.h
               @ONLY)
