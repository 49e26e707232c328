// TForm1 on plain Win32: the launcher's one window on its real platform. Like the Qt window
// it only collects the user's choices and shows what the confirm action reports; the work
// is done by Launch.
#pragma once

#include "sqlscriptsplit/Component.h"
#include "Launch.h"

#include <string>
#include <string_view>
#include <vector>

// commctrl.h needs the declarations of windows.h before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

// The title of the application's message boxes.
inline const wchar_t* const ApplicationTitle = L"Project1";

// The window also owns, as a component, the parsers its confirm actions create.
class TForm1 : public TComponent {
public:
    // Creates and shows the window (FormCreate fills the route list).
    TForm1();
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND Handle() const { return FHandle; }
    // A control by its name ("ComboBox1", "S2" ...); nullptr for a name the window lacks.
    HWND Control(std::string_view Name) const;
    // Enter, Esc and Tab go through the dialog manager: every message the thread takes from
    // its queue must be offered here first.
    bool IsDialogMessage(MSG& Message) const;
    // The dots per inch the window is laid out for.
    UINT Dpi() const { return FDpi; }

    void S2Click();
    void S1Click();

private:
    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L);
    LRESULT OnMessage(UINT Message, WPARAM W, LPARAM L);
    void CreateControls();
    void FormCreate();
    void ShowListTexts();
    void LayOut(UINT Dpi);
    void SetGlyphs();
    Launch::TChoices Choices() const;
    void ShowError(const std::string& Text) const;

    HWND FHandle = nullptr;
    UINT FDpi = 96;
    HFONT FFont = nullptr;
    HIMAGELIST FGlyphs[2] = {};          // of the buttons with a glyph, in the form's order
    std::vector<std::wstring> FCaptions; // the form's captions, in its order
    std::vector<std::string> FRoutes;    // the route list's entries as the file system's bytes
};
