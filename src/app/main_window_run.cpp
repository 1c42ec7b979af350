#include "app/main_window_run.h"

#include <optional>

#include "app/U_conv.h"
#include "app/exit_codes.h"
#include "app/program_application.h"
#include "data/U_Data.h"

namespace ledg::app {

RunEnd run_main_window(const CommandLine& command, const UpdateLog& log) {
    // The data module outlives the windows that use its session.
    std::optional<data::TData_Fo> data_module;
    const auto app = make_application(command, log);
    auto& main_window = app->create<TAbl_konv>(command.params);
    main_window.set_log(&log);
    data_module.emplace();
    main_window.set_data_module(&*data_module);
    app->run();
    return main_window_end(main_window.outcome(), main_window.ended_why(), main_window.help_shown(),
                           ended_by_error(*app));
}

}  // namespace ledg::app
