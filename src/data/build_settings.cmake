# Build settings of the database login: the credential codec's constants, the built-in encoded
# default password and the session's remote secrets. They reach the code only through the
# generated header data/build_secrets.h (seen by the data module's layer only) and are never
# shown or logged.
set(LEDG_CODEC_ADDEND 3 CACHE STRING "Credential codec: the addend A (small positive whole number)")
set(LEDG_CODEC_MODULUS 7 CACHE STRING "Credential codec: the modulus M (small positive whole number)")
set(LEDG_DB_DEFAULT_PASSWORD_ENCODED "CVikvZ" CACHE STRING
    "Database password used when the registry has none, in the codec's encoded form (key kavu)")
set(LEDG_DB_REMOTE_SIGNATURE "ledg-remote-1" CACHE STRING "Signature text the database server expects")
set(LEDG_DB_REMOTE_ENCRYPTION_PASSWORD "brunqalixde" CACHE STRING "Encryption password of the server link")

function(ledg_c_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
ledg_c_string(LEDG_DB_DEFAULT_PASSWORD_ENCODED_C "${LEDG_DB_DEFAULT_PASSWORD_ENCODED}")
ledg_c_string(LEDG_DB_REMOTE_SIGNATURE_C "${LEDG_DB_REMOTE_SIGNATURE}")
ledg_c_string(LEDG_DB_REMOTE_ENCRYPTION_PASSWORD_C "${LEDG_DB_REMOTE_ENCRYPTION_PASSWORD}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_secrets.h.in
               ${CMAKE_BINARY_DIR}/generated/ledg_data/data/build_secrets.h @ONLY)
