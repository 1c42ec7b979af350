// SHA-256 of a byte stream, for telling whether a file on disk holds exactly the bytes that were
// meant for it. Uses the processor's SHA instructions where it has them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <optional>
#include <string>
#include <string_view>

namespace ledg {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
  public:
    // Portable leaves the processor's SHA instructions unused (for comparing the two).
    enum class Engine { Best, Portable };
    explicit Sha256(Engine engine = Engine::Best);
    void update(std::span<const std::byte> data);
    // The digest of everything given so far; the object is then spent.
    Sha256Digest finish();

  private:
    void blocks(const std::uint8_t* data, std::size_t count);

    Engine engine_;
    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pending_size_ = 0;
    std::uint64_t total_ = 0;
};

Sha256Digest sha256(std::span<const std::byte> data);

// Lower-case hexadecimal, 64 characters.
std::string to_hex(const Sha256Digest& digest);
// The digest of 64 hexadecimal digits (either case); nothing for any other text.
std::optional<Sha256Digest> from_hex(std::string_view text);

}  // namespace ledg
