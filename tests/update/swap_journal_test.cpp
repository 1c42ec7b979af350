// The replacement journal: read back as written, and never taken from a text that is not whole.
#include "update/swap_journal.h"

#include <gtest/gtest.h>

namespace ledg::update {
namespace {

Journal sample() {
    Journal j;
    j.entries.push_back({L"ini.txt", true, 48247, sha256(std::as_bytes(std::span("a", 1)))});
    j.entries.push_back({L"ini_data.txt", false, 0, sha256({})});
    return j;
}

TEST(SwapJournal, ReadsBackWhatWasWritten) {
    for (auto state : {Journal::State::Commit, Journal::State::RollBack}) {
        Journal j = sample();
        j.state = state;
        const auto back = parse_journal(format_journal(j));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->state, state);
        ASSERT_EQ(back->entries.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(back->entries[i].name, j.entries[i].name);
            EXPECT_EQ(back->entries[i].had_old, j.entries[i].had_old);
            EXPECT_EQ(back->entries[i].size, j.entries[i].size);
            EXPECT_EQ(back->entries[i].sha256, j.entries[i].sha256);
        }
    }
}

// The previous version kept, and a file that the new version does not have, read back; a journal
// of the versions before them (no keep line) still reads.
TEST(SwapJournal, KeepAndDroppedFilesReadBack) {
    Journal j = sample();
    j.keep = true;
    j.entries[0].dropped = true;
    const auto back = parse_journal(format_journal(j));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->keep);
    EXPECT_TRUE(back->entries[0].dropped);
    EXPECT_FALSE(back->entries[1].dropped);
    const auto older = parse_journal(format_journal(sample()));
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->keep);
    // A keep line anywhere but after the state is no journal.
    std::string text = format_journal(sample());
    text.insert(text.find("end\n"), "keep elozo\n");
    EXPECT_FALSE(parse_journal(text));
}

// The record of a kept version: its own heading, no file dropped by it, whole or nothing.
TEST(KeptRecord, ReadsBackAndRefusesWhatIsNotARecord) {
    const auto files = sample().entries;
    const std::string text = format_kept_record(files);
    const auto back = parse_kept_record(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].sha256, files[0].sha256);
    EXPECT_FALSE((*back)[1].had_old);
    EXPECT_FALSE(parse_kept_record(format_journal(sample())));
    EXPECT_FALSE(parse_journal(text));
    for (std::size_t n = 0; n + 1 < text.size(); ++n)
        EXPECT_FALSE(parse_kept_record(text.substr(0, n))) << n;
    auto dropped = files;
    dropped[0].dropped = true;
    EXPECT_FALSE(parse_kept_record(format_kept_record(dropped)));
}

// Cut anywhere short of its last line, or changed in a field, it is no journal.
TEST(SwapJournal, RefusesTextsThatAreNotWhole) {
    const std::string text = format_journal(sample());
    for (std::size_t n = 0; n + 1 < text.size(); ++n)
        EXPECT_FALSE(parse_journal(text.substr(0, n))) << n;
    const std::pair<std::string, std::string> damage[] = {
        {"javit swap 1", "javit swap 2"},
        {"state commit", "state maybe"},
        {"file 1 ", "file 2 "},
        {"48247", "48x47"},
        {"ini.txt\n", "\n"},
        {"end\n", "end\nmore"},
    };
    for (const auto& [from, to] : damage) {
        std::string t = text;
        t.replace(t.find(from), from.size(), to);
        EXPECT_FALSE(parse_journal(t)) << to;
    }
    EXPECT_THROW(format_journal({Journal::State::Commit, {{L"két szó.txt", true, 1, {}}}}),
                 std::invalid_argument);
}

}  // namespace
}  // namespace ledg::update
