// The program's dialog routines over the dialog layer (dialogs.hpp): open, save and folder dialogs
// with their error box on cancel, the input box, and the message box of the central message routine.
// Texts are bytes; returned names are the dialogs' full paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The patterns of a dialog filter: "*.ftr,*.igc" gives "*.ftr" and "*.igc". The text before each comma
// is a pattern; when no comma remains, or the rest begins with one, the rest is the last pattern; an
// empty rest ends the list. At most 63 bytes of the filter and 31 of each pattern are used.
std::vector<std::string> split_filter(std::string_view filter);

// The text of the error box shown when an open or save dialog is cancelled, in English and in French.
inline constexpr std::string_view kNoFileChosenEn = "No file was chosen";
inline constexpr std::string_view kNoFileChosenFr = "Aucun fichier choisi";

// Open dialog: 1 and the chosen name (with multi = 1 the chosen full paths joined by '|') in file, its
// length in len; 0 when cancelled, after an error box titled "Error" saying no file was chosen (in the
// user interface's language), len 0 and file unchanged.
// desc names the filter in words (see dialog_filter_label of dialogs.hpp); blank: the patterns name it.
int GetFileName(std::string& file, std::string_view title, std::string_view path, std::string_view filter,
                std::string_view desc, int multi, int& len);
// Save dialog, results and cancel box as GetFileName.
int SaveFileName(std::string& file, std::string_view title, std::string_view path, std::string_view filter,
                 std::string_view desc, int& len);
// The save dialog as SaveFileName, with its whole answer: given and the chosen name in text, and
// whether the dialog script had no answer for it (unanswered).
struct DialogAnswer;
DialogAnswer save_file_answer(std::string_view title, std::string_view path, std::string_view filter,
                              std::string_view desc);
// Folder dialog: 0 and the chosen folder with its length; 1 when cancelled, after the box "No folder
// selected" titled "Error", len 0.
int GetFolder(std::string_view title, std::string_view deflt, int& len, std::string& folder);
// Input box: the entered text in string and its length in len; when cancelled len 0, string unchanged.
void GetString(std::string_view title, std::string_view prompt, std::string& string, std::string_view def,
               int& len);
// Message box by status: 0 information, 1 error, 2 warning (one "ok" button, status unchanged);
// 3 yes/no, 4 ok/cancel, 5 yes/no/cancel questions (status becomes 1 yes or ok, 0 no or cancel, 2 no
// in the three-button box); any other status shows nothing.
void DisplayMessage(std::string_view title, std::string_view message, int& status);

// sub = s[p1..p2] (both included, from 0), cut to what s holds.
void substrpos(std::string_view s, std::string& sub, int p1, int p2);
// sub = l characters of s from position p (from 0), cut to what s holds; returns l.
int substring(std::string_view s, std::string& sub, int p, int l);
