// The simulator installation.
#pragma once

#include <cstdint>
#include <string>

// Folders are text(256).
struct inst00_t {
    std::string condor_1_path;  // never filled
    std::string cndrpilpath;    // pilot folder in use
    std::string instpath1;      // installation folder of generation 1
    std::string instpath2;      // ... of generation 2
    std::string instpath3;      // ... of generation 3
    std::string rootpath2;      // user folder of generation 2
    std::string rootpath3;      // user folder of generation 3
    std::string pilpath2;       // pilot folder of generation 2
    std::string pilpath3;       // pilot folder of generation 3
    std::string cndrinstpath;   // installation folder of the generation in use
    std::string cndrrootpath;   // user folder of the generation in use
    int32_t icndr = 0;          // never filled
    int32_t condor_version = 0; // simulator version in use
    bool qc1 = false;           // generation 1 found
    bool qc2 = false;           // generation 2 found
    bool qc3 = false;           // generation 3 found

    std::string& pilot_path() { return cndrpilpath; }
    const std::string& pilot_path() const { return cndrpilpath; }
    int32_t& cndrvers() { return condor_version; }
    const int32_t& cndrvers() const { return condor_version; }
};
inline inst00_t inst00;
