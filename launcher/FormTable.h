// The launcher window's design, once for both windows: each control's name, kind, place and
// size at 96 dots per inch, caption, entries, in tab order; and the window's caption, place
// and size. The Qt window and the Win32 window are both built from it, each in its own
// toolkit's way; neither writes a place, a size or a caption of its own.
#pragma once

#include "Launch.h"

#include <string>
#include <string_view>
#include <vector>

namespace FormTable {

struct TRect {
    int Left, Top, Width, Height;
};

enum class TKind {
    DropDownList, // an editable list: pick an entry, or type (typed text is no entry)
    TrackBar,     // a horizontal slider from Minimum to Maximum, a tick at each step
    Button,
    RadioButton,
    Label,
};

// The picture on a button beside its caption (the same shapes in both windows).
enum class TGlyph { None, Ok, Cancel };

struct TControl {
    const char* Name;
    TKind Kind;
    TRect Place;
    const char* Caption; // UTF-8; what a drop-down list shows before a choice
    // What a drop-down list offers, from Launch (null: the window fills it, the routes).
    const std::vector<std::string>* Entries = nullptr;
    int TypingLimit = 0;  // characters the user may type into a drop-down list; 0: any
    bool Default = false; // the button that Enter presses
    bool Cancel = false;  // the button that Esc presses
    TGlyph Glyph = TGlyph::None;
    bool Checked = false; // a radio button chosen at the start
    // The arrow keys move within a group; Tab reaches a group's first control (labels: none).
    bool GroupStart = true; // false: in the group of the control before (a radio button)
    bool TabStop = true;
    int Minimum = 0, Maximum = 0; // a track bar's range; it starts at Minimum
};

inline constexpr const char* Caption = "Form1";
// The window's outer place and size: it may grow, never shrink below this size.
inline constexpr TRect Place = {320, 114, 198, 458};
// "MS Sans Serif" 8 pt, 11 pixels high at 96 DPI.
inline constexpr const char* FontName = "MS Sans Serif";
inline constexpr int FontPoints = 8;

// In tab order; the labels, which take no focus, at the end.
inline const TControl Controls[] = {
    {.Name = "ComboBox1",
     .Kind = TKind::DropDownList,
     .Place = {24, 32, 145, 21},
     .Caption = "Rozdzielczość",
     .Entries = &Launch::ScreenModes,
     .TypingLimit = 6},
    {.Name = "ComboBox2",
     .Kind = TKind::DropDownList,
     .Place = {24, 128, 145, 21},
     .Caption = "Trasa"},
    {.Name = "Lokotor",
     .Kind = TKind::DropDownList,
     .Place = {24, 80, 145, 21},
     .Caption = "Lokotor",
     .Entries = &Launch::Vehicles},
    {.Name = "TrackBar1",
     .Kind = TKind::TrackBar,
     .Place = {24, 280, 145, 45},
     .Caption = "",
     .Minimum = 0,
     .Maximum = 2},
    {.Name = "S2",
     .Kind = TKind::Button,
     .Place = {32, 368, 65, 25},
     .Caption = "OK",
     .Default = true,
     .Glyph = TGlyph::Ok},
    {.Name = "S1",
     .Kind = TKind::Button,
     .Place = {104, 368, 65, 25},
     .Caption = "Cancel",
     .Cancel = true,
     .Glyph = TGlyph::Cancel},
    {.Name = "RadioButton1",
     .Kind = TKind::RadioButton,
     .Place = {32, 176, 113, 17},
     .Caption = "Pełny ekran",
     .Checked = true},
    {.Name = "RadioButton2",
     .Kind = TKind::RadioButton,
     .Place = {32, 216, 113, 17},
     .Caption = "Okno",
     .GroupStart = false,
     .TabStop = false},
    {.Name = "Label1",
     .Kind = TKind::Label,
     .Place = {64, 256, 65, 13},
     .Caption = "Detale kabiny",
     .TabStop = false},
    {.Name = "Label2",
     .Kind = TKind::Label,
     .Place = {16, 320, 25, 13},
     .Caption = "Małe",
     .TabStop = false},
    {.Name = "Label3",
     .Kind = TKind::Label,
     .Place = {144, 320, 25, 13},
     .Caption = "Duże",
     .TabStop = false},
};

// The control of that name; null for a name the form lacks.
inline const TControl* Find(std::string_view Name) {
    for (const TControl& C : Controls)
        if (Name == C.Name) return &C;
    return nullptr;
}

} // namespace FormTable
