// The Windows program: the one launcher window and the message loop, which ends when the
// window closes.
#include "Unit1_windows.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        TForm1 Form1;
        MSG Message;
        while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
            if (Form1.IsDialogMessage(Message)) continue;
            TranslateMessage(&Message);
            DispatchMessageW(&Message);
        }
        return static_cast<int>(Message.wParam);
    } catch (const std::exception& E) {
        MessageBoxA(nullptr, E.what(), "Project1", MB_ICONSTOP | MB_OK);
        return 1;
    }
}
