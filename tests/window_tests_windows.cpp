// The Win32 launcher window, driven as a user would: controls are found by name, keys and
// clicks go through the system's input queue to whatever has the focus, and the message
// loop offers every message to the dialog manager as the program's own loop does.
#include "Png.h"
#include "TempFolder.h"
#include "Unit1_windows.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Runs the real form on the test's own thread and judges it by what its controls report and by the
// files it leaves. Each test prepares the folder, calls ShowForm, sends input and compares window
// state, ks51.ini or started.marker with what is expected. Input is only queued by SendInput, so
// nothing happens until Pump has taken it out and dispatched it; the helpers that send input
// therefore pump before they return. A message box runs a loop of its own inside that dispatch, so
// a timer callback reads and answers it, handing the result back through BoxToRead.
const std::string DefaultSettings = SettingsFor("scene.scn", "KS51-424", "640", "480", "16", true);

const char* const ControlNames[] = {"ComboBox1", "ComboBox2", "Lokotor",      "TrackBar1",
                                    "S2",        "S1",        "RadioButton1", "RadioButton2",
                                    "Label1",    "Label2",    "Label3"};

// The length query leaves out the terminator, so the buffer is one longer and is then cut to the
// count really copied. "Trasa" gives length 5, a buffer of 6 and a final size of 5; an empty
// caption gives an empty string.
std::wstring TextOf(HWND Window) {
    std::wstring Text(static_cast<std::size_t>(GetWindowTextLengthW(Window)) + 1, L'\0');
    Text.resize(static_cast<std::size_t>(
        GetWindowTextW(Window, Text.data(), static_cast<int>(Text.size()))));
    return Text;
}

std::wstring ClassOf(HWND Window) {
    wchar_t Name[64] = {};
    GetClassNameW(Window, Name, 64);
    return Name;
}

// Index must be below CB_GETCOUNT: for a bad one the length is CB_ERR, which is useless as a size.
// The list box copies a terminator too, hence the extra character that the last resize drops.
// Trailing spaces survive, so "EN57-1095 " comes back with 10 characters.
std::wstring ListEntry(HWND Box, int Index) {
    const auto Length =
        static_cast<std::size_t>(SendMessageW(Box, CB_GETLBTEXTLEN, static_cast<WPARAM>(Index), 0));
    std::wstring Entry(Length + 1, L'\0');
    SendMessageW(Box, CB_GETLBTEXT, static_cast<WPARAM>(Index),
                 reinterpret_cast<LPARAM>(Entry.data()));
    Entry.resize(Length);
    return Entry;
}

// Keeps the order of the list itself. A count of CB_ERR is -1, so the loop does not run and the
// result is empty.
std::vector<std::wstring> ListEntries(HWND Box) {
    std::vector<std::wstring> Entries;
    const auto Count = static_cast<int>(SendMessageW(Box, CB_GETCOUNT, 0, 0));
    for (int I = 0; I < Count; ++I)
        Entries.push_back(ListEntry(Box, I));
    return Entries;
}

// Queues one half of a keystroke for the window that has the keyboard, and returns before it is
// handled. Press and release are separate so that Press can hold a modifier around another key.
void SendKey(WORD Key, bool Up) {
    INPUT In = {};
    In.type = INPUT_KEYBOARD;
    In.ki.wVk = Key;
    In.ki.dwFlags = Up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &In, sizeof In);
}

// What a message box showed, read while it was open.
struct TSeenBox {
    std::wstring Title;
    std::wstring Text;
    bool StopIcon = false;
    std::vector<std::wstring> Buttons;
};

// A timer callback gets no pointer of the caller's, so the place for the result is passed here.
// Non-null means a box is still awaited; ReadMessageBox sets it back to null once it has read one,
// which is how AnswerMessageBox knows that a box appeared.
TSeenBox* BoxToRead = nullptr;

// Runs inside the message box's own loop: reads the box, then presses its OK button.
void CALLBACK ReadMessageBox(HWND, UINT, UINT_PTR Timer, DWORD) {
    HWND Box = nullptr;
    // Message boxes have the dialog class #32770. Returning FALSE ends the enumeration at the
    // first visible one, and Box stays null when there is none.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND Window, LPARAM Found) -> BOOL {
            if (ClassOf(Window) != L"#32770" || !IsWindowVisible(Window)) return TRUE;
            *reinterpret_cast<HWND*>(Found) = Window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&Box));
    // With no box open yet the timer is left running, so the next tick tries again. It is killed
    // only after a box is found, or later ticks would go on looking.
    if (Box == nullptr || BoxToRead == nullptr) return;
    KillTimer(nullptr, Timer);
    TSeenBox& Seen = *BoxToRead;
    Seen.Title = TextOf(Box);
    // Loading a system icon gives a shared handle, so comparing handles is enough to recognise the
    // icon and nothing has to be destroyed.
    const HICON Stop = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_HAND));
    HWND OkButton = nullptr;
    for (HWND Child = GetWindow(Box, GW_CHILD); Child != nullptr;
         Child = GetWindow(Child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(Child)) continue;
        const auto Style = GetWindowLongW(Child, GWL_STYLE);
        if (ClassOf(Child) == L"Button") {
            Seen.Buttons.push_back(TextOf(Child));
            if (GetDlgCtrlID(Child) == IDOK) OkButton = Child;
        } else if (ClassOf(Child) == L"Static" && (Style & SS_TYPEMASK) == SS_ICON) {
            Seen.StopIcon = reinterpret_cast<HICON>(SendMessageW(Child, STM_GETICON, 0, 0)) == Stop;
        } else if (ClassOf(Child) == L"Static" && !TextOf(Child).empty()) {
            Seen.Text = TextOf(Child);
        }
    }
    // Cleared before the click, to report that the box was read. The click is posted rather than
    // sent, so this callback returns first and the box's own loop then handles it.
    BoxToRead = nullptr;
    if (OkButton != nullptr) PostMessageW(OkButton, BM_CLICK, 0, 0);
}

class WindowsWindow : public ::testing::Test {
public:
    void SetUp() override {
        Folder = std::make_unique<TempFolder>();
        WriteFile("scenery/scene.scn", "");
        WriteFile("scenery/Alpy.scn", "");
        WriteStandInSimulator();
    }

    // The form goes first and its last messages are drained while Form is null, so they are
    // dispatched without the dialog manager. Only then is the folder released. Settings together
    // with a simulator mean that a launch may have happened; without ks51.exe there is nothing to
    // wait for.
    void TearDown() override {
        Form.reset();
        Pump(50);
        // The stand-in may still be running in the folder about to be removed.
        if (std::filesystem::exists("ks51.ini") && std::filesystem::exists("ks51.exe"))
            WaitForFile("started.marker");
        Folder.reset();
    }

    // May be called again in one test after the previous window has closed. Being in the
    // foreground is a precondition for the rest, since keys sent with SendInput go to the
    // foreground window, whichever that is.
    void ShowForm() {
        Form = std::make_unique<TForm1>();
        SetForegroundWindow(Form->Handle());
        Pump(100);
        ASSERT_EQ(GetForegroundWindow(), Form->Handle());
    }

    // The program's own loop, for a while: every message goes to the dialog manager first.
    void Pump(int Milliseconds) {
        // The body runs before the time is checked, so even Pump(0) drains the queue once. The
        // time is a minimum: a message that opens a message box does not return from its dispatch
        // until that box is closed.
        const ULONGLONG End = GetTickCount64() + static_cast<ULONGLONG>(Milliseconds);
        do {
            MSG Message;
            while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
                if (Message.message == WM_QUIT) continue; // a closed window's, already seen
                if (Form && Form->IsDialogMessage(Message)) continue;
                TranslateMessage(&Message);
                DispatchMessageW(&Message);
            }
            Sleep(5);
        } while (GetTickCount64() < End);
    }

    // A closed form still exists as an object; it counts as closed when its handle is null.
    bool Open() const { return Form && Form->Handle() != nullptr; }

    // Tries up to 100 rounds of at least 20 ms, so a window that stays open costs two seconds or
    // more before the answer is false. A closed one ends the wait at once.
    bool WaitUntilClosed() {
        for (int I = 0; I < 100 && Open(); ++I)
            Pump(20);
        return !Open();
    }

    // A missing control is recorded as a failure, but null is still returned and the test goes on.
    // Form must exist.
    HWND Control(const char* Name) {
        HWND Found = Form->Control(Name);
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }

    // The name of the control that has the focus (a list's edit field counts as the list).
    std::string Focused() {
        // GetFocus sees only the calling thread's windows, which is enough because the form was
        // created on this thread. The result is empty when nothing, or something outside the
        // listed controls, has the focus.
        HWND Focus = GetFocus();
        for (const char* Name : ControlNames) {
            HWND C = Form->Control(Name);
            if (Focus != nullptr && (Focus == C || IsChild(C, Focus))) return Name;
        }
        return "";
    }

    // The modifier goes down first and comes up last, so the key arrives while it is held:
    // Press('A', VK_CONTROL) sends Ctrl down, A down, A up, Ctrl up. Zero means no modifier.
    void Press(WORD Key, WORD Modifier = 0) {
        if (Modifier != 0) SendKey(Modifier, false);
        SendKey(Key, false);
        SendKey(Key, true);
        if (Modifier != 0) SendKey(Modifier, true);
        Pump(40);
    }

    // Sends characters rather than keys, so the result does not depend on the keyboard layout. For
    // this the scan code field carries the UTF-16 unit and the virtual key must stay 0.
    void Type(const std::wstring& Text) {
        for (wchar_t C : Text) {
            INPUT In[2] = {};
            for (int I = 0; I < 2; ++I) {
                In[I].type = INPUT_KEYBOARD;
                In[I].ki.wScan = C;
                In[I].ki.dwFlags = KEYEVENTF_UNICODE | (I == 1 ? KEYEVENTF_KEYUP : 0u);
            }
            SendInput(2, In, sizeof In[0]);
            Pump(20);
        }
    }

    // Moves the focus as Tab does, through the dialog manager, which makes a focused button
    // the default one.
    void Focus(const char* Name) {
        // The final TRUE says that the other argument is a window handle; with FALSE it would be
        // taken as a direction, next or previous.
        SendMessageW(Form->Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(Name)), TRUE);
        Pump(20);
        ASSERT_EQ(Focused(), Name);
    }

    void ClickOn(const char* Name) {
        RECT R;
        GetWindowRect(Control(Name), &R);
        const int Width = GetSystemMetrics(SM_CXSCREEN), Height = GetSystemMetrics(SM_CYSCREEN);
        INPUT In[3] = {};
        for (INPUT& I : In)
            I.type = INPUT_MOUSE;
        // Absolute mouse positions run from 0 to 65535 across the primary screen, so the centre is
        // converted from pixels. On a screen 1920 wide, a centre at 960 gives 960 * 65535 / 1919 =
        // 32784, and the last pixel, 1919, gives 65535.
        In[0].mi.dx = ((R.left + R.right) / 2) * 65535 / (Width - 1);
        In[0].mi.dy = ((R.top + R.bottom) / 2) * 65535 / (Height - 1);
        In[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        In[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        In[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        // Move, press and release go in as one batch, so no other input can come between them and
        // the button is pressed where the pointer has just arrived.
        SendInput(3, In, sizeof In[0]);
        Pump(60);
    }

    // Runs Action, which opens a message box, and answers the box with its OK button.
    TSeenBox AnswerMessageBox(const std::function<void()>& Action) {
        TSeenBox Seen;
        BoxToRead = &Seen;
        // Must be set before Action, which does not return while the box is open; the box's loop
        // delivers the timer. With no window given, the system picks the timer's id and passes it
        // to the callback, which needs it for KillTimer.
        SetTimer(nullptr, 0, 30, ReadMessageBox);
        Action();
        Pump(100);
        EXPECT_EQ(BoxToRead, nullptr) << "no message box was shown";
        // Seen is a local, so the pointer to it must not outlive this call, even when no box came.
        BoxToRead = nullptr;
        return Seen;
    }

    // MulDiv rounds to the nearest whole pixel, halves upwards for these positive values: at 144
    // DPI a width of 145 becomes 217.5 and so 218. Expected positions must be rounded this way to
    // match exactly.
    int Scaled(int Value) const { return MulDiv(Value, static_cast<int>(Form->Dpi()), 96); }

    std::unique_ptr<TempFolder> Folder;
    std::unique_ptr<TForm1> Form;
};

struct TControlRow {
    const char* Name;
    const wchar_t* Class;
    DWORD Kind; // the button or trackbar style bits that tell the control's kind, or 0
    RECT Place; // left, top, width, height at 96 DPI
    const wchar_t* Text;
};

// Positions are relative to the client area. The rows run down the window, which is not the tab
// order: Lokotor stands above ComboBox2 but comes after it with Tab.
const TControlRow ControlRows[] = {
    {"ComboBox1", L"ComboBox", CBS_DROPDOWN, {24, 32, 145, 21}, L"Rozdzielczo\u015b\u0107"},
    {"Lokotor", L"ComboBox", CBS_DROPDOWN, {24, 80, 145, 21}, L"Lokotor"},
    {"ComboBox2", L"ComboBox", CBS_DROPDOWN, {24, 128, 145, 21}, L"Trasa"},
    {"RadioButton1", L"Button", BS_AUTORADIOBUTTON, {32, 176, 113, 17}, L"Pe\u0142ny ekran"},
    {"RadioButton2", L"Button", BS_AUTORADIOBUTTON, {32, 216, 113, 17}, L"Okno"},
    {"Label1", L"Static", SS_LEFT, {64, 256, 65, 13}, L"Detale kabiny"},
    {"TrackBar1", L"msctls_trackbar32", TBS_AUTOTICKS | TBS_BOTTOM, {24, 280, 145, 45}, L""},
    {"Label2", L"Static", SS_LEFT, {16, 320, 25, 13}, L"Ma\u0142e"},
    {"Label3", L"Static", SS_LEFT, {144, 320, 25, 13}, L"Du\u017ce"},
    {"S2", L"Button", BS_DEFPUSHBUTTON, {32, 368, 65, 25}, L"OK"},
    {"S1", L"Button", BS_PUSHBUTTON, {104, 368, 65, 25}, L"Cancel"},
};

TEST_F(WindowsWindow, ControlsAsListed) {
    ShowForm();
    // The 150 % run says which DPI the window must have found; otherwise any will do.
    if (const char* Expected = std::getenv("KS51_EXPECTED_DPI")) {
        EXPECT_EQ(Form->Dpi(), static_cast<UINT>(std::atoi(Expected)));
    }
    for (const TControlRow& Row : ControlRows) {
        SCOPED_TRACE(Row.Name);
        HWND C = Control(Row.Name);
        EXPECT_EQ(ClassOf(C), Row.Class);
        const auto Style = static_cast<DWORD>(GetWindowLongW(C, GWL_STYLE));
        if (Row.Class == std::wstring(L"Button")) {
            // Button kinds are numbers, not independent bits, so the whole field is compared.
            // Testing bits alone would let a radio button (9) pass for a default button (1), and
            // anything pass for a plain one (0).
            EXPECT_EQ(Style & BS_TYPEMASK, Row.Kind);
        } else {
            EXPECT_EQ(Style & Row.Kind, Row.Kind);
        }
        EXPECT_EQ(TextOf(C), Row.Text);
        RECT R;
        GetWindowRect(C, &R);
        // Treats the rectangle as two points and moves both from screen to client coordinates, the
        // system the table uses.
        MapWindowPoints(HWND_DESKTOP, Form->Handle(), reinterpret_cast<POINT*>(&R), 2);
        EXPECT_EQ(R.left, Scaled(Row.Place.left));
        EXPECT_EQ(R.top, Scaled(Row.Place.top));
        if (Row.Class == std::wstring(L"Static")) {
            // Labels grow to their caption when the substitute font is wider.
            EXPECT_GE(R.right - R.left, Scaled(Row.Place.right));
        } else {
            EXPECT_EQ(R.right - R.left, Scaled(Row.Place.right));
        }
        // The height of a drop-down box follows its font, and labels may grow, so only the
        // remaining controls are held to the listed height.
        if (Row.Class != std::wstring(L"ComboBox") && Row.Class != std::wstring(L"Static")) {
            EXPECT_EQ(R.bottom - R.top, Scaled(Row.Place.bottom));
        }
    }
}

TEST_F(WindowsWindow, WindowAsListed) {
    ShowForm();
    EXPECT_EQ(TextOf(Form->Handle()), L"Form1");
    RECT R;
    GetWindowRect(Form->Handle(), &R);
    EXPECT_EQ(R.left, Scaled(320));
    EXPECT_EQ(R.top, Scaled(114));
    EXPECT_EQ(R.right - R.left, Scaled(198));
    EXPECT_EQ(R.bottom - R.top, Scaled(458));
    EXPECT_TRUE(GetWindowLongW(Form->Handle(), GWL_STYLE) & WS_THICKFRAME); // resizable
    LOGFONTW Font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Control("S2"), WM_GETFONT, 0, 0)), sizeof Font,
               &Font);
    EXPECT_EQ(std::wstring(Font.lfFaceName), L"MS Sans Serif");
    // A negative height means the characters alone, without internal leading. At 96 DPI it is 8 *
    // 96 / 72 = 10.67, rounded to -11; at 144 DPI it is -16.
    EXPECT_EQ(Font.lfHeight, -MulDiv(8, static_cast<int>(Form->Dpi()), 72)); // 8 points
    EXPECT_EQ(GetClassLongPtrW(Form->Handle(), GCLP_HBRBACKGROUND),
              reinterpret_cast<LONG_PTR>(GetSysColorBrush(COLOR_BTNFACE)));
}

TEST_F(WindowsWindow, NeverSmallerThanDesigned) {
    ShowForm();
    SetWindowPos(Form->Handle(), nullptr, 0, 0, 60, 60, SWP_NOMOVE | SWP_NOZORDER);
    Pump(50);
    RECT R;
    GetWindowRect(Form->Handle(), &R);
    EXPECT_EQ(R.right - R.left, Scaled(198));
    EXPECT_EQ(R.bottom - R.top, Scaled(458));
}

TEST_F(WindowsWindow, InitialStates) {
    ShowForm();
    // CB_ERR here means that no entry is selected: the words shown in the boxes are only text in
    // their edit fields.
    for (const char* Name : {"ComboBox1", "ComboBox2", "Lokotor"})
        EXPECT_EQ(SendMessageW(Control(Name), CB_GETCURSEL, 0, 0), CB_ERR) << Name;
    EXPECT_EQ(ListEntries(Control("ComboBox1")),
              (std::vector<std::wstring>{L"640 * 480 16 bpp", L"800 * 600 16 bpp",
                                         L"1024 * 768 16 bpp", L"640 * 480 32 bpp",
                                         L"800 * 600 32 bpp", L"1024 * 768 32 bpp"}));
    EXPECT_EQ(ListEntries(Control("Lokotor")),
              (std::vector<std::wstring>{L"KS51-424", L"ET22-1095", L"EN57-1095 ", L"ED72-005"}));
    EXPECT_EQ(SendMessageW(Control("RadioButton1"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(Control("RadioButton2"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    HWND Track = Control("TrackBar1");
    EXPECT_EQ(SendMessageW(Track, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageW(Track, TBM_GETRANGEMAX, 0, 0), 2);
    EXPECT_EQ(SendMessageW(Track, TBM_GETPOS, 0, 0), 0);
    // The count includes both ends, so positions 0, 1 and 2 give three ticks.
    EXPECT_EQ(SendMessageW(Track, TBM_GETNUMTICS, 0, 0), 3);
    for (const char* Name : {"S2", "S1"}) {
        BUTTON_IMAGELIST Glyphs = {};
        SendMessageW(Control(Name), BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&Glyphs));
        ASSERT_NE(Glyphs.himl, nullptr) << Name;
        EXPECT_EQ(ImageList_GetImageCount(Glyphs.himl), 6) << Name; // a picture per state
    }
    EXPECT_EQ(Focused(), "ComboBox1");
}

TEST_F(WindowsWindow, TabOrder) {
    ShowForm();
    std::vector<std::string> Seen{Focused()};
    for (int I = 0; I < 7; ++I) {
        Press(VK_TAB);
        Seen.push_back(Focused());
    }
    // Tab reaches a radio group at its checked button; the arrow keys move inside it.
    EXPECT_EQ(Seen, (std::vector<std::string>{"ComboBox1", "ComboBox2", "Lokotor", "TrackBar1",
                                              "S2", "S1", "RadioButton1", "ComboBox1"}));
}

TEST_F(WindowsWindow, RoutesFromSceneryFolder) {
    // A folder whose name ends in .scn is expected in the list like a file, while notes.txt is
    // not.
    std::filesystem::create_directory("scenery/Folder.scn");
    WriteFile("scenery/notes.txt", "");
    ShowForm();
    std::vector<std::wstring> Routes = ListEntries(Control("ComboBox2"));
    // Sorting keeps the test independent of the order in which the routes were added. Capitals
    // sort before small letters, so scene.scn comes last.
    std::sort(Routes.begin(), Routes.end());
    EXPECT_EQ(Routes, (std::vector<std::wstring>{L"Alpy.scn", L"Folder.scn", L"scene.scn"}));
    EXPECT_EQ(TextOf(Control("ComboBox2")), L"Trasa");
}

TEST_F(WindowsWindow, NoSceneryFolderLeavesRoutesEmpty) {
    std::filesystem::remove_all("scenery");
    ShowForm();
    EXPECT_EQ(SendMessageW(Control("ComboBox2"), CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(TextOf(Control("ComboBox2")), L"Trasa");
}

TEST_F(WindowsWindow, DefaultsAndEnter) {
    ShowForm();
    Press(VK_RETURN);
    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_EQ(ReadFile("ks51.ini"), DefaultSettings);
    ASSERT_TRUE(WaitForFile("started.marker"));
    // The marker is expected to hold the same text as ks51.ini, which ties the start to settings
    // that were already written.
    EXPECT_EQ(ReadFile("started.marker"), DefaultSettings);
}

TEST_F(WindowsWindow, EnterConfirmsFromEveryControlButCancel) {
    for (const char* Name :
         {"ComboBox1", "ComboBox2", "Lokotor", "TrackBar1", "S2", "RadioButton1"}) {
        SCOPED_TRACE(Name);
        // Files left by the previous round would satisfy the checks below without anything being
        // written. Waiting for the marker at the end of each round also keeps a late start from
        // bringing it back after this removal.
        std::filesystem::remove("ks51.ini");
        std::filesystem::remove("started.marker");
        ShowForm();
        Focus(Name);
        Press(VK_RETURN);
        ASSERT_TRUE(WaitUntilClosed());
        EXPECT_EQ(ReadFile("ks51.ini"), DefaultSettings);
        ASSERT_TRUE(WaitForFile("started.marker"));
    }
}

TEST_F(WindowsWindow, KeyboardChoicesAreWritten) {
    ShowForm();
    // Nothing is selected at first, so the first press lands on entry 0 and the sixth on entry 5.
    for (int I = 0; I < 6; ++I) // to the last screen mode
        Press(VK_DOWN);
    EXPECT_EQ(TextOf(Control("ComboBox1")), L"1024 * 768 32 bpp");
    Press(VK_TAB);
    Press(VK_DOWN);
    // Which route comes first in the list is not fixed here, so the name is read back and used in
    // the expected settings.
    const std::wstring Route = TextOf(Control("ComboBox2"));
    Press(VK_TAB);
    for (int I = 0; I < 3; ++I)
        Press(VK_DOWN);
    EXPECT_EQ(TextOf(Control("Lokotor")), L"EN57-1095 ");
    Press(VK_TAB, VK_SHIFT); // back to the route list
    Press(VK_TAB, VK_SHIFT);
    Press(VK_TAB, VK_SHIFT); // backwards round to the radio group
    ASSERT_EQ(Focused(), "RadioButton1");
    Press(VK_DOWN);
    EXPECT_EQ(SendMessageW(Control("RadioButton2"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(Control("RadioButton1"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    Press(VK_RETURN);
    ASSERT_TRUE(WaitUntilClosed());
    const std::string RouteBytes(Route.begin(), Route.end()); // plain ASCII names here
    // The list entry "EN57-1095 " is expected in the settings without its trailing space, and the
    // last argument is false because the second radio button is checked.
    EXPECT_EQ(ReadFile("ks51.ini"),
              SettingsFor(RouteBytes, "EN57-1095", "1024", "768", "32", false));
}

TEST_F(WindowsWindow, EnterInOpenListChoosesThenConfirms) {
    ShowForm();
    Focus("Lokotor");
    Press(VK_F4); // opens the list
    EXPECT_TRUE(SendMessageW(Control("Lokotor"), CB_GETDROPPEDSTATE, 0, 0));
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_RETURN); // closes the list on its entry
    EXPECT_FALSE(SendMessageW(Control("Lokotor"), CB_GETDROPPEDSTATE, 0, 0));
    // The first Enter belongs to the open list and must leave the form open; only the second
    // confirms.
    ASSERT_TRUE(Open());
    Press(VK_RETURN);
    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_EQ(ReadFile("ks51.ini"),
              SettingsFor("scene.scn", "ET22-1095", "640", "480", "16", true));
}

TEST_F(WindowsWindow, TypedTextIsNeitherInsertedNorUsed) {
    ShowForm();
    Focus("ComboBox2");
    Press(VK_DOWN); // an entry is chosen...
    Press('A', VK_CONTROL);
    Type(L"typed.scn"); // ...and typed over
    Press(VK_RETURN);
    ASSERT_TRUE(WaitUntilClosed());
    // Typing also drops the entry chosen before it: even if Down had picked Alpy.scn, the default
    // scene.scn is expected.
    EXPECT_EQ(ReadFile("ks51.ini"), DefaultSettings);
}

TEST_F(WindowsWindow, ScreenModeLimitsTypingOnly) {
    ShowForm();
    HWND Modes = Control("ComboBox1");
    // Moves the caret to the end and clears any selection, so that Backspace removes one letter
    // and not the whole text.
    Press(VK_END);
    Press(VK_BACK);
    EXPECT_EQ(TextOf(Modes), L"Rozdzielczo\u015b");
    Type(L"x");
    // Twelve characters are left, already above the limit of six that the digits below show, so
    // the letter is refused although deleting was allowed.
    EXPECT_EQ(TextOf(Modes), L"Rozdzielczo\u015b");
    SendMessageW(Modes, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    Type(L"12345678");
    EXPECT_EQ(TextOf(Modes), L"123456");
    Press(VK_DOWN); // a longer entry still shows whole
    EXPECT_EQ(TextOf(Modes), L"640 * 480 16 bpp");
}

TEST_F(WindowsWindow, ClosingWritesNothing) {
    // The actions take the fixture as an argument, so the table captures nothing and every way
    // runs against the form shown in its own round.
    const std::pair<const char*, std::function<void(WindowsWindow&)>> Ways[] = {
        {"Esc", [](WindowsWindow& T) { T.Press(VK_ESCAPE); }},
        {"CancelClicked", [](WindowsWindow& T) { T.ClickOn("S1"); }},
        {"EnterOnCancel",
         [](WindowsWindow& T) {
             T.Focus("S1");
             T.Press(VK_RETURN);
         }},
        {"CloseBox",
         [](WindowsWindow& T) { PostMessageW(T.Form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& [Name, Close] : Ways) {
        SCOPED_TRACE(Name);
        ShowForm();
        ASSERT_FALSE(std::filesystem::exists("ks51.ini"));
        Close(*this);
        EXPECT_TRUE(WaitUntilClosed());
        EXPECT_FALSE(std::filesystem::exists("ks51.ini"));
    }
}

TEST_F(WindowsWindow, SettingsFileThatCannotBeReplacedIsReported) {
    // A folder with the name of the settings file makes writing that file fail.
    std::filesystem::create_directory("ks51.ini");
    WriteFile(Launch::VehicleFile, "stale");
    ShowForm();
    const TSeenBox Seen = AnswerMessageBox([&] { Press(VK_RETURN); });
    EXPECT_EQ(Seen.Title, L"Project1");
    EXPECT_EQ(Seen.Text, L"File access denied.");
    EXPECT_TRUE(Seen.StopIcon);
    EXPECT_EQ(Seen.Buttons, (std::vector<std::wstring>{L"OK"}));
    EXPECT_TRUE(Open());
    EXPECT_TRUE(std::filesystem::is_directory("ks51.ini"));
    // The old content must survive: a failure with the settings stops the launch before this file
    // is touched.
    EXPECT_EQ(ReadFile(Launch::VehicleFile), "stale");
    EXPECT_FALSE(std::filesystem::exists("started.marker"));
}

TEST_F(WindowsWindow, MissingSimulatorIsReported) {
    std::filesystem::remove("ks51.exe");
    ShowForm();
    const TSeenBox Seen = AnswerMessageBox([&] { Press(VK_RETURN); });
    EXPECT_EQ(Seen.Text, L"Cannot start ks51.exe: The file was not found.");
    EXPECT_TRUE(Open());
    // The settings are written before the start is tried, so they are there even though the start
    // failed.
    EXPECT_EQ(ReadFile("ks51.ini"), DefaultSettings);
}

// Leaves a picture of the window for a person to look at.
TEST_F(WindowsWindow, Screenshot) {
    ShowForm();
    // The picture is copied from the screen, so the window must have finished painting and be
    // uncovered.
    Pump(300);
    RECT R;
    GetWindowRect(Form->Handle(), &R);
    const int Width = R.right - R.left, Height = R.bottom - R.top;
    HDC Screen = GetDC(nullptr);
    HDC Memory = CreateCompatibleDC(Screen);
    HBITMAP Picture = CreateCompatibleBitmap(Screen, Width, Height);
    const HGDIOBJ Old = SelectObject(Memory, Picture);
    BitBlt(Memory, 0, 0, Width, Height, Screen, R.left, R.top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context.
    SelectObject(Memory, Old);
    BITMAPINFO Info = {};
    // The negative height asks for rows from the top down, the order PngFromBgra expects. At 32
    // bits a row has no padding, so the buffer is exactly width * height * 4 bytes: 198 by 458
    // takes 362736.
    Info.bmiHeader = {sizeof(BITMAPINFOHEADER), Width, -Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> Pixels(static_cast<std::size_t>(Width * Height) * 4);
    const int Rows = GetDIBits(Memory, Picture, 0, static_cast<UINT>(Height), Pixels.data(), &Info,
                               DIB_RGB_COLORS);
    DeleteObject(Picture);
    DeleteDC(Memory);
    ReleaseDC(nullptr, Screen);
    // Checked only after the handles are released, because a failed assertion leaves the test at
    // once.
    ASSERT_EQ(Rows, Height);
    WriteFile(KS51_SCREENSHOT, PngFromBgra(Width, Height, Pixels.data()));
}

} // namespace
