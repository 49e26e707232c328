// The yardstick for the Windows launcher's start-up: a bare Win32 window titled and sized
// like the launcher's, with a label and a default button, and nothing else (no manifest, no
// common controls).
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    if (Message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(Window, Message, W, L);
}

} // namespace

int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW Class = {};
    Class.lpfnWndProc = WindowProc;
    Class.hInstance = Instance;
    Class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    Class.lpszClassName = L"BareDialog";
    RegisterClassW(&Class);
    HWND Window = CreateWindowExW(0, L"BareDialog", L"Form1", WS_OVERLAPPEDWINDOW, 320, 114, 198,
                                  458, nullptr, nullptr, Instance, nullptr);
    CreateWindowExW(0, L"STATIC", L"Detale kabiny", WS_CHILD | WS_VISIBLE, 64, 256, 65, 13, Window,
                    nullptr, Instance, nullptr);
    CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 32, 368, 65, 25,
                    Window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), Instance, nullptr);
    ShowWindow(Window, SW_SHOWNORMAL);
    MSG Message;
    while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
    return 0;
}
