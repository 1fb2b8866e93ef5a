#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

// The four stored values: each declared once below, with its name, the text it is written as, what a
// stored 0 stands for and the largest value written; and how each is read back. Every value is text;
// an absent key reads as empty text, and empty text as the number 0.
namespace setting_rules {

// Application and section name of every value.
inline constexpr std::string_view application = "quorvy";
inline constexpr std::string_view section = "quorvy";

// How a number is written as its text: as a double (15 digits), a single (7 digits) or a 16-bit whole.
enum class TextForm { Double, Single, Whole };

struct Setting {
    std::string_view name;
    TextForm form;
    double standIn; // what a stored 0 (absent, empty, not a number) means when it is read back
    double cap;     // the largest value ever written
};

inline constexpr double noCap = std::numeric_limits<double>::infinity();

inline constexpr Setting time{"time", TextForm::Double, 30, noCap};   // minutes of the last start
inline constexpr Setting left{"left", TextForm::Single, 4000, noCap}; // timer window's left edge, twips
inline constexpr Setting top{"top", TextForm::Single, 0, noCap};      // timer window's top edge, twips
inline constexpr Setting exitCount{"cs", TextForm::Whole, 0, 30};     // exits of the program

// The text a value of the setting is written as.
std::string textOf(const Setting& setting, double value);

// The text of what a stored 0 stands for: "30" for "time".
std::string standInText(const Setting& setting);

// "time" shown in the minutes box at load: the number of the stored text, its stand-in when that is 0.
std::string minutesShown(std::string_view stored);

// The minutes stored at a start: the number of the minutes box's text, written as "time" is.
std::string minutesStored(std::string_view minutesBoxText);

// "left" read back: the number of the text; 0 (absent, empty, not a number) means its stand-in.
double leftOf(std::string_view stored);

// "top" read back: the whole number of the text, halves to even. Read into 32 bits, so that a place on
// a screen far below the first (a projector under a tall laptop screen) comes back; beyond 32 bits it
// throws the overflow error. The text written is the same as ever.
std::int32_t topOf(std::string_view stored);

// "left" and "top" are written from the window's position as single-precision twips.
std::string positionText(double twips);

// The exit counter after one more exit, at most its cap. A counter that cannot be read or raised within
// 16 bits never stops the exit: unreadable or out of range counts as 0, and 32767 stays and is cut to the
// cap.
std::string raisedExitCount(std::string_view stored);

} // namespace setting_rules
