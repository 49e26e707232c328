#include "Unit1_windows.h"

#include "Unit1_windows_res.h"

#include <algorithm>
#include <cwchar>
#include <exception>
#include <iterator>
#include <optional>

namespace {

const wchar_t* const WindowClass = L"TForm1";

// Where everything stands at 96 dots per inch; LayOut scales it to the monitor.
const RECT WindowPlace = {320, 114, 320 + 198, 114 + 458};
const int ListRowHeight = 13;
const int ListRowsShown = 8;

struct TControlPlace {
    const char* Name;
    int Id;
    const wchar_t* Class;
    DWORD Style;
    int Left, Top, Width, Height;
    const wchar_t* Caption;
};

// Creation order is the dialog manager's tab order. WS_GROUP starts a group for the arrow
// keys: the two radio buttons share one, the labels after them end it.
const TControlPlace Controls[] = {
    {"ComboBox1", idComboBox1, WC_COMBOBOXW,
     CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 24, 32, 145, 21,
     L"Rozdzielczo\u015b\u0107"},
    {"ComboBox2", idComboBox2, WC_COMBOBOXW,
     CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 24, 128, 145, 21,
     L"Trasa"},
    {"Lokotor", idLokotor, WC_COMBOBOXW,
     CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 24, 80, 145, 21,
     L"Lokotor"},
    {"TrackBar1", idTrackBar1, TRACKBAR_CLASSW,
     TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM | WS_TABSTOP | WS_GROUP, 24, 280, 145, 45, L""},
    {"S2", idS2, WC_BUTTONW, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 32, 368, 65, 25, L"OK"},
    {"S1", idS1, WC_BUTTONW, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 104, 368, 65, 25, L"Cancel"},
    {"RadioButton1", idRadioButton1, WC_BUTTONW, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 32,
     176, 113, 17, L"Pe\u0142ny ekran"},
    {"RadioButton2", idRadioButton2, WC_BUTTONW, BS_AUTORADIOBUTTON, 32, 216, 113, 17, L"Okno"},
    {"Label1", idLabel1, WC_STATICW, SS_LEFT | WS_GROUP, 64, 256, 65, 13, L"Detale kabiny"},
    {"Label2", idLabel2, WC_STATICW, SS_LEFT | WS_GROUP, 16, 320, 25, 13, L"Ma\u0142e"},
    {"Label3", idLabel3, WC_STATICW, SS_LEFT | WS_GROUP, 144, 320, 25, 13, L"Du\u017ce"},
};

// Only the screen mode's typing is limited; a longer entry chosen from the list still shows.
const int ScreenModeTypingLimit = 6;

int Scale(int Value, UINT Dpi) {
    return MulDiv(Value, static_cast<int>(Dpi), 96);
}

// Entries, routes and messages are bytes in the ANSI code page, as the simulator reads them.
std::wstring Wide(const std::string& Bytes) {
    if (Bytes.empty()) return {};
    const int Size = static_cast<int>(Bytes.size());
    std::wstring Text(
        static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, Bytes.data(), Size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_ACP, 0, Bytes.data(), Size, Text.data(), static_cast<int>(Text.size()));
    return Text;
}

std::wstring WindowText(HWND Window) {
    std::wstring Text(static_cast<std::size_t>(GetWindowTextLengthW(Window)) + 1, L'\0');
    Text.resize(static_cast<std::size_t>(
        GetWindowTextW(Window, Text.data(), static_cast<int>(Text.size()))));
    return Text;
}

// Windows 10 and later give every monitor its own DPI; older systems have one for all.
UINT DpiOf(HWND Window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto GetDpiForWindowPointer =
        reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (GetDpiForWindowPointer != nullptr && Window != nullptr) {
        const UINT Dpi = GetDpiForWindowPointer(Window);
        if (Dpi != 0) return Dpi;
    }
    HDC Screen = GetDC(nullptr);
    const int Dpi = GetDeviceCaps(Screen, LOGPIXELSX);
    ReleaseDC(nullptr, Screen);
    return Dpi > 0 ? static_cast<UINT>(Dpi) : 96;
}

// The entry's bytes when the list has a selection whose text is still what the edit field
// shows; text typed over a selection is no selection.
std::optional<std::string> SelectedEntry(HWND Box, const std::vector<std::string>& Entries) {
    const auto Index = static_cast<int>(SendMessageW(Box, CB_GETCURSEL, 0, 0));
    if (Index < 0 || static_cast<std::size_t>(Index) >= Entries.size()) return std::nullopt;
    const auto Length =
        static_cast<int>(SendMessageW(Box, CB_GETLBTEXTLEN, static_cast<WPARAM>(Index), 0));
    std::wstring Entry(static_cast<std::size_t>(Length < 0 ? 0 : Length) + 1, L'\0');
    SendMessageW(Box, CB_GETLBTEXT, static_cast<WPARAM>(Index),
                 reinterpret_cast<LPARAM>(Entry.data()));
    Entry.resize(static_cast<std::size_t>(Length < 0 ? 0 : Length));
    if (Entry != WindowText(Box)) return std::nullopt;
    return Entries[static_cast<std::size_t>(Index)];
}

void FillList(HWND Box, const std::vector<std::string>& Entries) {
    for (const std::string& Entry : Entries)
        SendMessageW(Box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(Entry).c_str()));
}

} // namespace

TForm1::TForm1() : TComponent(nullptr) {
    INITCOMMONCONTROLSEX Classes = {sizeof Classes, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&Classes);
    const HINSTANCE Instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW Class = {};
    Class.cbSize = sizeof Class;
    Class.lpfnWndProc = WindowProc;
    // Room for the dialog manager's own data: DefDlgProc keeps the default button, moves it
    // with the focus and gives the focus back on activation, as in any dialog.
    Class.cbWndExtra = DLGWINDOWEXTRA;
    Class.hInstance = Instance;
    Class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    Class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    Class.lpszClassName = WindowClass;
    RegisterClassExW(&Class); // fails harmlessly when a second window registers it again

    const UINT Dpi = DpiOf(nullptr);
    CreateWindowExW(WS_EX_CONTROLPARENT, WindowClass, L"Form1",
                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, Scale(WindowPlace.left, Dpi),
                    Scale(WindowPlace.top, Dpi), Scale(WindowPlace.right - WindowPlace.left, Dpi),
                    Scale(WindowPlace.bottom - WindowPlace.top, Dpi), nullptr, nullptr, Instance,
                    this);
    if (FHandle == nullptr) throw Exception("The launcher window could not be created");
    CreateControls();
    FormCreate();
    LayOut(DpiOf(FHandle));
    ShowListTexts();
    ShowWindow(FHandle, SW_SHOWNORMAL);
    UpdateWindow(FHandle);
    SendMessageW(FHandle, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control("ComboBox1")), TRUE);
}

TForm1::~TForm1() {
    if (FHandle != nullptr) {
        SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
        DestroyWindow(FHandle);
    }
    if (FFont != nullptr) DeleteObject(FFont);
    for (HIMAGELIST Glyph : FGlyphs)
        if (Glyph != nullptr) ImageList_Destroy(Glyph);
}

HWND TForm1::Control(std::string_view Name) const {
    for (const TControlPlace& Place : Controls)
        if (Name == Place.Name) return GetDlgItem(FHandle, Place.Id);
    return nullptr;
}

bool TForm1::IsDialogMessage(MSG& Message) const {
    return FHandle != nullptr && IsDialogMessageW(FHandle, &Message);
}

void TForm1::CreateControls() {
    const HINSTANCE Instance = GetModuleHandleW(nullptr);
    for (const TControlPlace& Place : Controls) {
        HWND Item = CreateWindowExW(
            0, Place.Class, Place.Caption, WS_CHILD | WS_VISIBLE | Place.Style, 0, 0, 0, 0, FHandle,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(Place.Id)), Instance, nullptr);
        if (Item == nullptr) throw Exception("The launcher window could not be created");
    }
    HWND Modes = Control("ComboBox1");
    FillList(Modes, Launch::ScreenModes);
    SendMessageW(Modes, CB_LIMITTEXT, ScreenModeTypingLimit, 0);
    FillList(Control("Lokotor"), Launch::Vehicles);
    // Sizing a drop-down list empties its edit field, so the texts are set once it is placed.
    HWND Track = Control("TrackBar1");
    SendMessageW(Track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 2));
    SendMessageW(Track, TBM_SETTICFREQ, 1, 0);
    SendMessageW(Track, TBM_SETPAGESIZE, 0, 1);
    SendMessageW(Track, TBM_SETPOS, TRUE, 0);
    CheckRadioButton(FHandle, idRadioButton1, idRadioButton2, idRadioButton1);
}

void TForm1::FormCreate() {
    FRoutes = Launch::ListRoutes(Launch::SceneryFolder);
    FillList(Control("ComboBox2"), FRoutes);
}

void TForm1::ShowListTexts() {
    for (const TControlPlace& Place : Controls)
        if (wcscmp(Place.Class, WC_COMBOBOXW) == 0)
            SetDlgItemTextW(FHandle, Place.Id, Place.Caption);
}

// Places every control by its 96-DPI spot, scaled, with a font and glyphs made for the DPI.
void TForm1::LayOut(UINT Dpi) {
    FDpi = Dpi;
    if (FFont != nullptr) DeleteObject(FFont);
    // "MS Sans Serif" 8 pt is 11 pixels high at 96 DPI. The captions are Polish: the Central
    // European variant of the font has their letters whatever the system's code page.
    FFont = CreateFontW(-MulDiv(8, static_cast<int>(Dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                        FALSE, EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    HDC Measure = GetDC(FHandle);
    const HGDIOBJ Old = SelectObject(Measure, FFont);
    for (const TControlPlace& Place : Controls) {
        HWND Item = GetDlgItem(FHandle, Place.Id);
        SendMessageW(Item, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
        int Width = Scale(Place.Width, Dpi);
        int Height = Scale(Place.Height, Dpi);
        if (wcscmp(Place.Class, WC_STATICW) == 0) {
            // Labels grow to their caption, so a wider substitute font never cuts it.
            SIZE Text = {};
            GetTextExtentPoint32W(Measure, Place.Caption, static_cast<int>(wcslen(Place.Caption)),
                                  &Text);
            Width = std::max(Width, static_cast<int>(Text.cx));
            Height = std::max(Height, static_cast<int>(Text.cy));
        } else if (wcscmp(Place.Class, WC_COMBOBOXW) == 0) {
            // A drop-down list's height includes its open list.
            Height += Scale(ListRowHeight * ListRowsShown + 2, Dpi);
            SendMessageW(Item, CB_SETITEMHEIGHT, 0, Scale(ListRowHeight, Dpi));
        }
        SetWindowPos(Item, nullptr, Scale(Place.Left, Dpi), Scale(Place.Top, Dpi), Width, Height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SelectObject(Measure, Old);
    ReleaseDC(FHandle, Measure);
    SetGlyphs();
    InvalidateRect(FHandle, nullptr, TRUE);
}

// The glyph strips hold, at one size each: OK, OK greyed, Cancel, Cancel greyed.
void TForm1::SetGlyphs() {
    const int Size = FDpi <= 120 ? 16 : FDpi <= 168 ? 24 : 32;
    const int Resource = Size == 16 ? IDB_GLYPHS16 : Size == 24 ? IDB_GLYPHS24 : IDB_GLYPHS32;
    HIMAGELIST Strip = ImageList_Create(Size, Size, ILC_COLOR32, 4, 0);
    auto* Bitmap =
        static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(Resource),
                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ImageList_Add(Strip, Bitmap, nullptr);
    DeleteObject(Bitmap);
    const char* const Buttons[] = {"S2", "S1"};
    for (int B = 0; B < 2; ++B) {
        if (FGlyphs[B] != nullptr) ImageList_Destroy(FGlyphs[B]);
        // One picture per button state: normal, hot, pressed, disabled, default, stylus hot.
        FGlyphs[B] = ImageList_Create(Size, Size, ILC_COLOR32, 6, 0);
        const int States[] = {0, 0, 0, 1, 0, 0};
        for (int State : States) {
            HICON Icon = ImageList_GetIcon(Strip, 2 * B + State, ILD_NORMAL);
            ImageList_ReplaceIcon(FGlyphs[B], -1, Icon);
            DestroyIcon(Icon);
        }
        BUTTON_IMAGELIST List = {
            FGlyphs[B], {Scale(2, FDpi), 0, Scale(2, FDpi), 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
        SendMessageW(Control(Buttons[B]), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&List));
    }
    ImageList_Destroy(Strip);
}

LRESULT CALLBACK TForm1::WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    if (Message == WM_NCCREATE) {
        auto* Form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(L)->lpCreateParams);
        Form->FHandle = Window;
        SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Form));
    }
    auto* Form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (Form == nullptr) return DefDlgProcW(Window, Message, W, L);
    if (Message == WM_NCDESTROY) {
        // The last message the window gets: the form no longer has a window after it.
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        Form->FHandle = nullptr;
        return DefDlgProcW(Window, Message, W, L);
    }
    return Form->OnMessage(Message, W, L);
}

LRESULT TForm1::OnMessage(UINT Message, WPARAM W, LPARAM L) {
    switch (Message) {
    case WM_COMMAND:
        // Buttons clicked, and Enter or Esc turned into IDOK or IDCANCEL by the dialog manager.
        if (HIWORD(W) == BN_CLICKED && LOWORD(W) == idS2) S2Click();
        if (HIWORD(W) == BN_CLICKED && LOWORD(W) == idS1) S1Click();
        return 0;
    case WM_GETMINMAXINFO: {
        // Resizable, but never so small that OK and Cancel leave the window.
        auto* Limits = reinterpret_cast<MINMAXINFO*>(L);
        Limits->ptMinTrackSize.x = Scale(WindowPlace.right - WindowPlace.left, FDpi);
        Limits->ptMinTrackSize.y = Scale(WindowPlace.bottom - WindowPlace.top, FDpi);
        return 0;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor with another scale: the suggested place keeps the window's size
        // in step with the new DPI.
        const auto* Suggested = reinterpret_cast<const RECT*>(L);
        SetWindowPos(FHandle, nullptr, Suggested->left, Suggested->top,
                     Suggested->right - Suggested->left, Suggested->bottom - Suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        LayOut(HIWORD(W));
        return 0;
    }
    case WM_CLOSE: DestroyWindow(FHandle); return 0;
    case WM_DESTROY:
        // Closing the main window ends the program.
        PostQuitMessage(0);
        return 0;
    default: return DefDlgProcW(FHandle, Message, W, L);
    }
}

Launch::TChoices TForm1::Choices() const {
    Launch::TChoices C;
    C.ScreenMode = SelectedEntry(Control("ComboBox1"), Launch::ScreenModes);
    C.Route = SelectedEntry(Control("ComboBox2"), FRoutes);
    C.Vehicle = SelectedEntry(Control("Lokotor"), Launch::Vehicles);
    C.FullScreen = IsDlgButtonChecked(FHandle, idRadioButton1) == BST_CHECKED;
    return C;
}

// An action's error ends the action, not the program: it is shown and the window stays.
void TForm1::S2Click() {
    std::string Message;
    try {
        Launch::Confirm(this, Choices(), FHandle);
        PostMessageW(FHandle, WM_CLOSE, 0, 0);
        return;
    } catch (const std::exception& E) {
        Message = E.what();
    } catch (...) {
        Message = "Unknown error";
    }
    ShowError(Message);
}

void TForm1::S1Click() {
    PostMessageW(FHandle, WM_CLOSE, 0, 0);
}

void TForm1::ShowError(const std::string& Message) const {
    MessageBoxW(FHandle, Wide(Launch::MessageBoxText(Message)).c_str(), ApplicationTitle,
                MB_ICONSTOP | MB_OK);
}
