// Helper process of the payload tests: stands for a running program (started from the target
// folder) and, given a file, holds it open without sharing, as a viewer or the program would.
//   payload_holder.exe <file or -> <ready event> <quit event>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (argv[1][0] != L'-' || argv[1][1] != L'\0') {
        file = ::CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 3;
    }
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE quit = ::OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
    if (!ready || !quit) return 4;
    ::SetEvent(ready);
    // Never outlive a test that failed to say goodbye.
    ::WaitForSingleObject(quit, 60000);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    ::CloseHandle(ready);
    ::CloseHandle(quit);
    return 0;
}
