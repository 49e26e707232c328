// The yardstick for the Windows launcher's start-up: a bare Win32 window titled and sized
// like the launcher's, with a label and a default button, and nothing else (no manifest, no
// common controls). Built as controls_dialog (KS51_COMMON_CONTROLS), it has the launcher's
// manifest and controls of the same classes as its eleven, at their places, as well; built as
// font_dialog (KS51_FORM_FONT as well), it also gives them the launcher's font, measuring the
// labels' texts with it before the window shows, as the launcher does.
// windows.h first: commctrl.h needs its declarations.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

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
#if defined(KS51_COMMON_CONTROLS)
    INITCOMMONCONTROLSEX Classes = {sizeof Classes, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&Classes);
#endif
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
#if defined(KS51_COMMON_CONTROLS)
    struct TControl {
        const wchar_t* Class;
        DWORD Style;
        int Left, Top, Width, Height;
        const wchar_t* Caption;
    };
    const TControl Controls[] = {
        {WC_COMBOBOXW, CBS_DROPDOWN, 24, 32, 145, 128, L"Rozdzielczość"},
        {WC_COMBOBOXW, CBS_DROPDOWN, 24, 80, 145, 128, L"Lokotor"},
        {WC_COMBOBOXW, CBS_DROPDOWN, 24, 128, 145, 128, L"Trasa"},
        {TRACKBAR_CLASSW, TBS_AUTOTICKS, 24, 280, 145, 45, L""},
        {WC_BUTTONW, BS_PUSHBUTTON, 104, 368, 65, 25, L"Cancel"},
        {WC_BUTTONW, BS_AUTORADIOBUTTON, 32, 176, 113, 17, L"Pełny ekran"},
        {WC_BUTTONW, BS_AUTORADIOBUTTON, 32, 216, 113, 17, L"Okno"},
        {WC_STATICW, SS_LEFT, 16, 320, 25, 13, L"Małe"},
        {WC_STATICW, SS_LEFT, 144, 320, 25, 13, L"Duże"},
    };
#if defined(KS51_FORM_FONT)
    HFONT Font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, EASTEUROPE_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    HDC Measure = GetDC(Window);
    const HGDIOBJ Old = SelectObject(Measure, Font);
#endif
    for (const TControl& C : Controls) {
        HWND Item = CreateWindowExW(0, C.Class, C.Caption, WS_CHILD | WS_VISIBLE | C.Style, C.Left,
                                    C.Top, C.Width, C.Height, Window, nullptr, Instance, nullptr);
#if defined(KS51_FORM_FONT)
        SendMessageW(Item, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
        SIZE Text = {};
        GetTextExtentPoint32W(Measure, C.Caption, lstrlenW(C.Caption), &Text);
#else
        (void)Item;
#endif
    }
#if defined(KS51_FORM_FONT)
    SelectObject(Measure, Old);
    ReleaseDC(Window, Measure);
#endif
#endif
    ShowWindow(Window, SW_SHOWNORMAL);
    MSG Message;
    while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
    return 0;
}
