/*
 * Unpacks the key codes of the keyboard settings, turns them into readable names and tests key
 * events against them. Naming and matching both go through decode_key_code, so they agree on what
 * a code means. For matching, the caller's KeyStates carries the state between calls:
 * check_mod_keys records the modifier events in it, check_mods derives the press states from those
 * records and the press time, and detect_key compares these with the code's flags. detect_key
 * reads what check_mods last wrote, so check_mods has to run before it.
 */
#include "foundation/platform/key_names.hpp"

#include "foundation/text.hpp"
#include "foundation/timers.hpp"

namespace {

struct ScanName {
    int code;
    const char* name;
};

// English names of the PC keyboard scan codes (set 1); 256 + code for the extended keys.
constexpr ScanName kScanNames[] = {
    {1, "Esc"},         {2, "1"},           {3, "2"},          {4, "3"},          {5, "4"},
    {6, "5"},           {7, "6"},           {8, "7"},          {9, "8"},          {10, "9"},
    {11, "0"},          {12, "-"},          {13, "="},         {14, "Backspace"}, {15, "Tab"},
    {16, "Q"},          {17, "W"},          {18, "E"},         {19, "R"},         {20, "T"},
    {21, "Y"},          {22, "U"},          {23, "I"},         {24, "O"},         {25, "P"},
    {26, "["},          {27, "]"},          {28, "Enter"},     {29, "Ctrl"},      {30, "A"},
    {31, "S"},          {32, "D"},          {33, "F"},         {34, "G"},         {35, "H"},
    {36, "J"},          {37, "K"},          {38, "L"},         {39, ";"},         {40, "'"},
    {41, "`"},          {42, "Shift"},      {43, "\\"},        {44, "Z"},         {45, "X"},
    {46, "C"},          {47, "V"},          {48, "B"},         {49, "N"},         {50, "M"},
    {51, ","},          {52, "."},          {53, "/"},         {54, "Right Shift"}, {55, "Num *"},
    {56, "Alt"},        {57, "Space"},      {58, "Caps Lock"}, {59, "F1"},        {60, "F2"},
    {61, "F3"},         {62, "F4"},         {63, "F5"},        {64, "F6"},        {65, "F7"},
    {66, "F8"},         {67, "F9"},         {68, "F10"},       {69, "Pause"},     {70, "Scroll Lock"},
    {71, "Num 7"},      {72, "Num 8"},      {73, "Num 9"},     {74, "Num -"},     {75, "Num 4"},
    {76, "Num 5"},      {77, "Num 6"},      {78, "Num +"},     {79, "Num 1"},     {80, "Num 2"},
    {81, "Num 3"},      {82, "Num 0"},      {83, "Num Del"},   {84, "Sys Req"},   {86, "\\"},
    {87, "F11"},        {88, "F12"},        {100, "F13"},      {101, "F14"},      {102, "F15"},
    {103, "F16"},       {104, "F17"},       {105, "F18"},      {106, "F19"},      {107, "F20"},
    {108, "F21"},       {109, "F22"},       {110, "F23"},      {118, "F24"},
    {256 + 28, "Num Enter"},   {256 + 29, "Right Ctrl"},    {256 + 53, "Num /"},
    {256 + 55, "Prnt Scrn"},   {256 + 56, "Right Alt"},     {256 + 69, "Num Lock"},
    {256 + 70, "Break"},       {256 + 71, "Home"},          {256 + 72, "Up"},
    {256 + 73, "Page Up"},     {256 + 75, "Left"},          {256 + 77, "Right"},
    {256 + 79, "End"},         {256 + 80, "Down"},          {256 + 81, "Page Down"},
    {256 + 82, "Insert"},      {256 + 83, "Delete"},        {256 + 91, "Left Windows"},
    {256 + 92, "Right Windows"}, {256 + 93, "Application"},
};

// Searches the table from its start; nullptr for a code without an entry, such as 85.
const char* find_scan_name(int code) {
    for (const auto& e : kScanNames)
        if (e.code == code) return e.name;
    return nullptr;
}

// Shift and Ctrl have to be set first, since CtrlShift and ModKey are worked out from them. The
// left Windows key enters none of the five.
void recompute_combined(KeyStates& k) {
    k.Shift = (k.lshift || k.rshift) ? 1 : 0;
    k.Ctrl = (k.lctrl || k.rctrl) ? 1 : 0;
    k.Alt = (k.lalt || k.ralt) ? 1 : 0;
    k.CtrlShift = (k.Shift && k.Ctrl) ? 1 : 0;
    k.ModKey = (k.Shift || k.Ctrl || k.Alt) ? 1 : 0;
}

}  // namespace

void decode_key_code(int code, int& flags, int& key) {
    flags = code / 10000;
    key = code % 10000;
    // A negative key has borrowed from the flags: CTRL with F5 (scan code 63) is 10000 - 63 =
    // 9937, which divides into flags 0 and key 9937 and becomes flags 1 and key -63 here. A bare
    // -63 needs no change, as division rounds toward zero.
    if (key > 5000) {
        flags += 1;
        key -= 10000;
    }
}

std::string scan_code_name(int scancode) {
    // The full code is tried first, so 256 + 71 gives "Home" and not "Num 7"; 256 + 42 has no
    // entry and falls back to "Shift".
    if (const char* n = find_scan_name(scancode)) return n;
    if (scancode > 256)  // an extended code without a name of its own is named as the plain key
        if (const char* n = find_scan_name(scancode - 256)) return n;
    return {};
}

int get_key_name(int ThisKey, std::string& s) {
    int flags = 0, key = 0;
    decode_key_code(ThisKey, flags, key);
    s.clear();
    if (flags & 8) s += "LONG+";
    if (flags & 1) s += "CTRL+";
    if (flags & 2) s += "SHFT+";
    if (flags & 4) s += "ALT+";
    std::string name;
    if (key < 0)
        name = scan_code_name(-key);
    else if (key > 0 && key < 256)
        name.assign(1, char(key));
    s += name;
    // The prefixes are not counted: 9937 gives "CTRL+F5" and returns 2. With 10000 the key is 0,
    // so s is "CTRL+" and the result 0.
    return int(name.size());
}

int GetKeyNa(const int& iv, std::string& keyn) {
    console_free("GetKeyNa " + std::to_string(iv));
    return get_key_name(iv, keyn);
}

void check_mod_keys(KeyStates& k, unsigned, unsigned vk, unsigned flags) {
    const int down = (flags & 0x80) ? 0 : 1;
    switch (vk) {
    case 91: k.lwin = down; break;
    case 160: k.lshift = down; break;
    case 161: k.rshift = down; break;
    case 162: k.lctrl = down; break;
    case 163: k.rctrl = down; break;
    case 164: k.lalt = down; break;
    case 165: k.ralt = down; break;
    default: break;
    }
    recompute_combined(k);
}

// Right alt (165) and left Windows (91) give 0, although check_mod_keys tracks both.
int is_key_mod(unsigned, unsigned vk, unsigned) { return vk >= 160 && vk <= 164 ? 1 : 0; }

void check_mods(KeyStates& k, int pressedKey, int DwnTime) {
    k.is_long = elapsed_ms_since(DwnTime, elapsed_ms()) > 900 ? 1 : 0;
    k.is_shft = (k.lshift || k.rshift) ? 1 : 0;
    // Windows reports AltGr as left control plus right alt, so control is not counted when right
    // alt is the key pressed. For is_alt only left alt counts, unlike Alt in recompute_combined.
    k.is_ctrl = ((k.lctrl || k.rctrl) && pressedKey != 165) ? 1 : 0;
    k.is_alt = k.lalt ? 1 : 0;
}

int detect_key(const KeyStates& k, int ThisKey, int pressedKey, int scancode) {
    int flags = 0, key = 0;
    decode_key_code(ThisKey, flags, key);
    const bool match = pressedKey == key || key == -scancode;
    // Each flag must equal its state, so an extra modifier spoils the match: 9937 matches scan
    // code 63 with control held, but not with control and shift.
    const bool mods = ((flags & 1) != 0) == (k.is_ctrl == 1) && ((flags & 2) != 0) == (k.is_shft == 1) &&
                      ((flags & 4) != 0) == (k.is_alt == 1) && ((flags & 8) != 0) == (k.is_long == 1);
    return match && mods ? 1 : 0;
}
