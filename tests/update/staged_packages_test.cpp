// The TB packages staged while the program files are replaced, against the real payload: put in
// place, each is its resource byte for byte with no temporary file beside it; one that could not
// be staged is written in its step with the waits and the errors of save_resource; one never put
// in place leaves the old file and nothing else.
#include "update/staged_packages.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/handle.h"
#include "platform/win/win32_error.h"
#include "support/file_helpers.h"
#include "support/temp_folder.h"
#include "update/file_error.h"
#include "update/folder_names.h"
#include "update/payload.h"

namespace ledg::test {
namespace {

// Hears of the waits, and lets a test act at the first one.
struct Waits : win::HoldEvents {
    std::function<void()> on_holding;
    int waits = 0;
    std::chrono::milliseconds hold_budget() const override {
        return std::chrono::milliseconds(300);
    }
    void holding(const std::wstring&) override {
        if (waits++ == 0 && on_holding) on_holding();
    }
};

TEST(StagedPackages, EachEndsAsSaveResourceLeavesIt) {
    struct Case {
        const char* what;
        bool put;        // put in place (else the object ends before the package's step)
        bool held;       // its temporary name held while it is staged
        bool let_go;     // ... and let go once its step waits for it
        bool no_folder;  // its folder missing
    };
    const Case cases[] = {
        {"staged, then put in place", true, false, false, false},
        {"never put in place", false, false, false, false},
        {"held while staged, let go in its step", true, true, true, false},
        {"held for good", true, true, false, false},
        {"its folder missing", true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::wstring dir = c.no_folder ? temp / L"LOG" : temp.path();
        const std::wstring target = dir + L"\\TCSOP.ZIP";
        const std::wstring staged = target + update::kStagedSuffix;
        if (!c.no_folder) write_file(target, "last year's groups");
        win::UniqueFile holder;
        if (c.held)
            holder.reset(::CreateFileW(staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                       nullptr));
        Waits waits;
        if (c.let_go) waits.on_holding = [&] { holder.reset(); };
        std::wstring error;
        {
            update::StagedPackages packages({{L"tcsopzip", target}});
            if (c.put) {
                try {
                    const auto facts = packages.put_in_place(0, &waits);
                    EXPECT_EQ(facts.sha256, update::expected_sha256(L"TCSOPZIP"));
                } catch (const update::FileHeldError& e) {
                    error = L"held: " + e.held();
                } catch (const win::Win32Error& e) {
                    error = e.text();
                }
            }
        }
        holder.reset();
        const auto resource = update::resource_data(L"TCSOPZIP");
        const std::string payload(reinterpret_cast<const char*>(resource.data()), resource.size());
        if (c.no_folder) {
            EXPECT_TRUE(error.starts_with(L"Cannot create file \"" + target + L"\"."))
                << win::to_utf8(error);
            continue;
        }
        if (c.held && !c.let_go) {
            EXPECT_EQ(error, L"held: " + staged);
        } else {
            EXPECT_EQ(error, L"");
        }
        // Waited for in its step only when it could not be staged before.
        EXPECT_EQ(waits.waits > 0, c.held);
        const bool in_place = c.put && error.empty();
        EXPECT_EQ(read_all(target) == payload, in_place);
        if (!in_place) {
            EXPECT_EQ(read_all(target), "last year's groups");
        }
        // The holder's own file under the temporary name stays while it is held for good.
        std::vector<std::wstring> entries{L"TCSOP.ZIP"};
        if (c.held && !c.let_go)
            entries.push_back(L"TCSOP.ZIP" + std::wstring(update::kStagedSuffix));
        EXPECT_EQ(folder_entries(temp.path()), entries);
    }
}

}  // namespace
}  // namespace ledg::test
