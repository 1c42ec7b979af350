// The table and index catalogue, and the reader of its notation.
#include "maintenance/catalogue.h"

#include <cstdint>
#include <stdexcept>

#include "platform/checked.h"
#include "platform/text.h"
#include "platform/win/win32_error.h"

namespace ledg::maintenance {

// clang-format off
constexpr std::array<CatalogueRow, kCatalogueTables> index_catalogue{{
    {L"ABLAK", L".faom-felh+ablak+obj+mezo."},
    {L"AFA", L".kod-kod."},
    {L"ALABONT", L".szulokod-szulokod.sajatkod-sajatkod.sz_s-szulokod+sajatkod."},
    {L"ALLAMP", L".kod-kod.code-code.nev-nev."},
    {L"ARTIP", L".kod-kod.rend-rend."},
    {L"BANKSZLA", L".kod-kod.f_kod-f_kod."},
    {L"BNO", L".kod10-kod10.nev-nev."},
    {L"TERMEK", L".nev-nev.kod-kod.ttt-ttt.szallito-szallito.vkod-vkod.tk-tk.csop-csop.saj_csop-saj_csop."},
    {L"CIMEK", L".kod-kod."},
    {L"CIMKET", L".kod-kod.nev-nev."},
    {L"CIMKEK", L".ta-tabla+azon."},
    {L"DEV_ARF", L".dev_erv-dev+erv.erv-erv."},
    {L"DEVIZA", L".dev-dev."},
    {L"E_MERET", L".megnev-megnev."},
    {L"ENAPLO", L".kat-kat.stat-stat."},
    {L"FELH", L".azon-azon.sorszam-sorszam."},
    {L"FELHASZN", L".azonosito-azonosito.kod-kod.nev-nev.eeszt_id-eeszt_id."},
    {L"FELHRAK", L".kod_rkod-kod+rkod."},
    {L"FELHMENU", L".kod-kod."},
    {L"FIZMOD", L".kod-kod."},
    {L"FKTIP", L".kod-kod+f_kod.nev-nev."},
    {L"FORGALOM", L".sorsz-sorsz.kelt-kelt.telj-telj.bevalt-bevalt.partner-partner.szamlasz-szamlasz.taj-taj.ersorsz_r-ersorsz+raktkod.partnev-partnev.ebizszam-ebizszam.lezardat-lezardat.nav_szla-nav_szla."},
    {L"FSORSZ", L".fsa_tipus-fsa+tipus."},
    {L"GYOSSZ", L".kod-kod.r_k_gy_sz-rkod+kod+gyszam+szav."},
    {L"GYSORSZ", L".szsorsz-szsorsz.tsorsz-tsorsz.gyszam-gyszam."},
    {L"GYUJTVK", L".kod-kod.vkod-vkod."},
    {L"GYUR", L".ttt-ttt."},
    {L"HONAP", L".kh-kh."},
    {L"INI", L".f_s_i-filename+section+indent."},
    {L"ISMBIZ", L".sorsz-sorsz.partnev-partnev."},
    {L"JBANK_K", L".tol-tol."},
    {L"KIEGYEN", L".szsorsz-szsorsz.Megj_datum-megj+datum.datum-datum."},
    {L"KODS", L".kod-kod.nev-nev.tk-tip+kod."},
    {L"LELTAR", L".kod-kod.sorsz-sorsz.datum-datum.kod_raktar-kod+raktar.megnev-megnev.kod_sz_gy-kod+szav+gyszam.tk-tk."},
    {L"LOCK", L".locking-locking."},
    {L"ME", L".kod-kod."},
    {L"ME_IN", L".tkny-tip+kod+nyelv."},
    {L"MEGJEGYZ", L".szsorsz-tipus+szsorsz."},
    {L"MERETLAP", L".megnev-megnev."},
    {L"MN", L".kod-kod."},
    {L"MUNKASZ", L".munkasz-munkasz.megnev-megnev."},
    {L"NYELVEK", L".nyelv-nyelv."},
    {L"ORVOS", L".onev-onev.bkod-bkod.mhely-mhelykod+onev."},
    {L"OMHELY", L".nev-nev.kod-kod."},
    {L"OSTAT", L".kod-kod.nev-nev."},
    {L"OVFHIBAK", L".kod-kod."},
    {L"PARTCSOP", L".kod-kod."},
    {L"PARTNER", L".kod-kod.partner-partner.taj-taj.adoszam-adoszam.kadosz-kadosz.csop-csop.aktiv-aktiv.neve-neve."},
    {L"PARTSTAT", L".kod-kod."},
    {L"PENZTAR", L".sorszam-sorszam.datum-datum+penztarkod.kod-kod.penztarkod-penztarkod."},
    {L"PUKOD", L".f_kod_me-f_kod+megye."},
    {L"RAKTAR", L".kod-kod.kod_rkod-kod+rkod."},
    {L"RAKTNEV", L".rkod-rkod.rnev-rnev.pkod-pkod."},
    {L"SAVOSENG", L".kod-kod."},
    {L"SORSZAM", L".fajta-fajta."},
    {L"SZLASZOV", L".nyelv-nyelv."},
    {L"SZTORNO", L".szsorsz-szsorsz+tipus.sztsorsz-sztsorsz+tipus."},
    {L"TBJEL", L".sorsz-sorsz.e_tr-e_tr."},
    {L"TCSOP", L".kod-kod."},
    {L"TELEP", L".nev-nev.irsz-irsz."},
    {L"TERMDIJO", L".kod-kod.kfa-kod+focsop+alcsop."},
    {L"TERMIKOD", L".kod-kod.kod_ttk-kod+tip+tipkod.ikod_ttk-ikod+tip+tipkod."},
    {L"TERMINEV", L".kod-kod.kod_nyelv-kod+nyelv."},
    {L"TETEL", L".sorsz-sorsz.szsorsz-szsorsz.vsorsz-vsorsz.tsorsz-tsorsz.kod-kod.kmsorsz-kmsorsz."},
    {L"TIPMNMAS", L".regile-regi+leiras."},
    {L"VENY", L".sorsz-sorsz.szsorsz-szsorsz.vkod-vkod.orvos-orvos+szsorsz.ekiad_stat-ekiad_stat."},
    {L"VTSZ", L".kod-kod.nev-nev."},
}};
// clang-format on

namespace {

// A short initializer list would leave empty rows at the end.
constexpr bool rows_complete() {
    // Evaluated by the compiler, so the check costs nothing at run time. It looks only for empty
    // texts; a row whose notation is malformed passes here and raises when the reader reaches the
    // bad entry.
    for (const auto& row : index_catalogue) {
        if (row.table.empty() || row.index_spec.empty()) return false;
    }
    return true;
}
// Raising kCatalogueTables without adding the row stops the build here. A row too many is already
// refused by the array's own initializer.
static_assert(rows_complete());

// The message carries the whole notation text, lower-cased by then, not just the entry at fault.
// Since this never returns, callers need no result for the bad case.
[[noreturn]] void bad_notation(const std::wstring& notation) {
    throw std::invalid_argument("Hibás indexleírás: " + win::to_utf8(notation));
}

}  // namespace

// Keeps its own copy of the text, so the caller's buffer may go once the reader is built.
IndexNotationReader::IndexNotationReader(std::wstring_view notation) : notation_(notation) {
    // The catalogue is ASCII; only ASCII letters are lowered.
    notation_ = text::ascii_lower(std::move(notation_));
    // next() steps over the character at pos_ without looking at it, so the opening dot has to be
    // proved here. An empty text is accepted and simply yields no entries.
    if (!notation_.empty() && notation_[0] != L'.') bad_notation(notation_);
}

// Each call takes the text between two dots. With ".kod-kod.kod_rkod-kod+rkod." the first call
// reads from 1 to the dot at 8, the second from 9 to the dot at 26; the third finds 26 + 1 equal
// to the length 27 and returns nothing. A call that throws leaves pos_ alone, so calling again
// meets the same entry.
std::optional<IndexEntry> IndexNotationReader::next() {
    // Used up when at most the closing dot of the last entry is left.
    if (pos_ + 1 >= notation_.size()) return std::nullopt;
    const std::size_t start = pos_ + 1;
    const std::size_t dot = notation_.find(L'.', start);
    // An unclosed last entry is an error, not read up to the end of the text.
    if (dot == std::wstring::npos) bad_notation(notation_);
    const std::wstring_view entry = std::wstring_view(notation_).substr(start, dot - start);
    // The first hyphen divides the entry; a later one would stay among the fields.
    const std::size_t dash = entry.find(L'-');
    if (dash == std::wstring_view::npos) bad_notation(notation_);
    // Positions counted from the start of the entry, 1-based, in 8 bits.
    checked<std::uint8_t>(dash + 1);
    // Only the range matters, the value is dropped. The closing dot of a 254-character entry is at
    // 255 and fits; one character more gives 256 and raises.
    checked<std::uint8_t>(entry.size() + 1);

    IndexEntry result;
    result.name = entry.substr(0, dash);
    result.create_fields = entry.substr(dash + 1);
    if (result.name.empty() || result.create_fields.empty()) bad_notation(notation_);
    // Copied before the separators change, so both texts have the same length and one position
    // serves both in the loop.
    result.compare_fields = result.create_fields;
    for (std::size_t i = 0; i < result.create_fields.size(); ++i) {
        if (result.create_fields[i] == L'+') {
            result.create_fields[i] = L',';
            // The semicolon matches the separator that DatabaseIndexes::read asks the server to
            // join key fields with. "tip+kod+nyelv" becomes "tip,kod,nyelv" for creating and
            // "tip;kod;nyelv" for comparing.
            result.compare_fields[i] = L';';
        }
    }
    // The dot that closes this entry also opens the next, so pos_ stays on it, not past it.
    pos_ = dot;
    return result;
}

// Reads to the end at once, so one bad or overlong entry raises and the entries before it are lost
// to the caller; the reader used directly hands those out first.
std::vector<IndexEntry> parse_index_notation(std::wstring_view notation) {
    std::vector<IndexEntry> entries;
    IndexNotationReader reader(notation);
    while (auto entry = reader.next()) entries.push_back(std::move(*entry));
    return entries;
}

}  // namespace ledg::maintenance
