// The Windows program: the one launcher window and the message loop, which ends when the
// window closes.
#include "Unit1_windows.h"

#include <cstdlib>
#include <exception>

// The C++ runtime's own terminate handler writes the uncaught exception's type to standard
// error, and takes the whole name demangler (45 KB, a sixth of the program) along for it; a
// windowed program has no standard error to write to. This one ends the program as that one
// does once it has written.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx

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
