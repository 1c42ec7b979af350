// Stands for what runs in a shop beside the update, for the batch day (batch_day.sh): copied
// into a program folder as its ledgprg.exe and started, it is the running Ledgora+; given a
// file, it holds that file open without sharing, as a viewer does. It makes the ready file once
// it runs (and holds), and ends when the stop file appears, or after ten minutes.
//   stand_in.exe <ready file> <stop file> [<file to hold>]
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3 || argc > 4) return 2;
    HANDLE held = INVALID_HANDLE_VALUE;
    if (argc == 4) {
        held = ::CreateFileW(argv[3], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held == INVALID_HANDLE_VALUE) return 3;
    }
    HANDLE ready = ::CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 4;
    ::CloseHandle(ready);
    const ULONGLONG end = ::GetTickCount64() + 600000;
    while (::GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES && ::GetTickCount64() < end)
        ::Sleep(50);
    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
    return 0;
}
