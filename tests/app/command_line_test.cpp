// The command line read against the table of switches: any order, any letter case, a folder as
// the first parameter only, /verysilent beside another mode, and what is not understood.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run_mode.h"
#include "platform/win/win32_error.h"

namespace ledg::test {
namespace {

using app::RunMode;

// Each row is one command line with the result expected from read_command_line. The rows pair up
// to show what order changes: /restore and /verysilent give Restore either way round, and just the
// mode text follows the order typed.
TEST(CommandLine, SwitchesInAnyOrderAndLetterCase) {
    const struct {
        std::vector<std::wstring> params;
        RunMode mode;
        // Expected apart from the mode, as it does not follow from it: /verify alone gives true,
        // /silent with /verify gives false, and /verysilent keeps it true even where the mode is
        // NotUnderstood.
        bool unattended;
        // The mode switches in lower case and in the order given; a folder or /log= adds nothing,
        // and with no mode switch the text is "kézi".
        std::wstring mode_text;
        // Empty when the line is understood. For two modes at once it names the second one, then
        // lists the mode switches in brackets: /restore /verify /verysilent is refused at /verify,
        // as /verysilent may stand beside another mode.
        std::wstring not_understood;
    } cases[] = {
        {{}, RunMode::Interactive, false, L"kézi", L""},
        {{L"C:\\LEDGPRG\\2026"}, RunMode::Interactive, false, L"kézi", L""},
        {{L"/SILENT"}, RunMode::Silent, false, L"/silent", L""},
        {{L"C:\\LEDGPRG\\2026", L"/Verify", L"/log=C:\\x.log"},
         RunMode::Verify,
         true,
         L"/verify",
         L""},
        {{L"/log=C:\\x.log", L"/verysilent"}, RunMode::VerySilent, true, L"/verysilent", L""},
        {{L"/verysilent", L"/restore"}, RunMode::Restore, true, L"/verysilent /restore", L""},
        {{L"/restore", L"/VERYSILENT"}, RunMode::Restore, true, L"/restore /verysilent", L""},
        {{L"/silent", L"/verysilent"}, RunMode::Silent, true, L"/silent /verysilent", L""},
        {{L"/?", L"/?"}, RunMode::Help, false, L"/?", L""},
        // Not a switch: only a folder, as the first parameter, counts; later words are ignored.
        {{L"/verysilent", L"pppp"}, RunMode::VerySilent, true, L"/verysilent", L""},
        {{L"/verfy"}, RunMode::NotUnderstood, false, L"nem értelmezhető", L"/verfy"},
        {{L"/dryrun", L"/verysilent"},
         RunMode::NotUnderstood,
         true,
         L"nem értelmezhető",
         L"/dryrun"},
        {{L"/log", L"/verify"}, RunMode::NotUnderstood, false, L"nem értelmezhető", L"/log"},
        {{L"/silent", L"/verify"},
         RunMode::NotUnderstood,
         false,
         L"nem értelmezhető",
         L"/verify (két mód egyszerre: /silent /verify)"},
        {{L"/restore", L"/verify", L"/verysilent"},
         RunMode::NotUnderstood,
         true,
         L"nem értelmezhető",
         L"/verify (két mód egyszerre: /restore /verify /verysilent)"},
    };
    for (const auto& c : cases) {
        std::wstring line;
        for (const auto& p : c.params) line += p + L" ";
        // Puts the row's parameters into a failure message, since the loop would otherwise not
        // tell which row failed.
        SCOPED_TRACE(win::to_utf8(line));
        const app::CommandLine command = app::read_command_line(c.params);
        EXPECT_EQ(command.mode, c.mode);
        EXPECT_EQ(command.unattended, c.unattended);
        EXPECT_EQ(command.mode_text, c.mode_text);
        EXPECT_EQ(command.not_understood, c.not_understood);
        // A runner is expected for every row, Help and NotUnderstood included.
        EXPECT_NE(command.runner, nullptr);
        // The parameters come back as typed, with their letter case and the ignored words such as
        // pppp.
        EXPECT_EQ(command.params, c.params);
    }
}

}  // namespace
}  // namespace ledg::test
