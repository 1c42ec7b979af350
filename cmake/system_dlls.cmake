# The Windows DLLs that the layers call, as targets named ledg_dll_<name>. Most are linked as
# usual; those the program needs only after its main window is on screen (the database
# client, the shell, COM, the common controls, transparent drawing) are delay-loaded: each is
# loaded at the first call of one of its functions, so that starting the program does not pay
# for loading and initialising them (bench/README.md, start-up).
set(LEDG_DELAY_LOADED_DLLS comctl32 msimg32 ole32 odbc32 shell32 shlwapi)
set(LEDG_LOADED_DLLS advapi32 gdi32 kernel32 user32 uuid)

foreach(dll IN LISTS LEDG_LOADED_DLLS)
  add_library(ledg_dll_${dll} INTERFACE)
  target_link_libraries(ledg_dll_${dll} INTERFACE ${dll})
endforeach()

set(kill_at "")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(kill_at -DKILL_AT=1 -DOBJCOPY=${CMAKE_OBJCOPY})
endif()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/delay_import)
foreach(dll IN LISTS LEDG_DELAY_LOADED_DLLS)
  find_library(LEDG_IMPORT_LIB_${dll} NAMES lib${dll}.a REQUIRED)
  set(delay_lib ${CMAKE_BINARY_DIR}/delay_import/lib${dll}_delay.a)
  add_custom_command(
    OUTPUT ${delay_lib}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL}
            -DIMPORT_LIB=${LEDG_IMPORT_LIB_${dll}} -DDLL=${dll}.dll -DOUT=lib${dll}_delay.a
            ${kill_at} -P ${CMAKE_CURRENT_LIST_DIR}/delay_import.cmake
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/delay_import.cmake ${LEDG_IMPORT_LIB_${dll}}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/delay_import
    COMMENT "Delay-load import library of ${dll}.dll"
    VERBATIM)
  add_custom_target(ledg_delay_import_${dll} DEPENDS ${delay_lib})
  add_library(ledg_dll_${dll} INTERFACE)
  add_dependencies(ledg_dll_${dll} ledg_delay_import_${dll})
  target_link_libraries(ledg_dll_${dll} INTERFACE ${delay_lib} delayimp)
endforeach()
