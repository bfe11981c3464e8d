// The landing-zone table (Fields): the airports of the landscape's .apt file and the landable fields
// of the CUP files that lie in the working window, their selection, and their order by distance.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/check_records.hpp"
#include "shared/landing_records.hpp"
#include "terrain/geogra.hpp"

// Builds the table afresh (qrcmp false: every flight load) or again keeping the fields of `in_force`
// whose selection the user set against their class flag (qrcmp true), and gives it back in the
// result (its fields, their sel flags, and the class flags: those of `in_force`, or those a
// landing-area list sets); it writes no record: the caller that shows the map window the table fills
// the window's record from it. With rguard00.qcheck_cup no CUP field enters the table; instead each
// CUP file gets its altitude-check CSV (see chk_csv_name) listing the fields whose stored elevation
// differs from the terrain by more than loca00.dzmax_cup. The table never holds more than 2000
// records: further fields are left out with one warning. glide: the glide parameters of the load (its
// working glide ratio gives the console's straight-glide distance); land: the landscape loaded (its
// projection places the fields). What the files and the landing-area list gave that it could not use
// is given back (a CUP file that cannot be read with its reason, named as the user named it: the web
// address of a copy). A batch run tells these itself: then the readers show no box of their own (the
// log has every line); a window run shows them. A web CUP file without a copy is not told here: its
// refresh told why. A landing-area list that cannot be read leaves the
// selection to the class flags. Throws std::bad_alloc when the memory runs out (its working lists, or
// a file's reading).
// A run that keeps the files' readings (`files_kept`, the run's: a batch run) reads the landscape's
// airport file and each CUP file once while it is unchanged (same file, size and modification time)
// and the run's settings with it: a later flight takes the fields as read, its log telling what the
// reading told, as if read again.
// None (and in a -chk run): every reading afresh.
// `airport_file`: the landscape's airport file of the flight ("": none); none: the one the records
// name (rguard01.aptfile).
class FieldFilesKept;
LandingFieldsRead get_lz(const Landscape& land, const Fields& in_force, bool qrcmp, const GlideParams& glide,
                         FieldFilesKept* files_kept = nullptr,
                         const std::optional<std::string>& airport_file = std::nullopt);

// The airport and CUP files' readings a run keeps while the files are unchanged (see get_lz).
struct FieldFilesAhead;
class FieldFilesKept {
public:
    FieldFilesKept();
    ~FieldFilesKept();
    FieldFilesKept(const FieldFilesKept&) = delete;
    FieldFilesKept& operator=(const FieldFilesKept&) = delete;
    struct Reading;  // one file's reading
    std::vector<std::unique_ptr<Reading>> readings;
    // Readings being made ahead (read_field_files_ahead on a thread of its own): the first get_lz that
    // looks at what is kept waits for them and keeps them, in place of readings of the same files.
    void take_later(std::future<FieldFilesAhead> ahead);
    // Keeps the readings made ahead, once they are made (none: nothing).
    void take_ahead();

private:
    struct Later;
    std::unique_ptr<Later> later_;
};

// The CUP files' readings made ahead of the flight loads that use them (a batch run reads the files its
// settings name while its first flight is read), on any thread: each file the reading could keep, as
// get_lz keeps it (what it told the log is told by the load that takes it, as if it read the file
// then). A file that cannot be read gives nothing: the load reads it and tells why, as without this.
// What each reading tells as it reads goes into the calling thread's buffer, if it has one.
struct FieldFilesAhead {
    FieldFilesAhead();
    ~FieldFilesAhead();
    FieldFilesAhead(FieldFilesAhead&&) noexcept;
    FieldFilesAhead& operator=(FieldFilesAhead&&) noexcept;
    std::vector<std::unique_ptr<FieldFilesKept::Reading>> readings;
};
// The settings a field file's reading depends on besides the file (see get_lz).
struct FieldReadSettings {
    bool qline = false;    // cmndta001.qline
    bool qsilent = false;  // rguard02.qbatch: the readers show nothing, they log
    bool qfr = false;      // cmndta001.qfr
};
// Reads the CUP files `cups` (as the settings name them, trimmed) with `settings`. Throws std::bad_alloc
// when the memory runs out.
FieldFilesAhead read_field_files_ahead(const std::vector<std::string>& cups, const FieldReadSettings& settings);

// Orders the landing-field table `table` by increasing distance from (xc, yc), landscape frame;
// records at the same distance keep their order. Throws std::bad_alloc when the memory runs out.
void sort_lz(std::vector<airport>& table, float xc, float yc);

// The altitude-check CSV of a CUP file: the name up to its first ".cup" followed by ".csv", or the
// whole name followed by ".csv" when it holds no ".cup". It lies beside the CUP file.
std::string chk_csv_name(std::string_view cupfile);

// One row of the altitude-check CSV as written (semicolon separators, decimal points as commas):
// the name in 36 characters (quoted, with its quotes doubled, when it holds a separator: a comma or a
// semicolon of the name), the file's elevation, the rounded terrain elevation and their difference, 5
// characters each.
std::string chk_csv_row(std::string_view name, int elev_file, float ground);
