#include "app/not_understood_run.h"

#include "app/exit_codes.h"
#include "app/program_application.h"
#include "app/update_log.h"
#include "ui/message_dialog.h"

namespace ledg::app {

RunEnd run_not_understood(const CommandLine& command, const UpdateLog& log) {
    log.write(L"ismeretlen paraméter: " + command.not_understood);
    const auto app = make_application(command, log);
    std::vector<std::wstring> lines = {
        L"A parancssor nem értelmezhető, a program nem csinált "
        L"semmit.\rIsmeretlen paraméter: " +
        command.not_understood};
    for (auto& line : parameter_list()) lines.push_back(std::move(line));
    ui::message_dialog({.caption = L"Üzenet",
                        .icon = L"stop",
                        .lines = lines,
                        .buttons = {L"&OK"},
                        .default_button = 1,
                        .auto_press_seconds = kNotUnderstoodSeconds});
    return {kExitNotUnderstood,
            L"a parancssor nem értelmezhető: ismeretlen paraméter " + command.not_understood};
}

}  // namespace ledg::app
