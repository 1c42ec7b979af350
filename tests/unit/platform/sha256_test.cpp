// SHA-256 against the published test vectors, in both engines and with the input cut anywhere.
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledg {
namespace {

// Passes the text to one hasher in pieces of the given size and returns the digest in hex. The
// piece size must not be 0, or the loop would never advance. Empty text makes no update call, so
// finish alone gives its digest.
std::string hash_of(const std::string& text, Sha256::Engine engine, std::size_t piece) {
    Sha256 h(engine);
    const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        h.update(bytes.subspan(at, std::min(piece, bytes.size() - at)));
    return to_hex(h.finish());
}

// The 56-byte input matters for padding: the marker byte and the 8-byte length no longer fit
// behind it in one 64-byte block, so a second block is needed.
TEST(Sha256, PublishedVectorsInBothEnginesAndAnyPieces) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        for (auto engine : {Sha256::Engine::Best, Sha256::Engine::Portable})
            for (std::size_t piece :
                 {std::size_t(1), std::size_t(63), std::size_t(64), std::size_t(1000000)})
                EXPECT_EQ(hash_of(c.input, engine, piece), c.digest)
                    << c.input.size() << " bytes in pieces of " << piece;
}

// Every length around the block and padding boundaries: both engines agree.
TEST(Sha256, EnginesAgreeOnEveryLengthAroundTheBlockSize) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        // The two sides are also cut differently: sevens on one, a single update on the other,
        // since no text here exceeds 299 bytes.
        EXPECT_EQ(hash_of(text, Sha256::Engine::Best, 7),
                  hash_of(text, Sha256::Engine::Portable, 300))
            << i;
        // The cast keeps the low byte, so i = 7 gives 270 and stores 14.
        text += static_cast<char>(i * 37 + 11);
    }
}

}  // namespace
}  // namespace ledg
