// Holds a file open as another program reading it would, without delete sharing: while
// it is held, Windows lets nobody replace it. Notes that it holds it by creating a
// marker file, then lets go once a stop file appears, or after 120 s.
// Usage: tenir.exe FILE MARKER STOP
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    const HANDLE tenu =
        CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (tenu == INVALID_HANDLE_VALUE)
        return 1;
    const HANDLE marque =
        CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (marque != INVALID_HANDLE_VALUE)
        CloseHandle(marque);
    for (int i = 0; i < 1200 && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
    CloseHandle(tenu);
    return 0;
}
