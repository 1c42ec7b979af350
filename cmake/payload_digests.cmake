# Records the SHA-256 of every payload file, one line "<resource> <hex>" each. The updater gives
# these as the hash of a file that it has compared byte for byte with its resource, so the
# update does not spend its time hashing 27 MB.
#   cmake -DOUT=<file> -DPAIRS=<resource>|<path>|<resource>|<path>... -P payload_digests.cmake
string(REPLACE "|" ";" pairs "${PAIRS}")
set(text "")
while(pairs)
  list(POP_FRONT pairs resource path)
  file(SHA256 "${path}" digest)
  string(APPEND text "${resource} ${digest}\n")
endwhile()
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
