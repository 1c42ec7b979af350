# Makes a delay-load import library of a system DLL from its ordinary import library: a
# program linked with it loads the DLL at the first call of one of its functions instead of
# when the program starts (see cmake/system_dlls.cmake).
#   cmake -DNM=<nm> -DDLLTOOL=<dlltool> -DIMPORT_LIB=<libx.a> -DDLL=<x.dll> -DOUT=<libx_delay.a>
#         [-DKILL_AT=1] -P delay_import.cmake
# Every function of the import library is listed (data exports cannot be delay-loaded); with
# KILL_AT (32-bit) the stdcall decorations are kept for the program and left off the names
# looked up in the DLL.
execute_process(COMMAND ${NM} -g --defined-only ${IMPORT_LIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} ${IMPORT_LIB}: ${rc}")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\n]+" functions "${symbols}")
set(names)
foreach(line IN LISTS functions)
  string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" name "${line}")
  if(KILL_AT)
    string(REGEX REPLACE "^_" "" name "${name}")
  endif()
  list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)
list(JOIN names "\n" exports)
file(WRITE ${OUT}.def "LIBRARY ${DLL}\nEXPORTS\n${exports}\n")
set(kill)
if(KILL_AT)
  set(kill -k)
endif()
# dlltool leaves an empty temporary file ("ccXXXXXX") behind for each assembler it runs: they go
# to a folder of its own, removed afterwards, not to the system's temporary folder.
set(scratch ${OUT}.tmp)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})
get_filename_component(scratch_path ${scratch} ABSOLUTE)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${scratch_path} ${DLLTOOL} ${kill}
                        --def ${OUT}.def --dllname ${DLL} --output-delaylib ${OUT}
                RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${scratch})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DLLTOOL} ${OUT}: ${rc}")
endif()
