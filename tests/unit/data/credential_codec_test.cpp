// The credential codec of the database login.
#include "data/credential_codec.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "data/U_Data.h"

namespace ledg {
namespace {

TEST(CredentialCodec, RoundTripsEveryByteWithACyclicKey) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    for (const std::string key : {"kavu", "brixot", "k"}) {
        EXPECT_EQ(data::codec_bytes(false, key, data::codec_bytes(true, key, all)), all);
    }
    EXPECT_EQ(data::codec_bytes(true, "kavu", ""), "");
    EXPECT_THROW(data::codec_bytes(true, "", "x"), std::invalid_argument);
    // The key repeats from its first byte: byte 5 uses the key's first byte, as byte 1 does,
    // and the position term moves it by 4.
    const std::string e = data::codec_bytes(true, "abcd", "xxxxx");
    EXPECT_EQ(static_cast<unsigned char>(e[4]), static_cast<unsigned char>(e[0]) + 4);
    EXPECT_EQ(data::credential_codec(data::CodecDirection::Decode, "kavu",
                                     data::codec_bytes(true, "kavu", "Jelszo1")),
              L"Jelszo1");
}

}  // namespace
}  // namespace ledg
