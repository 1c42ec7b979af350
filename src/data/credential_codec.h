// The byte codec of the stored database credentials: each byte shifted by the key's bytes
// (repeated from the first), a length-and-position term and the codec's constant addend.
#pragma once

#include <string>
#include <string_view>

namespace ledg::data {

// Encodes (encode true) or decodes data with key; raises std::invalid_argument for an empty
// key. Decoding the encoded bytes with the same key gives the data back.
std::string codec_bytes(bool encode, std::string_view key, std::string_view data);

}  // namespace ledg::data
