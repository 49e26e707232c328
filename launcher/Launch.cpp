/*
 * Composes the settings text from the user's choices, runs the confirm sequence, and turns error
 * codes and exceptions into message text. Confirm loads the screen mode into a parser, which
 * SettingsText then consumes word by word. An exception from one of its steps leaves Confirm at
 * once; run through FailureOf, it comes back as text for a message box.
 */
#include "Launch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Launch {

namespace {

std::string Line(const std::string& Key, const std::string& Value) {
    return Key + " " + Value + "\r\n";
}

std::string TrimTrailingBlanks(std::string Text) {
    // Only spaces go: the list entry "EN57-1095 " is written as "EN57-1095".
    while (!Text.empty() && Text.back() == ' ')
        Text.pop_back();
    return Text;
}

// Width, height and colour depth are the first, third and fourth words of the screen mode.
std::string SettingsText(TQueryParserComp& Parser, const TChoices& Choices) {
    // The defaults stand in for nullopt only; an empty string counts as a choice.
    const std::string Route = Choices.Route.value_or("scene.scn");
    const std::string Vehicle =
        Choices.Vehicle ? TrimTrailingBlanks(*Choices.Vehicle) : std::string("KS51-424");
    std::string Text = Line("SceneryFile", "scenery/" + Route);
    Text += Line("HumanCtrlVehicle", Vehicle);
    // Each NextWord call advances the parser, so the order of these calls matters: "800 * 600 32
    // bpp" gives 800, "*", 600, 32, and "bpp" stays unread.
    Text += Line("width", Parser.NextWord());
    Parser.NextWord(); // the "*" between width and height
    Text += Line("height", Parser.NextWord());
    Text += Line("bpp", Parser.NextWord());
    Text += Line("fullscreen", Choices.FullScreen ? "yes" : "no");
    Text += "FreeFly no 1590 3 -3000\r\n"
            "WireFrame no\r\n"
            "DebugMode no\r\n"
            "SoundEnabled yes\r\n"
            "PhysicsLog no \r\n"
            "DebugLog no   \r\n";
    return Text;
}

} // namespace

bool HasControlCharacter(const std::string& Name) {
    // Where char is signed, UTF-8 bytes from 128 up would be negative and pass for control
    // characters without the cast.
    return std::any_of(Name.begin(), Name.end(),
                       [](char C) { return static_cast<unsigned char>(C) < 32; });
}

std::string MessageForErrno(int Code) {
    switch (Code) {
    case ENOENT:
    case ENOTDIR: return "File not found";
    case ENAMETOOLONG:
    case EINVAL: return "Invalid filename";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return "File access denied";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return "Disk full";
    default: return "I/O error " + std::to_string(Code);
    }
}

std::string MessageForWindowsError(unsigned long Code) {
    switch (Code) {
    case 2:
    case 3: return "File not found";
    case 123: return "Invalid filename";
    case 4: return "Too many open files";
    case 5:
    case 32: return "File access denied";
    case 112:
    case 39: return "Disk full";
    default: return "I/O error " + std::to_string(Code);
    }
}

std::string MessageBoxText(const std::string& Message) {
    // "Disk full" gains a full stop and so does a final "?" (63 > 46), but "!" (33) and "." do
    // not.
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.') return Message + ".";
    return Message;
}

std::optional<std::string> FailureOf(const std::function<void()>& Action) {
    try {
        Action();
        return std::nullopt;
    } catch (const std::exception& E) {
        return MessageBoxText(E.what());
    } catch (...) {
        return MessageBoxText("Unknown error");
    }
}

void Confirm(TComponent* Owner, const TChoices& Choices, void* Window) {
    // Owned by Owner, as every confirm action's parser is; it lives until Owner is destroyed.
    // A new text rewinds the parser, so NextWord starts at the first word.
    auto* Parser = new TQueryParserComp(Owner);
    Parser->SetTextToParse(Choices.ScreenMode.value_or("640 * 480 16"));
    // The text is built before the file is touched; a throw here leaves the vehicle file in place.
    WriteFileAtomically(SettingsFile, SettingsText(*Parser, Choices));
    DeleteVehicleFile();
    StartSimulator(Window);
}

} // namespace Launch
