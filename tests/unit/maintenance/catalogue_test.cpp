// The index catalogue's data and the reading of its notation.
#include "maintenance/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "platform/checked.h"

namespace ledg::maintenance {
namespace {

// Both lists hold the same fields in the same order, joined by commas in create_fields and by
// semicolons in compare_fields.
struct Expected {
    const wchar_t* name;
    const wchar_t* create_fields;
    const wchar_t* compare_fields;
};

// The trace names the notation, since a failure is reported at a line of this helper and not at
// the call.
void expect_entries(const std::wstring& notation, std::vector<Expected> expected) {
    SCOPED_TRACE(testing::PrintToString(notation));
    const auto entries = parse_index_notation(notation);
    // Has to be an ASSERT: with unequal sizes the loop would read past the end of the shorter
    // list. It leaves this helper only, and the calling test goes on.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name) << i;
        EXPECT_EQ(entries[i].create_fields, expected[i].create_fields) << i;
        EXPECT_EQ(entries[i].compare_fields, expected[i].compare_fields) << i;
    }
}

// Dots enclose and part the entries, the first hyphen parts name from fields, and a plus joins
// fields. ".kod-kod.kod_rkod-kod+rkod." thus gives kod on kod, and kod_rkod on kod and rkod.
// Capitals come out in lower case.
TEST(IndexNotation, ReadsNamesAndFieldListsInOrder) {
    expect_entries(L".kod-kod.", {{L"kod", L"kod", L"kod"}});
    expect_entries(L".kod-kod.kod_rkod-kod+rkod.",
                   {{L"kod", L"kod", L"kod"}, {L"kod_rkod", L"kod,rkod", L"kod;rkod"}});
    expect_entries(L".szsorsz-szsorsz+tipus.sztsorsz-sztsorsz+tipus.",
                   {{L"szsorsz", L"szsorsz,tipus", L"szsorsz;tipus"},
                    {L"sztsorsz", L"sztsorsz,tipus", L"sztsorsz;tipus"}});
    expect_entries(L".szsorsz-szsorsz.Megj_datum-megj+datum.datum-datum.",
                   {{L"szsorsz", L"szsorsz", L"szsorsz"},
                    {L"megj_datum", L"megj,datum", L"megj;datum"},
                    {L"datum", L"datum", L"datum"}});
    expect_entries(L".F_S_I-FileName+Section+Indent.",
                   {{L"f_s_i", L"filename,section,indent", L"filename;section;indent"}});
    expect_entries(L"", {});
    // A lone dot is an empty list, while two dots enclose an empty entry and are refused.
    expect_entries(L".", {});
}

TEST(IndexNotation, EntriesUpTo254CharactersFitAndLongerOnesRaiseWhenReached) {
    const std::wstring fields_252(252, L'f');  // "i-" + 252 = 254 characters
    // The dots around an entry do not count towards its length.
    const auto entries = parse_index_notation(L".i-" + fields_252 + L".");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].create_fields, fields_252);

    // The entry before the long one is still handed out: the check works that far.
    IndexNotationReader reader(L".kod-kod.i-" + fields_252 + L"f.nev-nev.");
    ASSERT_TRUE(reader.next());
    // "i-", the 252 letters and one more make 255 characters, one over the limit. Reading entry by
    // entry raises the error here and not when the reader is built.
    EXPECT_THROW(reader.next(), RangeError);

    // A hyphen beyond position 255 of the entry.
    EXPECT_THROW(parse_index_notation(L"." + std::wstring(255, L'n') + L"-kod."), RangeError);

    // The whole text has no limit: many short entries.
    std::wstring many;
    // Each turn adds the opening dot only, and the closing one comes after the loop. The text
    // reaches 991 characters, far beyond the limit for one entry.
    for (int i = 0; i < 100; ++i) many += L".kod" + std::to_wstring(i) + L"-kod";
    EXPECT_EQ(parse_index_notation(many + L".").size(), 100u);
}

TEST(IndexNotation, TextOutsideTheNotationIsRefused) {
    // In turn: no opening dot, no closing dot, no hyphen, an empty entry, an empty name, an empty
    // field list, and a good entry followed by an unfinished one.
    for (const wchar_t* notation :
         {L"kod-kod.", L".kod-kod", L".kod.", L"..", L".-kod.", L".kod-.", L".kod-kod.nev"}) {
        EXPECT_THROW(parse_index_notation(notation), std::invalid_argument)
            << testing::PrintToString(std::wstring(notation));
    }
}

TEST(IndexCatalogue, HoldsTheTablesInTheirOrder) {
    ASSERT_EQ(index_catalogue.size(), 67u);
    EXPECT_EQ(index_catalogue.front().table, L"ABLAK");
    EXPECT_EQ(index_catalogue.front().index_spec, L".faom-felh+ablak+obj+mezo.");
    EXPECT_EQ(index_catalogue[7].table, L"TERMEK");
    EXPECT_EQ(index_catalogue[51].table, L"RAKTAR");
    EXPECT_EQ(index_catalogue[51].index_spec, L".kod-kod.kod_rkod-kod+rkod.");
    EXPECT_EQ(index_catalogue.back().table, L"VTSZ");

    std::set<std::wstring_view> tables;
    std::size_t longest = 0;
    // The index counts from 0, but the message counts rows from 1.
    for (std::size_t i = 0; i < index_catalogue.size(); ++i) {
        const auto& row = index_catalogue[i];
        EXPECT_TRUE(tables.insert(row.table).second) << "row " << i + 1 << " repeats a table";
        for (wchar_t c : row.table) EXPECT_TRUE((c >= L'A' && c <= L'Z') || c == L'_');
        longest = std::max(longest, row.index_spec.size());
    }
    // Follows the data, as do the totals in the next test: a change to the catalogue may need new
    // numbers here.
    EXPECT_EQ(longest, 185u);
}

TEST(IndexCatalogue, EveryRowReadsAsIndexEntries) {
    std::size_t entries = 0;
    std::size_t multi_field = 0;
    for (const auto& row : index_catalogue) {
        // Made anew for each row, so an index name must be unique within its table but may return
        // in another.
        std::set<std::wstring> names;
        for (const auto& entry : parse_index_notation(row.index_spec)) {
            ++entries;
            // A comma in the list means at least two fields.
            if (entry.create_fields.find(L',') != std::wstring::npos) ++multi_field;
            EXPECT_TRUE(names.insert(entry.name).second) << "index name twice in a row";
            // Commas alone may part the fields; a sign of the notation left in the list would mean
            // it was split wrongly.
            EXPECT_EQ(entry.create_fields.find_first_of(L"+.- ;"), std::wstring::npos);
        }
    }
    EXPECT_EQ(entries, 150u);
    EXPECT_EQ(multi_field, 28u);
}

}  // namespace
}  // namespace ledg::maintenance
