// /restore as a shop uses it the morning after an update: the real program on a real
// installation brings the previous version back, and a second /restore the new one again; what
// cannot be restored changes nothing and ends with exit code 1; a kill in the middle of a restore
// leaves one whole version after the next start.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "e2e/updater_fixture.h"
#include "platform/sha256.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "update/program_files.h"

namespace ledg::test {
namespace {

std::string digest_of(const std::string& bytes) {
    return to_hex(sha256(std::as_bytes(std::span(bytes.data(), bytes.size()))));
}

class Restore : public SilentUpdate {
  protected:
    void SetUp() override {
        SilentUpdate::SetUp();
        if (IsSkipped()) return;
        // Last year's program, without ini_data.txt: the update adds it, a restore removes it.
        for (const auto& f : update::kProgramFiles)
            if (std::wstring(f.target) != L"ini_data.txt")
                write_file(prg + f.target, "old " + win::to_utf8(f.target));
        old_files = digests();
    }

    // The SHA-256 of each program file in the program folder ("-" when missing).
    std::map<std::wstring, std::string> digests() const {
        std::map<std::wstring, std::string> d;
        for (const auto& f : update::kProgramFiles) {
            const std::wstring path = prg + f.target;
            d[f.target] = file_exists(path) ? digest_of(read_all(path)) : "-";
        }
        return d;
    }
    std::map<std::wstring, std::string> new_files() const {
        std::map<std::wstring, std::string> d;
        for (const auto& f : update::kProgramFiles) d[f.target] = digest_of(payload(f.resource));
        return d;
    }

    // Every file and its content under the installation's folders (program and kept version).
    std::map<std::wstring, std::string> everything() const {
        std::map<std::wstring, std::string> all;
        for (const std::wstring& folder : {prg, prg + L"elozo\\"}) {
            if (::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
            for (const auto& name : folder_entries(folder.substr(0, folder.size() - 1))) {
                const std::wstring path = folder + name;
                all[path] = ::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY
                                ? "<folder>"
                                : read_all(path);
            }
        }
        return all;
    }

    std::map<std::wstring, std::string> old_files;
};

TEST_F(Restore, UpdateThenRestoreThenRestoreAgain) {
    ASSERT_EQ(run(L"/verysilent").exit_code, 0u);
    EXPECT_EQ(digests(), new_files());
    const RunResult verified = run(L"/verify");
    EXPECT_EQ(verified.exit_code, 0u);
    EXPECT_TRUE(has(log_of(verified), L"előző változat: megvan és ép (" + prg +
                                          L"elozo\\, 4 fájl; "
                                          L"nem volt benne: ini_data.txt)"))
        << all(log_of(verified));

    // With a person: the message waits for OK.
    const RunResult back = run(L"/Restore");
    EXPECT_EQ(back.exit_code, 0u);
    EXPECT_TRUE(shown(back, L"Az előző programváltozat visszaállítva.")) << back.messages.size();
    EXPECT_EQ(digests(), old_files);
    const auto lines = log_of(back);
    for (const auto& f : update::kProgramFiles) {
        if (std::wstring(f.target) == L"ini_data.txt") continue;
        EXPECT_TRUE(has(lines, L"írva: " + prg + f.target + L" (")) << all(lines);
    }
    EXPECT_TRUE(has(lines, L"az előző változatban nem volt, eltávolítva: " + prg + L"ini_data.txt"))
        << all(lines);
    EXPECT_TRUE(has(lines, L"vége, kilépési kód 0")) << all(lines);

    // Unattended, nothing waits: the message is in the log only.
    const RunResult again = run(L"/RESTORE /VerySilent");
    EXPECT_EQ(again.exit_code, 0u);
    EXPECT_TRUE(again.messages.empty());
    EXPECT_TRUE(has(log_of(again), L"üzenet: Az előző programváltozat visszaállítva."));
    EXPECT_EQ(digests(), new_files());
    EXPECT_EQ(run(L"/verify").exit_code, 0u);
}

TEST_F(Restore, WhatCannotBeRestoredChangesNothing) {
    // Nothing kept yet.
    auto before = everything();
    RunResult r = run(L"/restore /verysilent");
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_TRUE(has(log_of(r), L"Nincs megőrzött előző programváltozat")) << all(log_of(r));
    EXPECT_EQ(everything(), before);

    // A kept file changed since it was kept: named.
    ASSERT_EQ(run(L"/verysilent").exit_code, 0u);
    const std::wstring changed = prg + L"elozo\\uzem.chm";
    write_file(changed, "old uzem.chn");
    before = everything();
    r = run(L"/restore /verysilent");
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_TRUE(has(log_of(r), L"Fájl: " + changed)) << all(log_of(r));
    EXPECT_EQ(everything(), before);
    const RunResult verified = run(L"/verify");
    EXPECT_EQ(verified.exit_code, 0u);
    EXPECT_TRUE(has(log_of(verified), L"előző változat: eltér a megőrzött fájl: " + changed))
        << all(log_of(verified));

    // A program file read-only: what failed in the operator's words, never the English text
    // of the create error.
    write_file(changed, "old uzem.chm");
    ASSERT_EQ(run(L"/verysilent").exit_code, 0u);
    ASSERT_TRUE(::SetFileAttributesW((prg + L"ini.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    before = everything();
    r = run(L"/restore /verysilent");
    ::SetFileAttributesW((prg + L"ini.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_TRUE(has(log_of(r),
                    L"A visszaállítás nem sikerült, a program fájljai nem változtak. | "
                    L" | A fájl nem hozható létre: " +
                        prg + L"ini.txt | (Windows: "))
        << all(log_of(r));
    EXPECT_FALSE(has(log_of(r), L"Cannot create file")) << all(log_of(r));
    EXPECT_EQ(everything(), before);

    // No installation.
    ::DeleteFileW((prg + L"sys.ini").c_str());
    before = everything();
    r = run(L"/restore /verysilent");
    EXPECT_EQ(r.exit_code, 1u);
    EXPECT_TRUE(has(log_of(r), L"nincs telepítés: ")) << all(log_of(r));
    EXPECT_EQ(everything(), before);
}

// A real /restore killed when a given file first appears: while the kept files are copied, when
// the journal is written, mid-swap, while the replaced version is being kept. The next start
// (/?) leaves one whole version in the folder, and the other one whole in elozo.
TEST_F(Restore, KillAtAnyMomentThenAnyStartLeavesOneVersion) {
    ASSERT_EQ(run(L"/verysilent").exit_code, 0u);
    const wchar_t* moments[] = {L"ini.txt.~tmp", L"javit.~upd", L"ledgprg.exe.~old",
                                L"elozo\\elozo.txt.~tmp"};
    for (const wchar_t* moment : moments) {
        SCOPED_TRACE(win::to_utf8(moment));
        const bool caught = kill_when_present(L"/restore /verysilent", prg + moment);
        std::printf("killed at %s: %s\n", win::to_utf8(moment).c_str(),
                    caught ? "yes" : "missed (the run ended first)");

        EXPECT_EQ(run(L"/?").exit_code, 0u);
        const auto now = digests();
        EXPECT_TRUE(now == old_files || now == new_files());
        // The kept version is the other one, whole: /verify says so, and nothing else lies
        // beside the program files.
        const RunResult verified = run(L"/verify");
        const std::wstring kept = now == old_files ? L"5 fájl)" : L"4 fájl; nem volt benne";
        EXPECT_TRUE(
            has(log_of(verified), L"előző változat: megvan és ép (" + prg + L"elozo\\, " + kept))
            << all(log_of(verified));
        EXPECT_FALSE(has(log_of(verified), L"függő frissítés nyoma, érintetlenül"))
            << all(log_of(verified));
        auto entries = folder_entries(prg.substr(0, prg.size() - 1));
        std::vector<std::wstring> want = {L"elozo", L"sys.ini", L"temp"};
        for (const auto& [name, digest] : now)
            if (digest != "-") want.push_back(name);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(entries, want);
        // The next restore starts from a new version in place.
        if (now == old_files) {
            ASSERT_EQ(run(L"/restore /verysilent").exit_code, 0u);
        }
    }
}

}  // namespace
}  // namespace ledg::test
