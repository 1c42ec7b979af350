# Makes a delay-load import library of a system DLL from its ordinary import library: a
# program linked with it loads the DLL at the first call of one of its functions instead of
# when the program starts (see cmake/system_dlls.cmake).
#   cmake -DNM=<nm> -DDLLTOOL=<dlltool> -DIMPORT_LIB=<libx.a> -DDLL=<x.dll> -DOUT=<libx_delay.a>
#         [-DKILL_AT=1 -DOBJCOPY=<objcopy>] -P delay_import.cmake
# Every function of the import library is listed (data exports cannot be delay-loaded); with
# KILL_AT (32-bit) the stdcall decorations are kept for the program and left off the names
# looked up in the DLL, and the jump stubs are made weak (see the end).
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

# The 32-bit linker drops the jump stub of an import library's member when no object calls the
# function by its own name, only through its __imp_ pointer (as every function that the
# Windows headers declare dllimport is called). In an ordinary import library the stub is dead
# code then; in a delay-load library the pointer's first value is the address of that stub,
# which loads the DLL, so a dropped stub left a null pointer and the first call jumped to
# address 0 (PathIsRelativeW at the first /log= option, seen under 32-bit Wine). The linker
# only drops stubs that are strong definitions: weak ones stay.
if(KILL_AT)
  execute_process(COMMAND ${NM} -g --defined-only ${OUT} OUTPUT_VARIABLE stubs RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} ${OUT}: ${rc}")
  endif()
  string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\n]+" stubs "${stubs}")
  list(TRANSFORM stubs REPLACE "^[0-9a-fA-F]+ T " "")
  list(FILTER stubs EXCLUDE REGEX "_tailMerge_")
  list(JOIN stubs "\n" stub_lines)
  file(WRITE ${OUT}.stubs "${stub_lines}\n")
  execute_process(COMMAND ${OBJCOPY} --weaken-symbols=${OUT}.stubs ${OUT} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJCOPY} ${OUT}: ${rc}")
  endif()
endif()
