// Waiting out another program's hold on a file. Virus scanners, search indexers and backup
// agents open new and changed files for a moment without delete sharing; until they close them,
// a rename, a delete or a replacing create of such a file is refused. Every file operation of the
// update goes through retry_while_held, so that a hold of a moment costs a pause and a hold that
// does not end is told as such, naming the file.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

namespace ledg::win {

// How long one file is waited for, over every operation of a run on it. Scanners hold a file
// for tens to hundreds of milliseconds, sometimes a few seconds; ten seconds outlasts those by
// far and is still a wait that a person at the window sits through (see the README).
inline constexpr std::chrono::milliseconds kHoldBudget{10'000};
// How long the waits of one run may take together before a file that may as well go later (a
// temporary file, an obsolete file, a side copy of a finished replacement) is no longer waited
// for: three files' budgets, so that a spooler holding every file of the temporary folder costs
// half a minute, not ten seconds a file. The files that the update needs keep their budgets.
inline constexpr std::chrono::milliseconds kHoldCeiling{30'000};

// What a wait is for: a file the update needs now (a program file, its temporary and side
// names while the files are replaced, the journal, a package), or a leftover that may as well
// be removed by a later run.
enum class HoldNeed { Needed, Leftover };

// Who hears of the waits, and how long each may take.
class HoldEvents {
  public:
    virtual ~HoldEvents() = default;
    // The longest wait for one file.
    virtual std::chrono::milliseconds hold_budget() const { return kHoldBudget; }
    // How long path may be waited for now (by default the whole budget, every time).
    virtual std::chrono::milliseconds budget_for(const std::wstring& /*path*/,
                                                 HoldNeed /*need*/) const {
        return hold_budget();
    }
    // Another program holds path: called before every pause of a wait.
    virtual void holding(const std::wstring& /*path*/) {}
    // A wait is over after waited: released (the operation was tried again and was no longer
    // refused for a hold) or not (the budget ran out).
    virtual void hold_ended(const std::wstring& /*path*/, std::chrono::milliseconds /*waited*/,
                            bool /*released*/) {}
    // A leftover that another program still held when its wait ran out (or when it was no
    // longer waited for) stays for now; a later run removes it.
    virtual void left(const std::wstring& /*path*/) {}
};

// Only a budget, for waits that nobody watches (a second thread).
class SilentHoldWait : public HoldEvents {
  public:
    explicit SilentHoldWait(std::chrono::milliseconds budget) : budget_(budget) {}
    std::chrono::milliseconds hold_budget() const override { return budget_; }

  private:
    std::chrono::milliseconds budget_;
};

// Why an existing file refuses a writer now, as Windows tells it to an open for writing and
// deleting that shares everything: another program holds it (open without sharing, or being
// deleted while someone still has it open), it is the image of a running program (the write is
// refused as shared, an open for deleting alone is let through), or this account may not write
// it. Free: nothing of these (the open went through); Other: the open failed for another reason
// (a missing file, a share that went away).
enum class FileUse { Free, Held, Running, NoRight, Other };
FileUse file_use(const std::wstring& path);

// True when code, the failure of an operation on path, means that another program holds the
// file now: a sharing or lock violation, or access denied on a file that exists, is neither
// read-only nor a folder and that this account may write (a running program's image, a file
// being deleted, a file mapped by another program). A refusal of rights, a read-only file, a
// missing folder, a full disk or a share that went away is no hold: no wait changes them.
bool is_hold(DWORD code, const std::wstring& path);

// True when code, the failure of an operation on path, is Windows refusing this account the
// right to write or delete the file (not read-only, not a folder, not held).
bool is_refusal_of_rights(DWORD code, const std::wstring& path);

// Runs operation (ERROR_SUCCESS or the Win32 code of its failure) and, while it is refused
// because another program holds path, runs it again after a pause that grows from a few
// milliseconds, until it is not refused for a hold or what events give path for need has run out
// (kHoldBudget without events). The code of the last run.
DWORD retry_while_held(const std::function<DWORD()>& operation, const std::wstring& path,
                       HoldEvents* events = nullptr, HoldNeed need = HoldNeed::Needed);

// The result of a call that reports through a BOOL and the last error, as a code.
inline DWORD result_of(BOOL ok) { return ok ? ERROR_SUCCESS : ::GetLastError(); }

}  // namespace ledg::win
