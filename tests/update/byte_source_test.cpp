// The payload read through the program's own file instead of its mapped image: the same bytes in
// pieces of any size, and bytes that the file does not hold (the heap, zero-filled sections)
// read from memory.
#include "update/byte_source.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "update/payload.h"
#include "platform/win/handle.h"
#include "platform/win/image_file.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "support/temp_folder.h"

namespace ledg::update {
namespace {

std::wstring own_path() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return path;
}

std::vector<std::byte> read_at(const std::wstring& path, std::uint64_t offset, DWORD count) {
    win::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(file);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    ::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN);
    std::vector<std::byte> bytes(count);
    DWORD got = 0;
    EXPECT_TRUE(::ReadFile(file.get(), bytes.data(), count, &got, nullptr));
    bytes.resize(got);
    return bytes;
}

bool inside(std::span<const std::byte> piece, std::span<const std::byte> whole) {
    return piece.data() >= whole.data() && piece.data() < whole.data() + whole.size();
}

// Reads bytes through a source in pieces of size piece and checks each against memory; whether
// the pieces came from memory.
bool read_through(std::span<const std::byte> bytes, std::size_t piece) {
    ByteSource source(bytes);
    std::size_t at = 0;
    bool from_memory = true;
    for (auto p = source.next(piece); !p.empty(); p = source.next(piece)) {
        EXPECT_EQ(p.size(), std::min(piece, bytes.size() - at));
        EXPECT_EQ(std::memcmp(p.data(), bytes.data() + at, p.size()), 0) << "at " << at;
        from_memory = from_memory && inside(p, bytes);
        at += p.size();
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(source.remaining(), 0u);
    EXPECT_TRUE(source.next(piece).empty());
    return from_memory;
}

TEST(ImageFile, ResourcesLieInTheProgramsFile) {
    for (const wchar_t* name : {L"LEDGPRG", L"GYSE2026ZIP", L"INITXT"}) {
        SCOPED_TRACE(win::to_utf8(name));
        const auto bytes = resource_data(name);
        const auto range = win::image_file_range(bytes);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->path, own_path());
        const DWORD edge = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 4096));
        const auto head = read_at(range->path, range->offset, edge);
        const auto tail = read_at(range->path, range->offset + bytes.size() - edge, edge);
        ASSERT_EQ(head.size(), edge);
        ASSERT_EQ(tail.size(), edge);
        EXPECT_EQ(std::memcmp(head.data(), bytes.data(), edge), 0);
        EXPECT_EQ(std::memcmp(tail.data(), bytes.data() + bytes.size() - edge, edge), 0);
    }
}

// Zero-filled memory of the image and the heap are nowhere in the file.
std::byte zero_filled[300000];

TEST(ImageFile, BytesTheFileDoesNotHoldHaveNoRange) {
    const std::vector<std::byte> heap(300000, std::byte{7});
    EXPECT_FALSE(win::image_file_range(heap));
    EXPECT_FALSE(win::image_file_range(zero_filled));
    EXPECT_FALSE(win::image_file_range({}));
    // Past the end of a resource's section data.
    const auto bytes = resource_data(L"LEDGPRG");
    EXPECT_FALSE(win::image_file_range({bytes.data(), bytes.size() + 64 * 1024 * 1024}));
}

// A program put in place under the program's name while it runs is told from the file it was
// loaded from.
TEST(ImageFile, AnotherProgramUnderTheNameIsNotTheImage) {
    const auto bytes = resource_data(L"INITXT");
    const auto open = [](const std::wstring& path) {
        return win::UniqueFile(::CreateFileW(path.c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
    };
    EXPECT_TRUE(win::file_holds_image_of(open(own_path()).get(), bytes));

    test::TempFolder temp;
    const std::wstring copy = temp / L"copy.exe";
    ASSERT_TRUE(::CopyFileW(own_path().c_str(), copy.c_str(), FALSE));
    EXPECT_TRUE(win::file_holds_image_of(open(copy).get(), bytes));
    // One byte of the section table otherwise.
    const auto* base = reinterpret_cast<const std::byte*>(::GetModuleHandleW(nullptr));
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const auto at = reinterpret_cast<const std::byte*>(IMAGE_FIRST_SECTION(nt)) - base + 9;
    {
        win::UniqueFile f(
            ::CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ::SetFilePointer(f.get(), static_cast<LONG>(at), nullptr, FILE_BEGIN);
        const char changed = static_cast<char>(static_cast<char>(base[at]) ^ 1);
        DWORD n = 0;
        ASSERT_TRUE(::WriteFile(f.get(), &changed, 1, &n, nullptr));
    }
    EXPECT_FALSE(win::file_holds_image_of(open(copy).get(), bytes));
    // A file too short to be one.
    test::write_file(copy, "MZ");
    EXPECT_FALSE(win::file_holds_image_of(open(copy).get(), bytes));
    // Bytes of no image.
    EXPECT_FALSE(win::file_holds_image_of(open(own_path()).get(), std::vector<std::byte>(10)));
}

TEST(ByteSource, GivesExactlyTheBytesInPiecesOfAnySize) {
    const auto program = resource_data(L"LEDGPRG");
    for (const std::size_t piece :
         {std::size_t{4095}, std::size_t{256 * 1024 + 3}, program.size()}) {
        SCOPED_TRACE(piece);
        EXPECT_FALSE(read_through(program, piece)) << "read through the mapped image";
    }
    EXPECT_FALSE(read_through(resource_data(L"GYSE2026ZIP"), 1000));
    // Small bytes and bytes that are only in memory come from memory.
    EXPECT_TRUE(read_through(resource_data(L"INITXT"), 100));
    const std::vector<std::byte> heap(300001, std::byte{42});
    EXPECT_TRUE(read_through(heap, 65536));
    EXPECT_TRUE(read_through(zero_filled, 65536));
    EXPECT_TRUE(read_through({}, 10));
}

}  // namespace
}  // namespace ledg::update
