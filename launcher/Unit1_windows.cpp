#include "Unit1_windows.h"

#include "FormTable.h"
#include "Unit1_windows_res.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <exception>
#include <iterator>
#include <optional>
#include <utility>

namespace {

const wchar_t* const WindowClass = L"TForm1";

const int ListRowHeight = 13;
const int ListRowsShown = 8;

// The Win32 side of each control of the form: its ID, window class and style.
struct TNative {
    int Id;
    const wchar_t* Class;
    DWORD Style;
};

// The dialog manager sends IDOK for Enter and IDCANCEL for Esc: the form's default and cancel
// buttons carry those two; the others are numbered in the form's order.
std::size_t IndexOf(const FormTable::TControl& C) {
    return static_cast<std::size_t>(&C - FormTable::Controls);
}

int IdOf(const FormTable::TControl& C) {
    if (C.Default) return IDOK;
    if (C.Cancel) return IDCANCEL;
    return 101 + static_cast<int>(IndexOf(C));
}

// Creation order is the dialog manager's tab order. WS_GROUP starts a group for the arrow
// keys: the two radio buttons share one, the labels after them end it.
TNative NativeOf(const FormTable::TControl& C) {
    using FormTable::TKind;
    DWORD Style = (C.GroupStart ? WS_GROUP : 0) | (C.TabStop ? WS_TABSTOP : 0);
    const wchar_t* Class = WC_BUTTONW;
    switch (C.Kind) {
    case TKind::DropDownList:
        Class = WC_COMBOBOXW;
        Style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;
        break;
    case TKind::TrackBar:
        Class = TRACKBAR_CLASSW;
        Style |= TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM;
        break;
    case TKind::Button: Style |= C.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON; break;
    case TKind::RadioButton: Style |= BS_AUTORADIOBUTTON; break;
    case TKind::Label:
        Class = WC_STATICW;
        Style |= SS_LEFT;
        break;
    }
    return {IdOf(C), Class, Style};
}

// The form's texts are UTF-8.
std::wstring FromUtf8(const char* Text) {
    const int Size = static_cast<int>(std::strlen(Text));
    if (Size == 0) return {};
    std::wstring Wide(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, Text, Size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Text, Size, Wide.data(), static_cast<int>(Wide.size()));
    return Wide;
}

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
    const FormTable::TRect& Place = FormTable::Place;
    CreateWindowExW(WS_EX_CONTROLPARENT, WindowClass, FromUtf8(FormTable::Caption).c_str(),
                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, Scale(Place.Left, Dpi),
                    Scale(Place.Top, Dpi), Scale(Place.Width, Dpi), Scale(Place.Height, Dpi),
                    nullptr, nullptr, Instance, this);
    if (FHandle == nullptr) throw Exception("The launcher window could not be created");
    for (const FormTable::TControl& C : FormTable::Controls)
        FCaptions.push_back(FromUtf8(C.Caption));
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
    const FormTable::TControl* C = FormTable::Find(Name);
    return C != nullptr ? GetDlgItem(FHandle, IdOf(*C)) : nullptr;
}

bool TForm1::IsDialogMessage(MSG& Message) const {
    return FHandle != nullptr && IsDialogMessageW(FHandle, &Message);
}

void TForm1::CreateControls() {
    const HINSTANCE Instance = GetModuleHandleW(nullptr);
    for (const FormTable::TControl& C : FormTable::Controls) {
        const TNative Native = NativeOf(C);
        HWND Item = CreateWindowExW(0, Native.Class, FCaptions[IndexOf(C)].c_str(),
                                    WS_CHILD | WS_VISIBLE | Native.Style, 0, 0, 0, 0, FHandle,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(Native.Id)),
                                    Instance, nullptr);
        if (Item == nullptr) throw Exception("The launcher window could not be created");
        switch (C.Kind) {
        case FormTable::TKind::DropDownList:
            if (C.Entries != nullptr) FillList(Item, *C.Entries);
            // Only typing is limited; a longer entry chosen from the list still shows.
            if (C.TypingLimit > 0)
                SendMessageW(Item, CB_LIMITTEXT, static_cast<WPARAM>(C.TypingLimit), 0);
            // Sizing a drop-down list empties its edit field: its text is set once it is
            // placed (ShowListTexts).
            break;
        case FormTable::TKind::TrackBar:
            SendMessageW(Item, TBM_SETRANGE, TRUE, MAKELPARAM(C.Minimum, C.Maximum));
            SendMessageW(Item, TBM_SETTICFREQ, 1, 0);
            SendMessageW(Item, TBM_SETPAGESIZE, 0, 1);
            SendMessageW(Item, TBM_SETPOS, TRUE, C.Minimum);
            break;
        case FormTable::TKind::RadioButton:
            if (C.Checked) SendMessageW(Item, BM_SETCHECK, BST_CHECKED, 0);
            break;
        case FormTable::TKind::Button:
        case FormTable::TKind::Label: break;
        }
    }
}

void TForm1::FormCreate() {
    FRoutes = Launch::ListRoutes(Launch::SceneryFolder);
    FillList(Control("ComboBox2"), FRoutes);
}

void TForm1::ShowListTexts() {
    for (const FormTable::TControl& C : FormTable::Controls)
        if (C.Kind == FormTable::TKind::DropDownList)
            SetDlgItemTextW(FHandle, IdOf(C), FCaptions[IndexOf(C)].c_str());
}

// Places every control by its 96-DPI spot, scaled, with a font and glyphs made for the DPI.
void TForm1::LayOut(UINT Dpi) {
    FDpi = Dpi;
    if (FFont != nullptr) DeleteObject(FFont);
    // The captions are Polish: the Central European variant of the font has their letters
    // whatever the system's code page.
    FFont = CreateFontW(-MulDiv(FormTable::FontPoints, static_cast<int>(Dpi), 72), 0, 0, 0,
                        FW_NORMAL, FALSE, FALSE, FALSE, EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                        FromUtf8(FormTable::FontName).c_str());
    HDC Measure = GetDC(FHandle);
    const HGDIOBJ Old = SelectObject(Measure, FFont);
    for (const FormTable::TControl& C : FormTable::Controls) {
        HWND Item = GetDlgItem(FHandle, IdOf(C));
        SendMessageW(Item, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
        int Width = Scale(C.Place.Width, Dpi);
        int Height = Scale(C.Place.Height, Dpi);
        if (C.Kind == FormTable::TKind::Label) {
            // Labels grow to their caption, so a wider substitute font never cuts it.
            const std::wstring& Caption = FCaptions[IndexOf(C)];
            SIZE Text = {};
            GetTextExtentPoint32W(Measure, Caption.c_str(), static_cast<int>(Caption.size()),
                                  &Text);
            Width = std::max(Width, static_cast<int>(Text.cx));
            Height = std::max(Height, static_cast<int>(Text.cy));
        } else if (C.Kind == FormTable::TKind::DropDownList) {
            // A drop-down list's height includes its open list.
            Height += Scale(ListRowHeight * ListRowsShown + 2, Dpi);
            SendMessageW(Item, CB_SETITEMHEIGHT, 0, Scale(ListRowHeight, Dpi));
        }
        SetWindowPos(Item, nullptr, Scale(C.Place.Left, Dpi), Scale(C.Place.Top, Dpi), Width,
                     Height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SelectObject(Measure, Old);
    ReleaseDC(FHandle, Measure);
    SetGlyphs();
    InvalidateRect(FHandle, nullptr, TRUE);
}

// The glyph strips hold, at one size each: OK, OK greyed, Cancel, Cancel greyed (the order
// of TGlyph). Each button's list is drawn from its strip with one copy per state: taking the
// pictures out as icons one at a time cost a quarter of the program's start-up under Wine.
void TForm1::SetGlyphs() {
    const int Size = FDpi <= 120 ? 16 : FDpi <= 168 ? 24 : 32;
    const int Resource = Size == 16 ? IDB_GLYPHS16 : Size == 24 ? IDB_GLYPHS24 : IDB_GLYPHS32;
    auto* Strip =
        static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(Resource),
                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // One picture per button state: normal, hot, pressed, disabled, default, stylus hot.
    constexpr int States[] = {0, 0, 0, 1, 0, 0};
    constexpr int StateCount = static_cast<int>(std::size(States));
    BITMAPINFO Format = {};
    Format.bmiHeader.biSize = sizeof Format.bmiHeader;
    Format.bmiHeader.biWidth = Size * StateCount;
    Format.bmiHeader.biHeight = Size;
    Format.bmiHeader.biPlanes = 1;
    Format.bmiHeader.biBitCount = 32;
    Format.bmiHeader.biCompression = BI_RGB;
    HDC Screen = GetDC(FHandle);
    HDC From = CreateCompatibleDC(Screen);
    HDC To = CreateCompatibleDC(Screen);
    const HGDIOBJ OldFrom = SelectObject(From, Strip);
    int B = 0;
    for (const FormTable::TControl& C : FormTable::Controls) {
        if (C.Glyph == FormTable::TGlyph::None) continue;
        const int First = 2 * (static_cast<int>(C.Glyph) - 1);
        void* Bits = nullptr;
        HBITMAP Pictures = CreateDIBSection(Screen, &Format, DIB_RGB_COLORS, &Bits, nullptr, 0);
        const HGDIOBJ OldTo = SelectObject(To, Pictures);
        for (int State = 0; State < StateCount; ++State)
            BitBlt(To, State * Size, 0, Size, Size, From, (First + States[State]) * Size, 0,
                   SRCCOPY);
        SelectObject(To, OldTo);
        if (FGlyphs[B] != nullptr) ImageList_Destroy(FGlyphs[B]);
        FGlyphs[B] = ImageList_Create(Size, Size, ILC_COLOR32, StateCount, 0);
        ImageList_Add(FGlyphs[B], Pictures, nullptr);
        DeleteObject(Pictures);
        BUTTON_IMAGELIST List = {
            FGlyphs[B], {Scale(2, FDpi), 0, Scale(2, FDpi), 0}, BUTTON_IMAGELIST_ALIGN_LEFT};
        SendMessageW(GetDlgItem(FHandle, IdOf(C)), BCM_SETIMAGELIST, 0,
                     reinterpret_cast<LPARAM>(&List));
        ++B;
    }
    SelectObject(From, OldFrom);
    DeleteDC(To);
    DeleteDC(From);
    ReleaseDC(FHandle, Screen);
    DeleteObject(Strip);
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
        if (HIWORD(W) == BN_CLICKED && LOWORD(W) == IDOK) S2Click();
        if (HIWORD(W) == BN_CLICKED && LOWORD(W) == IDCANCEL) S1Click();
        return 0;
    case WM_GETMINMAXINFO: {
        // Resizable, but never so small that OK and Cancel leave the window.
        auto* Limits = reinterpret_cast<MINMAXINFO*>(L);
        Limits->ptMinTrackSize.x = Scale(FormTable::Place.Width, FDpi);
        Limits->ptMinTrackSize.y = Scale(FormTable::Place.Height, FDpi);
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
    C.FullScreen = SendMessageW(Control("RadioButton1"), BM_GETCHECK, 0, 0) == BST_CHECKED;
    return C;
}

void TForm1::S2Click() {
    const auto Failure = Launch::FailureOf([this] {
        Launch::Confirm(this, Choices(), FHandle);
        PostMessageW(FHandle, WM_CLOSE, 0, 0);
    });
    if (Failure) ShowError(*Failure);
}

void TForm1::S1Click() {
    PostMessageW(FHandle, WM_CLOSE, 0, 0);
}

void TForm1::ShowError(const std::string& Text) const {
    MessageBoxW(FHandle, Wide(Text).c_str(), ApplicationTitle, MB_ICONSTOP | MB_OK);
}
