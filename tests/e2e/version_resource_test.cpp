// The program's version resource as Explorer's Details, deployment tools' detection rules and
// inventory tools read it: the version numbers, the texts in Hungarian with its code page.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/win32_error.h"

namespace ledg::test {
namespace {

// Reads the version block out of the built javit.exe without running it, then checks it in three
// steps: the fixed numbers, the translation pair and the named strings. VerQueryValueW hands back
// pointers into info, so that buffer has to outlive every value read here.
TEST(VersionResource, NamesTheProgramAndItsVersionInHungarian) {
    const std::wstring program = LEDG_BUILD_DIR L"\\src\\javit.exe";
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource: error " << ::GetLastError();
    std::vector<std::byte> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    // MAKELONG takes the low word first: 2026 is the high word and 1 the low one. With 21 and 0 in
    // the second half this is 2026.1.21.0, the same version as the strings below.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(1, 2026));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 21));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));

    // Hungarian (1038) with its ANSI code page (1250): the one translation there is.
    WORD* translation = nullptr;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                                 reinterpret_cast<void**>(&translation), &length));
    // The length is in bytes: one language and code page pair is two WORDs, so a second
    // translation would give 8.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x040E);
    EXPECT_EQ(translation[1], 1250);

    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } strings[] = {
        {L"FileVersion", L"2026.1.21.0"},
        {L"ProductVersion", L"2026.1.21.0"},
        {L"FileDescription", L"Ledgora+ verzió frissítés"},
        {L"ProductName", L"Ledgora+"},
        {L"OriginalFilename", L"javit.exe"},
    };
    for (const auto& s : strings) {
        wchar_t* value = nullptr;
        // The block name is the translation pair in hex, 0x040E for 1038 and 0x04E2 for 1250, so
        // it must change together with the pair checked above.
        ASSERT_TRUE(::VerQueryValueW(
            info.data(), (std::wstring(L"\\StringFileInfo\\040E04E2\\") + s.name).c_str(),
            reinterpret_cast<void**>(&value), &length))
            << win::to_utf8(s.name);
        EXPECT_EQ(std::wstring(value), s.value) << win::to_utf8(s.name);
    }
}

}  // namespace
}  // namespace ledg::test
