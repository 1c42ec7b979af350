#include "data/credential_codec.h"

#include <stdexcept>

#include "data/build_secrets.h"

namespace ledg::data {

std::string codec_bytes(bool encode, std::string_view key, std::string_view data) {
    if (key.empty()) throw std::invalid_argument("credential codec: empty key");
    const long long a = build::kCodecAddend;
    const long long l = static_cast<long long>(key.size());
    std::string out;
    out.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        const long long p = static_cast<long long>(i) + 1;
        const long long r = static_cast<unsigned char>(key[i % key.size()]) % build::kCodecModulus;
        const long long d = static_cast<unsigned char>(data[i]);
        const long long v = encode ? d - a - l + p - r : d + a + l - p + r;
        out.push_back(static_cast<char>(static_cast<unsigned char>(((v % 256) + 256) % 256)));
    }
    return out;
}

}  // namespace ledg::data
