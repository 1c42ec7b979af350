// How the program was started: the command line read against one table of its switches, each
// a row with its text, the mode it asks for, its line in the parameter list, the runner of that
// mode and whether nobody waits at the screen. Switches count in any order and any letter case;
// a folder counts only as the first parameter (install/locator.h). A parameter that begins with
// "/" and is no switch, or two modes at once, is a command line not understood: nothing is done.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace ledg::app {

class UpdateLog;

enum class RunMode {
    Interactive,    // the operator starts the update
    Help,           // /?: the parameter list
    Silent,         // /silent: at once, without the success message
    VerySilent,     // /verysilent: as /silent, and no message waits for a person
    Verify,         // /verify: the installation checked, nothing changed, no window
    Restore,        // /restore: the previous version kept by the last update brought back
    NotUnderstood,  // a parameter that is no switch, or two modes: nothing is done
};

// How a run ended: the process's exit code (app/exit_codes.h) and what it means, in a few words
// computed from what the run did, for the log's last line.
struct RunEnd {
    int code = 0;
    std::wstring words;
};

struct CommandLine;
// Runs a mode to its end: its messages, its log lines, how it ended.
using Runner = RunEnd (*)(const CommandLine& command, const UpdateLog& log);

struct Switch {
    const wchar_t* text;   // in lower case; one ending in "=" takes a value after it
    const wchar_t* value;  // what follows the "=" as the parameter list names it, else empty
    RunMode mode;          // the mode it asks for (Interactive for an option)
    const wchar_t* help;   // its line in the parameter list
    Runner runner;         // what runs its mode; none for an option beside any mode
    bool unattended;       // nobody waits at the screen: no message waits for a person
    bool modifier;         // beside another mode it asks for none of its own and only makes
                           // that one unattended (/restore /verysilent)
};

// Every switch of the command line, in the parameter list's order.
std::span<const Switch> switches();

struct CommandLine {
    std::vector<std::wstring> params;  // as given, after the program's name
    RunMode mode = RunMode::Interactive;
    Runner runner = nullptr;
    bool unattended = false;
    // The switches that chose the mode, as given (in lower case), for the log: "/restore
    // /verysilent"; "kézi" without any.
    std::wstring mode_text;
    // NotUnderstood: the parameter, and why ("/verfy", "/verify (két mód egyszerre: /silent
    // /verify)").
    std::wstring not_understood;
};

CommandLine read_command_line(std::vector<std::wstring> params);

// The parameter list of /? and of a command line not understood: every switch, the program
// folder, every exit code and the program's version.
std::vector<std::wstring> parameter_list();

// The log's first and last lines of a run: the program, its version, the mode and the command
// line as Windows gave it; the exit code and what it means.
std::wstring start_line(const CommandLine& command, const std::wstring& command_line);
std::wstring end_line(const RunEnd& end);

// Runs the command line's mode. An error that no window reported (a mode without windows, or
// before its window) is a line of the log and ends the run with the error report's code; it is
// shown in a plain message only when someone may be at the screen.
RunEnd run(const CommandLine& command, const UpdateLog& log);

}  // namespace ledg::app
