/*
 * Checks how SDL's keyboard input becomes the key texts of a PC and bytes of code page 437. The
 * work is split between two kinds of event: a key-down gives text for keys such as Enter, the
 * arrows and the function keys, while keys that type a character give nothing there and are left
 * to text input, whose UTF-8 is converted. Two further functions recognise Alt+Enter and name the
 * character of a letter or digit key from its code and modifiers. Each has its own table, and the
 * values are passed in directly, so no window or event queue is needed.
 */
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace nopeustesti {
namespace {

using namespace std::string_literals;

// Writes the bytes as decimal numbers, so that a failure shows zero bytes, control characters and
// bytes above 127 legibly. The text for Up, a zero and 0x48, becomes "0 72 ".
std::string printable(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    // Where char is signed, the byte 0x84 would come out as -124 without the cast; with it, it is
    // 132.
    text += std::to_string(static_cast<unsigned char>(c));
    text += ' ';
  }
  return text;
}

// An empty text means that the key-down gives nothing. Keys without a character of their own have
// two bytes, a zero and then the scan code, so the texts are built with the s suffix: made from a
// plain C string, they would end at the leading zero.
struct KeyDownCase {
  const char* name;
  SDL_Keycode key;
  Uint16 modifiers;
  std::string text;
};

// GoogleTest finds this beside the type and shows the case's name in place of its raw bytes.
void PrintTo(const KeyDownCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyDownTest : public ::testing::TestWithParam<KeyDownCase> {};

// The keypad is where the modifiers matter most. Keypad 8 with NumLock off gives 0 and 72, as Up
// does, but with NumLock on it gives nothing, because the digit arrives as text input; answering
// both events would make one press count twice. Keypad Enter gives 13 even with NumLock on, and
// Tab turns from 9 into 0 and 15 with Shift.
TEST_P(KeyDownTest, GivesThePcKeyText) {
  const KeyDownCase& c = GetParam();
  EXPECT_EQ(printable(keyTextFromKeyDown(c.key, c.modifiers)), printable(c.text));
}

// Scan codes as the PC keyboard has them: 71 Home, 72 up, 73 PgUp, 75 left, 77 right, 79 End,
// 80 down, 81 PgDn, 82 Insert, 83 Delete, 59 to 68 F1 to F10, 133 and 134 F11 and F12.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDownTest,
    ::testing::Values(KeyDownCase{"Enter", SDLK_RETURN, KMOD_NONE, "\x0d"s},
                      KeyDownCase{"KeypadEnter", SDLK_KP_ENTER, KMOD_NUM, "\x0d"s},
                      KeyDownCase{"Esc", SDLK_ESCAPE, KMOD_NONE, "\x1b"s},
                      KeyDownCase{"Backspace", SDLK_BACKSPACE, KMOD_NONE, "\x08"s},
                      KeyDownCase{"Tab", SDLK_TAB, KMOD_NONE, "\x09"s},
                      KeyDownCase{"ShiftTab", SDLK_TAB, KMOD_LSHIFT, "\0\x0f"s},
                      KeyDownCase{"Up", SDLK_UP, KMOD_NONE, "\0\x48"s},
                      KeyDownCase{"Down", SDLK_DOWN, KMOD_NONE, "\0\x50"s},
                      KeyDownCase{"Left", SDLK_LEFT, KMOD_NONE, "\0\x4b"s},
                      KeyDownCase{"Right", SDLK_RIGHT, KMOD_NONE, "\0\x4d"s},
                      KeyDownCase{"Home", SDLK_HOME, KMOD_NONE, "\0\x47"s},
                      KeyDownCase{"End", SDLK_END, KMOD_NONE, "\0\x4f"s},
                      KeyDownCase{"PageUp", SDLK_PAGEUP, KMOD_NONE, "\0\x49"s},
                      KeyDownCase{"PageDown", SDLK_PAGEDOWN, KMOD_NONE, "\0\x51"s},
                      KeyDownCase{"Insert", SDLK_INSERT, KMOD_NONE, "\0\x52"s},
                      KeyDownCase{"Delete", SDLK_DELETE, KMOD_NONE, "\0\x53"s},
                      KeyDownCase{"F1", SDLK_F1, KMOD_NONE, "\0\x3b"s},
                      KeyDownCase{"F5", SDLK_F5, KMOD_NONE, "\0\x3f"s},
                      KeyDownCase{"F10", SDLK_F10, KMOD_NONE, "\0\x44"s},
                      KeyDownCase{"F11", SDLK_F11, KMOD_NONE, "\0\x85"s},
                      KeyDownCase{"F12", SDLK_F12, KMOD_NONE, "\0\x86"s},
                      // NumLock does not change the separate cursor block, nor do Shift and Ctrl.
                      KeyDownCase{"UpWithNumLock", SDLK_UP, KMOD_NUM, "\0\x48"s},
                      KeyDownCase{"DownWithShift", SDLK_DOWN, KMOD_LSHIFT, "\0\x50"s},
                      KeyDownCase{"LeftWithCtrl", SDLK_LEFT, KMOD_LCTRL, "\0\x4b"s},
                      // The keypad with NumLock off is the cursor block.
                      KeyDownCase{"Keypad8", SDLK_KP_8, KMOD_NONE, "\0\x48"s},
                      KeyDownCase{"Keypad2", SDLK_KP_2, KMOD_NONE, "\0\x50"s},
                      KeyDownCase{"Keypad4", SDLK_KP_4, KMOD_NONE, "\0\x4b"s},
                      KeyDownCase{"Keypad6", SDLK_KP_6, KMOD_NONE, "\0\x4d"s},
                      KeyDownCase{"Keypad7", SDLK_KP_7, KMOD_NONE, "\0\x47"s},
                      KeyDownCase{"Keypad1", SDLK_KP_1, KMOD_NONE, "\0\x4f"s},
                      KeyDownCase{"Keypad9", SDLK_KP_9, KMOD_NONE, "\0\x49"s},
                      KeyDownCase{"Keypad3", SDLK_KP_3, KMOD_NONE, "\0\x51"s},
                      KeyDownCase{"Keypad0", SDLK_KP_0, KMOD_NONE, "\0\x52"s},
                      KeyDownCase{"KeypadPeriod", SDLK_KP_PERIOD, KMOD_NONE, "\0\x53"s},
                      KeyDownCase{"Keypad8WithShift", SDLK_KP_8, KMOD_RSHIFT, "\0\x48"s},
                      // With NumLock on the keypad types digits, which come as text input.
                      KeyDownCase{"Keypad8WithNumLock", SDLK_KP_8, KMOD_NUM, ""s},
                      KeyDownCase{"Keypad2WithNumLock", SDLK_KP_2, KMOD_NUM, ""s},
                      KeyDownCase{"KeypadPeriodWithNumLock", SDLK_KP_PERIOD, KMOD_NUM, ""s},
                      KeyDownCase{"Keypad5", SDLK_KP_5, KMOD_NONE, ""s},
                      // Keys that type a character give it as text input only.
                      KeyDownCase{"Letter", SDLK_k, KMOD_NONE, ""s},
                      KeyDownCase{"ShiftedLetter", SDLK_k, KMOD_LSHIFT, ""s},
                      KeyDownCase{"Digit", SDLK_1, KMOD_NONE, ""s},
                      KeyDownCase{"Space", SDLK_SPACE, KMOD_NONE, ""s},
                      KeyDownCase{"KeypadPlus", SDLK_KP_PLUS, KMOD_NONE, ""s},
                      KeyDownCase{"Shift", SDLK_LSHIFT, KMOD_LSHIFT, ""s},
                      KeyDownCase{"NumLock", SDLK_NUMLOCKCLEAR, KMOD_NONE, ""s}),
    [](const ::testing::TestParamInfo<KeyDownCase>& info) { return std::string{info.param.name}; });

// SDL reports NumLock in the same mask as Alt, so a case may combine them.
struct ToggleCase {
  const char* name;
  SDL_Keycode key;
  Uint16 modifiers;
  bool toggles;
};

void PrintTo(const ToggleCase& c, std::ostream* os) {
  *os << c.name;
}

class FullscreenToggleTest : public ::testing::TestWithParam<ToggleCase> {};

// Either Alt key will do, with either Enter key. The Alt bit has to be tested by itself: comparing
// the whole mask with KMOD_LALT would miss the case in which NumLock is also on. The cases with
// Alt and another key, and with Enter and another modifier, show that both halves are needed.
TEST_P(FullscreenToggleTest, IsAltEnterOnly) {
  const ToggleCase& c = GetParam();
  EXPECT_EQ(isFullscreenToggle(c.key, c.modifiers), c.toggles);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FullscreenToggleTest,
    ::testing::Values(ToggleCase{"LeftAltEnter", SDLK_RETURN, KMOD_LALT, true},
                      ToggleCase{"RightAltEnter", SDLK_RETURN, KMOD_RALT, true},
                      ToggleCase{"AltKeypadEnter", SDLK_KP_ENTER, KMOD_LALT | KMOD_NUM, true},
                      ToggleCase{"PlainEnter", SDLK_RETURN, KMOD_NONE, false},
                      ToggleCase{"EnterWithNumLock", SDLK_RETURN, KMOD_NUM, false},
                      ToggleCase{"CtrlEnter", SDLK_RETURN, KMOD_LCTRL, false},
                      ToggleCase{"ShiftEnter", SDLK_RETURN, KMOD_LSHIFT, false},
                      ToggleCase{"AltLetter", SDLK_f, KMOD_LALT, false},
                      ToggleCase{"AltEsc", SDLK_ESCAPE, KMOD_LALT, false}),
    [](const ::testing::TestParamInfo<ToggleCase>& info) { return std::string{info.param.name}; });

// An empty cp437 means that nothing of the input is kept. Some literals in the table are split in
// two because a hex escape takes in all the hex digits that follow: "\xac" and "b" written
// together would be read as one number.
struct TextCase {
  const char* name;
  std::string utf8;
  std::string cp437;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class TextInputTest : public ::testing::TestWithParam<TextCase> {};

// Both sides go through printable, since bytes of code page 437 above 127 are seldom valid UTF-8
// and would garble the message.
TEST_P(TextInputTest, GivesCodePage437Bytes) {
  const TextCase& c = GetParam();
  EXPECT_EQ(printable(cp437FromUtf8(c.utf8)), printable(c.cp437));
}

// The bytes C3 A4 carry 3 and 0x24, so 3 * 64 + 36 = 228, U+00E4, which is 0x84 in code page 437.
// The malformed cases at the end have well-formed lead and continuation bytes but forbidden
// values: E0 80 A4 would decode to 0x24, a dollar sign that must be written in one byte, ED A0 80
// to the surrogate D800, and F4 90 80 80 to 110000, one past the last code point. They must give
// nothing, not a character.
INSTANTIATE_TEST_SUITE_P(
    Text, TextInputTest,
    ::testing::Values(
        TextCase{"Letter", "k"s, "k"s}, TextCase{"CapitalLetter", "K"s, "K"s},
        TextCase{"Digit", "1"s, "1"s}, TextCase{"Space", " "s, " "s}, TextCase{"Tilde", "~"s, "~"s},
        // The Finnish letters, two bytes each in UTF-8, one byte in code page 437.
        TextCase{"SmallAUmlaut", "\xc3\xa4"s, "\x84"s},
        TextCase{"SmallOUmlaut", "\xc3\xb6"s, "\x94"s},
        TextCase{"CapitalAUmlaut", "\xc3\x84"s, "\x8e"s},
        TextCase{"CapitalOUmlaut", "\xc3\x96"s, "\x99"s},
        TextCase{"SmallARing", "\xc3\xa5"s, "\x86"s}, TextCase{"SmallEAcute", "\xc3\xa9"s, "\x82"s},
        TextCase{"SharpS", "\xc3\x9f"s, "\xe1"s}, TextCase{"Half", "\xc2\xbd"s, "\xab"s},
        TextCase{"NoBreakSpace", "\xc2\xa0"s, "\xff"s},
        TextCase{"LightShade", "\xe2\x96\x91"s, "\xb0"s},
        TextCase{"SeveralCharacters", "k\xc3\xa4y"s, "k\x84y"s},
        // What the code page lacks is dropped, and only that.
        TextCase{"Euro", "\xe2\x82\xac"s, ""s},
        TextCase{"EuroBetweenLetters",
                 "a\xe2\x82\xac"
                 "b"s,
                 "ab"s},
        TextCase{"Emoji", "\xf0\x9f\x98\x80"s, ""s}, TextCase{"ControlCharacter", "\t"s, ""s},
        TextCase{"Delete", "\x7f"s, ""s},
        // Malformed UTF-8 loses the broken sequence but not what follows it.
        TextCase{"TruncatedSequence", "\xc3"s, ""s},
        TextCase{"TruncatedSequenceThenLetter",
                 "\xc3"
                 "a"s,
                 "a"s},
        TextCase{"StrayContinuationByte",
                 "\x80"
                 "a"s,
                 "a"s},
        TextCase{"OverlongTwoBytes", "\xc0\x80"s, ""s},
        TextCase{"OverlongThreeBytes", "\xe0\x80\xa4"s, ""s},
        TextCase{"Surrogate", "\xed\xa0\x80"s, ""s},
        TextCase{"BeyondUnicode", "\xf4\x90\x80\x80"s, ""s}, TextCase{"Empty", ""s, ""s}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string{info.param.name}; });

// No character means that the key and modifiers do not settle one, which is different from a
// character of value zero.
struct UntypedCase {
  const char* name;
  SDL_Keycode key;
  Uint16 modifiers;
  std::optional<char> character;
};

void PrintTo(const UntypedCase& c, std::ostream* os) {
  *os << c.name;
}

class UntypedKeyTest : public ::testing::TestWithParam<UntypedCase> {};

// Only the key code and the modifier mask go in, so the answer cannot depend on any earlier event.
TEST_P(UntypedKeyTest, GivesTheCharacterTheKeyTypesAlone) {
  const UntypedCase& c = GetParam();
  EXPECT_EQ(characterOfUntypedKey(c.key, c.modifiers), c.character);
}

// A letter is a capital when exactly one of Shift and Caps Lock is on: Shift with e gives E, Caps
// Lock with k gives K, and both together give k again. NumLock changes nothing, and Caps Lock
// leaves digits as they are. A shifted digit has no answer, as the sign it types differs between
// keyboard layouts. Ctrl, Alt, the system key and AltGr also rule out a character, as do keys
// other than the letters and the main row's digits, the keypad's included.
INSTANTIATE_TEST_SUITE_P(
    Keys, UntypedKeyTest,
    ::testing::Values(UntypedCase{"Letter", SDLK_k, KMOD_NONE, 'k'},
                      UntypedCase{"FirstLetter", SDLK_a, KMOD_NONE, 'a'},
                      UntypedCase{"LastLetter", SDLK_z, KMOD_NUM, 'z'},
                      UntypedCase{"ShiftedLetter", SDLK_e, KMOD_RSHIFT, 'E'},
                      UntypedCase{"CapsLockLetter", SDLK_k, KMOD_CAPS, 'K'},
                      UntypedCase{"ShiftUndoesCapsLock", SDLK_k, KMOD_CAPS | KMOD_LSHIFT, 'k'},
                      UntypedCase{"Digit", SDLK_1, KMOD_NONE, '1'},
                      UntypedCase{"Zero", SDLK_0, KMOD_NONE, '0'},
                      UntypedCase{"NineWithCapsLock", SDLK_9, KMOD_CAPS, '9'},
                      UntypedCase{"ShiftedDigit", SDLK_1, KMOD_LSHIFT, std::nullopt},
                      UntypedCase{"CtrlLetter", SDLK_k, KMOD_LCTRL, std::nullopt},
                      UntypedCase{"AltLetter", SDLK_k, KMOD_RALT, std::nullopt},
                      UntypedCase{"SystemKeyLetter", SDLK_k, KMOD_LGUI, std::nullopt},
                      UntypedCase{"AltGrLetter", SDLK_e, KMOD_MODE, std::nullopt},
                      UntypedCase{"Space", SDLK_SPACE, KMOD_NONE, std::nullopt},
                      UntypedCase{"Comma", SDLK_COMMA, KMOD_NONE, std::nullopt},
                      UntypedCase{"FunctionKey", SDLK_F1, KMOD_NONE, std::nullopt},
                      UntypedCase{"KeypadDigit", SDLK_KP_1, KMOD_NUM, std::nullopt}),
    [](const ::testing::TestParamInfo<UntypedCase>& info) { return std::string{info.param.name}; });

}  // namespace
}  // namespace nopeustesti
