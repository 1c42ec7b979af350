#include "app/run_mode.h"

#include <algorithm>
#include <exception>

#include "app/build_version.h"
#include "app/exit_codes.h"
#include "app/U_conv.h"
#include "app/main_window_run.h"
#include "app/not_understood_run.h"
#include "app/restore_run.h"
#include "app/update_log.h"
#include "app/verify_run.h"
#include "platform/error_text.h"
#include "platform/gui/application.h"
#include "platform/text.h"

namespace ledg::app {

namespace {

constexpr Switch kSwitches[] = {
    {L"/?", L"", RunMode::Help, L"ez a súgó", run_main_window, false, false},
    {L"/silent", L"", RunMode::Silent, L"csendes frissítés (hibaüzenetnél vár a kezelőre)",
     run_main_window, false, false},
    {L"/verysilent", L"", RunMode::VerySilent,
     L"felügyelet nélküli frissítés, semmi sem vár a kezelőre (más mód mellett: az is "
     L"felügyelet nélkül)",
     run_main_window, true, true},
    {L"/verify", L"", RunMode::Verify,
     L"a telepítés ellenőrzése, változtatás nélkül (kilépési kód 0, 4 vagy 6)", run_verify, true,
     false},
    {L"/restore", L"", RunMode::Restore, L"az előző programváltozat visszaállítása", run_restore,
     false, false},
    {L"/log=", L"<fájl>", RunMode::Interactive, L"a napló helye (bármelyik mód mellett)", nullptr,
     false, false},
};

// The parameter list's lines are "    <switch> : <help>", the switch padded to this width.
constexpr std::size_t kSwitchWidth = 10;

std::wstring list_line(const std::wstring& name, const std::wstring& help) {
    const std::size_t pad = name.size() < kSwitchWidth ? kSwitchWidth - name.size() : 1;
    return L"    " + name + std::wstring(pad, L' ') + L": " + help;
}

const Switch* switch_of(const std::wstring& param) {
    const std::wstring lower = text::ascii_lower(param);
    for (const Switch& s : kSwitches) {
        const std::wstring_view text = s.text;
        if (text.ends_with(L'=') ? lower.starts_with(text) : lower == text) return &s;
    }
    return nullptr;
}

}  // namespace

std::span<const Switch> switches() { return kSwitches; }

CommandLine read_command_line(std::vector<std::wstring> params) {
    CommandLine command;
    command.params = std::move(params);
    // The switches that ask for a mode, in the order given, each once.
    std::vector<const Switch*> modes;
    bool unattended_modifier = false;
    for (const auto& param : command.params) {
        if (!param.starts_with(L'/')) continue;  // a folder, as the first parameter only
        const Switch* s = switch_of(param);
        if (!s) {
            if (command.not_understood.empty()) command.not_understood = param;
            continue;
        }
        command.unattended = command.unattended || s->unattended;
        unattended_modifier = unattended_modifier || (s->unattended && s->modifier);
        if (s->runner && std::find(modes.begin(), modes.end(), s) == modes.end())
            modes.push_back(s);
    }
    for (const Switch* s : modes)
        command.mode_text += (command.mode_text.empty() ? L"" : L" ") + std::wstring(s->text);
    // A modifier beside another mode asks for none of its own.
    if (modes.size() > 1) std::erase_if(modes, [](const Switch* s) { return s->modifier; });
    if (command.not_understood.empty() && modes.size() > 1) {
        command.not_understood =
            std::wstring(modes[1]->text) + L" (két mód egyszerre: " + command.mode_text + L")";
    }
    if (!command.not_understood.empty()) {
        command.mode = RunMode::NotUnderstood;
        command.runner = run_not_understood;
        // No mode runs: only what asks for no window on the whole line (/verysilent) holds.
        command.unattended = unattended_modifier;
        command.mode_text = L"nem értelmezhető";
    } else if (modes.empty()) {
        command.mode = RunMode::Interactive;
        command.runner = run_main_window;
        command.mode_text = L"kézi";
    } else {
        command.mode = modes.front()->mode;
        command.runner = modes.front()->runner;
    }
    return command;
}

std::vector<std::wstring> parameter_list() {
    std::wstring switches = L"Lehetséges paraméterek: ";
    for (const Switch& s : kSwitches)
        switches += L"\r" + list_line(std::wstring(s.text) + s.value, s.help);
    switches += L"\r" + list_line(L"<mappa>",
                                  L"a frissítendő program mappája (csak első "
                                  L"paraméterként)");
    std::wstring codes = L"Kilépési kódok:";
    for (const auto& c : exit_codes())
        codes += L"\r    " + std::to_wstring(c.code) + L": " + c.meaning;
    return {switches, codes, L"Verzió: " LEDG_VERSION_TEXT};
}

std::wstring start_line(const CommandLine& command, const std::wstring& command_line) {
    return L"indítás: " + std::wstring(kMainCaption) + L", verzió " LEDG_VERSION_TEXT L", mód " +
           command.mode_text + L", parancssor: " + command_line;
}

std::wstring end_line(const RunEnd& end) {
    return L"vége, kilépési kód " + std::to_wstring(end.code) +
           (end.words.empty() ? L"" : L" (" + end.words + L")");
}

RunEnd run(const CommandLine& command, const UpdateLog& log) {
    try {
        return command.runner(command, log);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        log.write(L"hiba: " + report_text(error));
        if (!command.unattended) gui::Application::report_exception(error);
        return {kExitErrorReport, L"váratlan hiba: " + operator_summary(error)};
    }
}

}  // namespace ledg::app
