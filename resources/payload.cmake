# Placeholder until the payload is embedded: a one-string resource object.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/payload.rc "STRINGTABLE\nBEGIN\n  1, \"payload\"\nEND\n")
add_library(ledg_payload_resources OBJECT ${CMAKE_CURRENT_BINARY_DIR}/payload.rc)
