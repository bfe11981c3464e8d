// Finding the Condor simulator's installations (generations 2 and 3), the user's simulator folder and
// the current pilot's folder, from the registry of the Wine prefix and the installation's own files.
#pragma once

#include <cstdint>
#include <string>

// Looks for both generations and records the answer in inst00: install folders, installed flags, user
// and pilot folders, and the active generation (condor_version: 2 or 3 when only that one is
// installed, 0 when both are). Returns 0 when none is installed, 2 when only Condor 2 is, 3 when
// Condor 3 is. `msgpltfldr` is not used (no folder dialog is shown).
int32_t check_condor_install(const std::string& msgpltfldr);

// Install folder and generation of generation nc (2 or 3) from the registry's InstallDir and the first
// six lines of the folder's Logs/Logfile.txt ("Condor version: 3040" is generation 3). With nc -2 or -3
// a folder already recorded in instpath2 / instpath3 is taken as it is. `path` receives the folder
// (as a Linux path; blank when the registry has none). Returns the generation found, or 0.
int32_t get_condor_inst_dir(int32_t nc, std::string& path, bool silent);

// The simulator's user folder (qpilot false, with a trailing separator) or the current pilot's folder
// (qpilot true) under the user's Documents folder. `condoruserpath` comes in blank for Condor 2 or
// beginning with "3" for Condor 3 and goes out as the folder found (unchanged when none).
// Returns 1 when a folder was found, 0 otherwise.
int32_t get_condor_user_path(const std::string& msgpltfldr, bool qconfirm, bool qpilot, bool qdocreg,
                             std::string& condoruserpath);
// get_condor_user_path with the Documents folder taken from the registry.
int32_t get_condor_2_path(const std::string& msgpltfldr, bool qconfirm, bool qpilot, std::string& condoruserpath);
