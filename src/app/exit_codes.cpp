/*
 * Keeps the exit codes with their Hungarian meanings and works out which one a run of the main
 * window ends with. main_window_end turns the window's final state into a code and a sentence
 * giving the reason. It yields only codes 0, 1, 2, 3 and 5; the table also covers the others,
 * which belong to /verify and the command line.
 */
#include "app/exit_codes.h"

namespace ledg::app {

namespace {

// Kept in ascending order of code, as exit_codes() promises its callers.
constexpr ExitCodeMeaning kExitCodes[] = {
    {kExitCompleted,
     L"kész: frissítve; /verify: ennek a változatnak a fájljai; /restore: "
     L"visszaállítva"},
    {kExitNotCompleted,
     L"nem frissült (hibaüzenet, nincs telepítés, a kezelő bezárta az "
     L"ablakot); /restore: nem állt vissza"},
    {kExitErrorReport, L"váratlan hiba: a program a hibajelentésből zárult be"},
    {kExitCompletedWithoutPackages, L"frissítve, de egy TB állomány nem írható"},
    {kExitNotIntact, L"/verify: frissítésre vár (másik változat, vagy félbeszakadt frissítés)"},
    {kExitCompletedLocallyOnly, L"frissítve a helyi programmappában, de a hálózati mappa nem"},
    {kExitDamaged,
     L"/verify: sérült (egy programfájl eltér a telepített változattól vagy "
     L"hiányzik)"},
    {kExitNotUnderstood,
     L"a parancssor nem értelmezhető (ismeretlen paraméter, két mód): "
     L"semmi sem történt"},
};

}  // namespace

// The span views a constant array that lives as long as the program, so callers may keep it.
std::span<const ExitCodeMeaning> exit_codes() { return kExitCodes; }

// The order of the tests is the precedence: a completed update wins over a help display or a later
// error, and help wins over an error.
RunEnd main_window_end(const std::optional<update::Outcome>& outcome, const std::wstring& why,
                       bool help_shown, const std::optional<std::wstring>& ended_by_error) {
    using update::Outcome;
    // Appends the cause after a colon, or gives the words alone when there is none.
    const auto with = [&why](const wchar_t* words) {
        return why.empty() ? std::wstring(words) : words + (L": " + why);
    };
    // An outcome that does not count as completed falls through to the tests below, just like no
    // outcome.
    if (outcome && update::completed(*outcome)) {
        if (*outcome == Outcome::LocalOnly)
            return {kExitCompletedLocallyOnly, with(L"frissítve a helyi programmappában, a "
                                                    L"hálózati mappa nem")};
        if (*outcome == Outcome::NoPackages)
            return {kExitCompletedWithoutPackages, with(L"frissítve, a TB állomány nem írható")};
        return {kExitCompleted, why.empty() ? L"frissítve" : L"kész: " + why};
    }
    if (help_shown) return {kExitCompleted, L"a paraméterlista megjelent"};
    if (ended_by_error) return {kExitErrorReport, L"hibajelentésből bezárva: " + *ended_by_error};
    // An empty cause means that no attempt left a reason, which is worded as the operator closing
    // the window.
    return {kExitNotCompleted,
            L"nem frissült: " + (why.empty() ? L"a kezelő bezárta az ablakot" : why)};
}

}  // namespace ledg::app
