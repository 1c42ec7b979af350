// Both index checks on the damage that a crash, a torn write or a bad disk leaves, made on disk
// with the server stopped (server.sh, ledgx_<kind>), one kind to one table: every index damage
// is mended where the check meets it, a table damaged itself is told with its name and never as
// mended, no row of any table changes, and the server stays up.
#include "index_check_fixture.h"

namespace ledg::test {
namespace {

struct Damage {
    const char* kind;  // the database ledgx_<kind> that server.sh damaged
    const wchar_t* table;
    const wchar_t* index;  // the index damaged, as failing_indexes names it; none: the table
    bool quick_meets;      // the quick check's look (the first row through each index) meets it
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.kind; }

constexpr Damage kDamage[] = {
    {"index_file", L"GYOSSZ", L"public.\"gyossz.kod\"", true},
    {"metapage", L"GYOSSZ", L"public.\"gyossz.kod\"", true},
    {"first_leaf", L"GYOSSZ", L"public.\"gyossz.kod\"", true},
    {"key_order", L"GYOSSZ", L"public.\"gyossz.kod\"", false},   // the first keys are right
    {"lost_writes", L"GYOSSZ", L"public.\"gyossz.kod\"", true},  // it reaches no row
    // The first key of an index of GYOSSZ leads into the damaged page here.
    {"heap_page", L"GYOSSZ", nullptr, true},
    {"heap_file", L"GYOSSZ", nullptr, true},
    {"toast_file", L"MEGJEGYZ", nullptr, false},  // the look reads no long value
};

class DamageTest : public IndexCheckTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamageTest, IsMendedOrToldAndTheServerStaysUp) {
    const Damage& d = GetParam();
    const std::string table = win::to_utf8(d.table);
    const std::wstring source = L"ledgx_" + win::from_utf8(d.kind);
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "Teljes index ellenőrzés" : "Index ellenőrzés");
        copy_of(source, true);
        std::filesystem::remove(update_log_path);
        errors.clear();
        // The damage is there, as amcheck sees it (the heap's own check for the table: a second
        // index check of a damaged heap could bring the server down).
        if (d.index)
            ASSERT_EQ(failing_indexes(), std::vector<std::wstring>{d.index});
        else
            ASSERT_NE(value(L"SELECT configuration.heap_damage(" +
                            edb::quote_literal(lower(d.table)) + L")"),
                      L"");
        const auto rows = heap_rows();
        const auto mark = log_mark();
        DialogCloser closer(window->handle());

        full ? run_full_check() : run_check();

        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
        expect_server_stayed_up(mark);
        EXPECT_EQ(heap_rows(), rows);
        const bool met = full || d.quick_meets;
        const auto told = events_with(", " + table + ": ");
        const auto summary = events_with(" kész, ");
        ASSERT_EQ(summary.size(), 1u);
        if (d.index) {
            // Mended, and a line of the log says which index and that it is sound now.
            EXPECT_EQ(failing_indexes(),
                      met ? std::vector<std::wstring>{} : std::vector<std::wstring>{d.index});
            EXPECT_EQ(told.size(), met ? 1u : 0u);
            if (!told.empty()) {
                EXPECT_TRUE(contains(told[0], full ? "\"gyossz.kod\" index hibás (" : "kod") &&
                            contains(told[0], full ? "újraépítve, most hibátlan"
                                                   : "indexei újraépítve (gyossz_pkey, kod, "
                                                     "r_k_gy_sz), most hibátlanok"))
                    << told[0];
            }
            EXPECT_TRUE(contains(summary[0], met ? (full ? "1 index újraépítve, ebből 1 hibátlan"
                                                         : "3 index újraépítve, ebből 3 hibátlan")
                                                 : "0 index újraépítve"))
                << summary[0];
            EXPECT_EQ(closer.count(), 0u) << win::to_utf8(closer.joined());
            continue;
        }
        // The table is told damaged, with what the server said, and never as mended: nothing of
        // it is rebuilt.
        EXPECT_TRUE(contains(summary[0], met ? ", 1 sérült tábla" : ", 0 sérült tábla"))
            << summary[0];
        ASSERT_EQ(told.size(), met ? 1u : 0u);
        if (!met) continue;
        EXPECT_TRUE(contains(told[0], ": a tábla sérült, az indexek újraépítése nem segít: "))
            << told[0];
        EXPECT_FALSE(contains(told[0], "hibátlan")) << told[0];
        EXPECT_EQ(window->caption(), L"Kész! 67 tábla, 1 sérült");
        const std::wstring message = closer.joined();
        EXPECT_EQ(closer.count(), 1u) << win::to_utf8(message);
        EXPECT_NE(message.find(L"1 tábla sérült, az indexek újraépítése nem segít rajta ! (" +
                               std::wstring(d.table) + L")"),
                  std::wstring::npos)
            << win::to_utf8(message);
        EXPECT_NE(message.find(L"mentésből"), std::wstring::npos) << win::to_utf8(message);
        for (const auto& statement : logged_since(mark))
            EXPECT_FALSE(contains(lower_utf8(statement), "reindex")) << statement;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamageTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.kind); });

}  // namespace
}  // namespace ledg::test
