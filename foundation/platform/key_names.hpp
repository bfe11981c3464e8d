// Key names of the keyboard settings and the modifier-state helpers.
// A key code is flags * 10000 + key (flags: 8 LONG, 1 CTRL, 2 SHFT, 4 ALT); a positive key is a
// character code, a negative key minus a PC keyboard scan code (256 added for extended keys).
#pragma once

#include <string>

// Flags and key of a key code (a key above 5000 moves 1 into the flags and loses 10000).
void decode_key_code(int code, int& flags, int& key);

// The name of a PC keyboard scan code as the desktop shows it on an English keyboard ("A", "F5",
// "Num 4", with 256 added "Left", "Page Up", "Right Ctrl", ...); empty when the code has no name.
std::string scan_code_name(int scancode);

// s = the modifier prefixes ("LONG+", "CTRL+", "SHFT+", "ALT+", in this order) followed by the key's
// name: the scan code's name for a negative key, the character itself for a positive one, none for 0.
// Returns the length of the key's own name (1 for a character).
int get_key_name(int ThisKey, std::string& s);
// Writes the code on the console and returns get_key_name.
int GetKeyNa(const int& iv, std::string& keyn);

// The states of the modifier keys, kept by the caller that reads the key events (all 0 to start).
struct KeyStates {
    int lshift = 0, rshift = 0, lctrl = 0, rctrl = 0, lalt = 0, ralt = 0, lwin = 0;
    int Shift = 0, Ctrl = 0, Alt = 0, CtrlShift = 0, ModKey = 0;
    int is_long = 0, is_shft = 0, is_ctrl = 0, is_alt = 0;
};

// Modifier tracking from key events into k (virtual keys 91 left Windows, 160/161 left/right shift,
// 162/163 left/right control, 164/165 left/right alt; flags bit 0x80 set on a release).
void check_mod_keys(KeyStates& k, unsigned scancode, unsigned vk, unsigned flags);
// 1 when vk is 160 to 164, else 0.
int is_key_mod(unsigned scancode, unsigned vk, unsigned flags);
// Sets k's four press states from the modifiers held and the press time DwnTime (an elapsed_ms()
// time): long = more than 900 ms held; ctrl not when pressedKey is the right alt key (AltGr).
void check_mods(KeyStates& k, int pressedKey, int DwnTime);
// 1 when the event (virtual key pressedKey or scan code) is the key of ThisKey with exactly its flags
// as k holds them.
int detect_key(const KeyStates& k, int ThisKey, int pressedKey, int scancode);
