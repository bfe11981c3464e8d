/*
 * Turns a Condor flight track into a plan, report values, an array of fixes and a trailer, and
 * resamples fixes to whole seconds. The file is held whole in an OpenFtrTrack, whose pos is the
 * reading place shared by the steps: the header reader leaves it at the first fix, the fix readers
 * move it past the announced fixes, and the trailer reader takes what follows. The steps must run
 * in that order, and fixes_read lets the trailer reader refuse otherwise. Closing the track drops
 * the bytes but keeps plan and values. The resampling works on arrays alone.
 */
#include "records/read_ftr.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/file_read.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numeric.hpp"
#include "foundation/numtext.hpp"
#include "foundation/settings_text.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"
#include "tasks/read_fpl.hpp"

namespace {

// Sizes of the layout.
constexpr std::size_t kHdr2 = 1879;    // generation-2 header block; the first fix follows
// In both layouts the fix count is the last four bytes of the header: 1875 + 4 = 1879 and 21675 +
// 4 = 21679.
constexpr std::size_t kHdr3 = 21679;   // generation-3 header; the first fix follows
// The 40-byte fix starts with a float time and four floats, 20 bytes in use here; the 64-byte one
// starts with a double time and the same four floats, 24 bytes in use. The rest of the record is
// stepped over.
constexpr std::size_t kFix40 = 40;
constexpr std::size_t kFix64 = 64;
constexpr std::size_t kEvent = 12;
constexpr std::size_t kTrlMax = 8192;  // bytes of trailer kept
constexpr std::size_t kMaxTrackBytes = std::size_t{512} << 20;  // far beyond any real track
constexpr int32_t kSlots = 16;         // turnpoint slots of a header
constexpr int32_t kPzRecords = 8;      // penalty-zone records of a generation-3 header
constexpr int32_t kWzRecords = 8;      // weather-zone records of a generation-3 header
constexpr int32_t kWzPoints = 16;      // outline points of one weather-zone record


// Little-endian values at a byte offset of a buffer the caller knows to be long enough.
uint32_t u32(const unsigned char* p) {
    // Built by shifts, so neither the host's byte order nor the alignment of p matters. The cast
    // before the shift by 24 keeps a high byte of 128 or more out of the sign bit of an int. Bytes
    // 10 27 00 00 (hex) give 10000.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t i32(const unsigned char* p) { return static_cast<int32_t>(u32(p)); }
// The cast from 16 bits brings the sign back: bytes FF FF give -1, not 65535.
int16_t i16(const unsigned char* p) { return static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8); }
float f32(const unsigned char* p) {
    const uint32_t u = u32(p);
    float f;
    // Copies the bit pattern; reading the integer through a float pointer would break the aliasing
    // rules.
    std::memcpy(&f, &u, sizeof f);
    return f;
}
double f64(const unsigned char* p) {
    const uint64_t u = uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32;
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// A short string of capacity cap at p: its first L characters, L from the length byte (unsigned for
// generation 2, signed for generation 3, a negative length giving an empty text), at most cap and the
// member's width.
std::string short_string(const unsigned char* p, int cap, std::size_t width, bool signed_length) {
    // The byte FF is a length of 255 in generation 2, then cut to the capacity, but -1 in
    // generation 3, then raised to 0.
    int len = signed_length ? int(static_cast<signed char>(p[0])) : int(p[0]);
    // The bound is the smaller of the file's capacity and the member's width, so a damaged length
    // byte cannot reach into the next field: a length of 20 with cap 16 and width 32 reads 16
    // characters.
    len = std::clamp(len, 0, std::min(cap, int(width)));
    std::string text(reinterpret_cast<const char*>(p + 1), std::size_t(len));
    // Comes before the trim, so that blanks left here at the end of the text are cut as well.
    blank_controls(text);
    return std::string(trim_trailing_blanks(text));
}

// The day number of a task-date double taken from its high 32 bits, and its DDMMYY text.
void task_date(const unsigned char* p, int32_t& day, std::string& text) {
    const int32_t hi = i32(p + 4);
    // For doubles from 32768 up to 65536 one day is 32 steps of the high word, and the constant is
    // chosen so that the quotient is the day itself. Day 45000 has the high word 1088813312; less
    // 1087373312 that is 1440000, and divided by 32 it is 45000. The subtraction is in 64 bits
    // because a wild high word would overflow 32.
    day = static_cast<int32_t>((int64_t(hi) - 1087373312) / 32);
    int32_t y = 0, m = 0, d = 0;
    // Day 2 is 1 January 1900, hence the - 2; day 45000 becomes 15 March 2023 and the text 150323.
    gdate(jd(1900, 1, 1) + day - 2, y, m, d);
    // The clamps keep each part at two digits whatever the file holds, so the text stays six
    // characters long; a year before 2000 is written as 00.
    text = fmt_i(std::clamp(d, 0, 31), 2, 2) + fmt_i(std::clamp(m, 0, 31), 2, 2) + fmt_i(std::clamp(y - 2000, 0, 99), 2, 2);
}

// Gives the file's bytes back and resets the reading place. The name, the announced count, the
// plan and the values stay, since callers use them after the track is closed. A second call finds
// nothing left to release, so no test of open is needed before it.
void close_track(OpenFtrTrack& track) {
    track.data.clear();
    track.data.shrink_to_fit();
    track.pos = 0;
    track.open = false;
    track.fixes_read = false;
}

std::string tf(bool b) { return b ? "T" : "F"; }

// The competition id and the date the reports write (the members the IGC reader fills from its
// header): the track's own.
void track_identity_for_reports(FtrTrackValues& v) {
    // Copies what the header reader has already stored, so it must run after both c.compid and
    // c.c_date are set.
    set_text(v.id.cn, utf8_name(v.c.compid), 3);
    set_text(v.id.fldate, v.c.c_date, 8);
}

// A track's plan, its glider and values start empty (the plan set up), so that nothing of an earlier
// flight or plan stays beside what this track holds.
void clear_plan_for_track(OpenFtrTrack& track) {
    // The fresh objects come first: assigned after the init calls, they would wipe what those set
    // up.
    track.plan = FlightPlan{};
    track.values = FtrTrackValues{};
    init_read_fpl(track.plan);
    init_wp(track.plan);
    init_glider(track.plan);
}

// Turnpoint count of a header: 0 .. 16 slots; a count outside is cut to the table.
int32_t turnpoint_count(FileComplaints& fc, int32_t n) {
    return report_cut(fc, "turnpoint count", "nombre de points de virage", n, 0, kSlots);
}

// The reason of a header shorter than its generation's layout.
std::string incomplete_header(const std::string& name) {
    return name + (cmndta001.qfr ? " : en-tête de trace incomplet" : ": Incomplete flight track header");
}

// The two header readers on the open track: the fixes announced, or 0 with why.
FtrHeader header_c2(OpenFtrTrack& track);
// Declared here because read_ftr_header calls them ahead of their definitions. A refusal is told
// by a closed track, not by the count, since a track with 0 fixes is valid.
FtrHeader header_c3(OpenFtrTrack& track);

}  // namespace

// ---------------------------------------------------------------------------------------------

bool ftr_track_open(const OpenFtrTrack& track) { return track.open; }

void close_ftr_track(OpenFtrTrack& track) { close_track(track); }

// Loads the file, checks its mark and version, hands the bytes to the reader of that generation,
// then compares the announced fix count with the bytes left. On success the track stays open at
// its first fix; on failure it is closed and the result carries the reason for the user.
FtrHeader read_ftr_header(OpenFtrTrack& track, const std::string& fich) {
    const bool fr = cmndta001.qfr;
    FtrHeader r;
    // Closing and clearing come before the file is tried, so a failed opening leaves an empty
    // track and not the previous flight.
    close_track(track);
    clear_plan_for_track(track);
    const std::string name = trimmed(fich);
    track.name = name;
    track.announced = 0;
    track.fixes_read = false;
    console_free(name);

    // A regular file of a real track's size at most: never a FIFO or a device.
    std::string bytes, why;
    // The size limit is applied while reading, before the bytes are copied into the track.
    if (read_regular_file(name, bytes, kMaxTrackBytes, why, FileUse::flight) != 0) {
        log_message_f(slash_safe(name) + ": Error opening (" + why + ")");
        r.why = name + (fr ? " : ouverture impossible (" : ": Error opening (") + why + ")";
        return r;
    }
    track.data.assign(bytes.begin(), bytes.end());
    track.open = true;

    const auto& d = track.data;
    // Seven bytes are the three letters and the four-byte version at offset 3. The size test
    // stands first, so a tiny file is refused before the comparison reads it.
    if (d.size() < 7 || std::memcmp(d.data(), "FTR", 3) != 0) {
        // Must come before close_track: d refers to the track's own buffer, which closing empties.
        console_free(std::string(reinterpret_cast<const char*>(d.data()), std::min<std::size_t>(d.size(), 3)));
        log_message_f(slash_safe(name) + ": Not a Condor FTR file");
        r.why = name + (fr ? " : pas une trace Condor (FTR)" : ": Not a Condor FTR file");
        close_track(track);
        return r;
    }
    const int32_t version = i32(d.data() + 3);
    console_free("FTR " + std::to_string(version));
    // The thousands give the generation: 3041 / 1000 is 3. The result goes to shared state, and it
    // is stored even when the version is then refused.
    inst00.condor_version = version / 1000;
    if (inst00.condor_version == 2) {
        r = header_c2(track);
    } else if (inst00.condor_version == 3) {
        r = header_c3(track);
    } else {
        log_message_f(slash_safe(name) + ": Unrecognised Condor version #");
        // The reason names the version, so that a track of another generation is known for one.
        const std::string v = std::to_string(version);
        r.why = name + (fr ? " : version de Condor non reconnue (" + v + ") : seules les traces de Condor 2 et 3 sont lues"
                           : ": Unrecognised Condor version #" + v + ": only tracks of Condor 2 and 3 are read");
        close_track(track);
        return r;
    }
    // Tested before the room is computed, because a closed track has no bytes and pos 0.
    if (!track.open) {  // refused by the header reader, which says why
        r.npts = 0;
        return r;
    }
    // The fixes the rest of the file can hold.
    track.announced = r.npts;
    // Versions from 3040 on have 64-byte fixes. The caller has to make the same choice between
    // read_ftr_fixes and read_ftr_fixes_304, or the records are read out of step.
    const std::size_t fix_size = track.plan.f0.fpl_vers > 3039 ? kFix64 : kFix40;
    // The header reader has checked that the file is at least as long as pos, so the unsigned
    // subtraction cannot wrap. The division drops a partial last fix: 1010 bytes after the header
    // hold 25 fixes of 40 bytes.
    const std::size_t room = (d.size() - track.pos) / fix_size;
    FileComplaints fc{file_display_name(name), 0};
    // The negative case comes first, since -1 turned into a size_t in the next test would look
    // like a huge count.
    if (r.npts < 0) {
        r.why = report_refused(fc, "fix count", "nombre de points de trace", r.npts, 0, int64_t(room));
        r.npts = 0;
        track.announced = 0;
        close_track(track);
    } else if (std::size_t(r.npts) > room) {
        std::string msg = fc.file + (cmndta001.qfr ? "/La trace annonce " : "/The track announces ") +
                          std::to_string(r.npts) + (cmndta001.qfr ? " points, le fichier n'en contient que "
                                                                  : " fixes, the file holds only ") +
                          std::to_string(room);
        error_message_rgd(s_warning, msg);
        // Only the returned count is lowered. track.announced keeps the header's figure, from
        // which read_fixes works out how far to move on. The cast fits, as room is below an
        // int32_t count here.
        r.npts = static_cast<int32_t>(room);
    }
    return r;
}

// Drops the reason for a refusal; a caller tells a refused track from one without fixes by
// ftr_track_open.
void read_ftr_hdr(OpenFtrTrack& track, const std::string& fich, int32_t& npts) {
    npts = read_ftr_header(track, fich).npts;
}

// Works on bytes already loaded in the track. The count comes as the header gives it: it is not
// compared with the file's size and track.announced is not set. The same holds for the
// generation-3 entry below.
void read_ftr_hdr_c2(OpenFtrTrack& track, int32_t& npts) { npts = header_c2(track).npts; }

void read_ftr_hdr_c3(OpenFtrTrack& track, int32_t& npts) { npts = header_c3(track).npts; }

namespace {

// Fills plan and values from fixed offsets of the first 1879 bytes. The one size test at the top
// covers them all, because the turnpoint count is cut to 16 before it steers any offset: the last
// slot ends at 215 + 56 * 16 = 1111.
FtrHeader header_c2(OpenFtrTrack& track) {
    FtrHeader r;
    FlightPlan& P = track.plan;
    FtrTrackValues& V = track.values;
    const auto& d = track.data;
    FileComplaints fc{file_display_name(track.name), 0};
    if (d.size() < kHdr2) {
        log_message_f(slash_safe(track.name) + ": Incomplete flight track header");
        r.why = incomplete_header(track.name);
        close_track(track);
        return r;
    }
    const unsigned char* h = d.data();
    // The raw header block is kept as it stands beside the decoded values, zero bytes included,
    // hence the explicit length.
    V.h.hdr.assign(reinterpret_cast<const char*>(h), kHdr2);

    P.f0.fpl_vers = i32(h + 3);
    task_date(h + 27, V.s.nndate, V.c.c_date);

    // Two names of 16 characters and the blank between them make 33, one more than the width of 32
    // given here.
    set_text(V.c.pilot_name, short_string(h + 123, 16, 32, false) + " " + short_string(h + 140, 16, 32, false), 32);
    P.g1.glider = short_string(h + 1744, 16, 32, false);
    V.c.gliderid = short_string(h + 174, 7, 32, false);
    V.c.compid = short_string(h + 182, 3, 32, false);
    // Placed here because the date and the competition id have just been read.
    track_identity_for_reports(V);
    V.c.compclass = short_string(h + 1727, 16, 32, false);
    const std::string landscape = short_string(h + 191, 16, 64, false);
    // Checked before it is stored, so a refused name does not enter the plan; the whole track is
    // then refused.
    if (!landscape_name_is_safe(landscape)) {
        r.why = report_unsafe_landscape(fc);
        close_track(track);
        return r;
    }
    P.f2.landscape = landscape;

    P.gm.wmass = static_cast<float>(i32(h + 1795));
    P.gm.fmass = static_cast<float>(i32(h + 1799));
    const int32_t nfix = i32(h + 1875);

    const float winddir = f32(h + 1631), windspeed = f32(h + 1635), windupper = f32(h + 1639);
    // The file has degrees Celsius, the plan holds kelvin: 20 becomes 293.15. Generation 3 gets
    // the same shift in c3_weather_zones.
    const float temp = f32(h + 1655) + 273.15f;
    // The single set of weather is copied to every zone index up to and including maxwz, so a
    // lookup by zone finds it whichever index it uses.
    for (int z = 0; z <= maxwz; ++z) {
        P.w1.winddir(z) = winddir;
        P.w1.windspeed(z) = windspeed;
        P.w1.windupperspeed(z) = windupper;
        P.w1.thermalstemp(z) = temp;
    }
    P.f4.pressure = f32(h + 1715);
    console_free("P,T " + shortest_text(P.f4.pressure) + " " + shortest_text(temp) + " " + shortest_text(winddir) +
                 " " + shortest_text(windspeed) + " " + shortest_text(windupper));
    // A generation-2 flight has one weather zone, without outline.
    P.w2.wzcount = 1;
    P.f2.wznam(0) = "Base";
    P.w2.pointcount(0) = 0;

    const int32_t nwp = turnpoint_count(fc, i32(h + 211));
    console_free(std::to_string(nwp) + " Turn points");
    V.s.nwp = nwp;
    P.f0.nb_wp = nwp;
    if (rd_ftr_2.qdbg) console_free("Fixes " + std::to_string(nfix));
    // Slots beyond the count are not read here and keep what init_wp and init_read_fpl left; the
    // generation-3 reader fills the 16 slots regardless.
    for (int32_t k = 0; k < nwp; ++k) {
        // Slots are 56 bytes apart, so slot 2 starts at 215 + 112 = 327. The name takes a length
        // byte and 16 characters, which is why the first coordinate lies at the unaligned offset
        // 17.
        const unsigned char* s = h + 215 + 56 * k;
        P.f2.tpnam(k) = short_string(s, 16, 32, false);
        P.f1.tpx(k) = f32(s + 17);
        P.f1.tpy(k) = f32(s + 21);
        P.f1.tpz(k) = f32(s + 25);
        P.f1.tpair(k) = s[29];
        P.f1.tpsec(k) = s[30];
        P.f1.tprad(k) = i32(s + 32);
        P.f1.tpang(k) = i32(s + 36);
        P.f1.tpalt(k) = f32(s + 40);
        P.f1.tpwid(k) = f32(s + 44);
        P.f1.tphei(k) = f32(s + 48);
        P.f1.tpazi(k) = f32(s + 52);
    }
    track.pos = kHdr2;
    // Runs once the turnpoints and their count are in the plan.
    compute_dist(P);
    r.npts = nfix;
    return r;
}

// The game options of a generation-3 header (at h).
void c3_game_options(const unsigned char* h, FlightPlan& P, FtrTrackValues& V) {
    rd_fpl_6_t& g = P.f6;
    g.starttime = f32(h + 7);
    g.racestartdelay = f32(h + 15);
    g.starttimewindow = f32(h + 19);
    // Also sets c_date, which the reports' date is copied from later.
    task_date(h + 27, g.taskdate, V.c.c_date);
    g.aattime = f32(h + 35);
    g.iconsvisiblerange = i32(h + 39);
    g.thermalhelpersrange = i32(h + 43);
    g.turnpointhelpersrange = i32(h + 47);
    // The order of this table is the order of the bytes from offset 51: entry 3,
    // allowrealtimescoring, comes from byte 54. Moving an entry changes which byte fills it.
    bool* flags[] = {&g.qaat,
                     &g.allowbugwipers,
                     &g.allowpda,
                     &g.allowrealtimescoring,
                     &g.allowexternalview,
                     &g.allowpadlockview,
                     &g.allowsmoke,
                     &g.allowplanerecovery,
                     &g.allowheightrecovery,
                     &g.allowmidaircollisionrecovery};
    // A byte other than zero counts as true, not just 1.
    for (int i = 0; i < 10; ++i) *flags[i] = h[51 + i] != 0;
    // Same scheme with four-byte integers from offset 63: entry 12, randseed, is read at 63 + 48 =
    // 111. The sixteen end at 127, where the rope length follows.
    int32_t* ints[] = {&g.penaltycloudflying,   &g.penaltyplanerecovery,       &g.penaltyheightrecovery,
                       &g.penaltywrongwindowenterance, &g.penaltywindowcollision, &g.penaltyairspaceenterance,
                       &g.penaltypenaltyzoneenterance, &g.penaltythermalhelpers, &g.maxstartgroundspeed,
                       &g.penaltystartspeed,    &g.penaltyhighstart,           &g.penaltylowfinish,
                       &g.randseed,             &g.starttype,                  &g.startheight,
                       &g.breakprob};
    for (int i = 0; i < 16; ++i) *ints[i] = i32(h + 63 + 4 * i);
    g.ropelength = f32(h + 127);
    g.maxwingloading = i32(h + 131);
    g.maxteams = i32(h + 143);
    g.team = i32(h + 147);
    g.acroflight = static_cast<signed char>(h[151]);
    console_free("Game options " + shortest_text(g.starttime) + " " + shortest_text(g.racestartdelay) + " " +
                 shortest_text(g.starttimewindow) + " " + std::to_string(g.taskdate) + " " + V.c.c_date + " AAT " +
                 tf(g.qaat) + " " + shortest_text(g.aattime));
}

// The task of a generation-3 header: all 16 turnpoint slots.
void c3_task(const unsigned char* h, FileComplaints& fc, FlightPlan& P, FtrTrackValues& V) {
    // Cut to 0..16 and used as the plan's count; the slots past it are still decoded, so they hold
    // the file's content and users must go by nb_wp.
    const int32_t nb_wp = turnpoint_count(fc, i32(h + 243));
    console_free(std::to_string(nb_wp) + " Turn points");
    P.f0.nb_wp = nb_wp;
    V.s.nwp = nb_wp;
    for (int32_t k = 0; k < kSlots; ++k) {
        // Slots are 84 bytes apart; the sixteenth ends at 247 + 84 * 16 = 1591, exactly where the
        // penalty-zone count stands.
        const unsigned char* s = h + 247 + 84 * k;
        P.f2.tpnam(k) = short_string(s, 16, 32, true);
        P.f1.tpx(k) = f32(s + 17);
        P.f1.tpy(k) = f32(s + 21);
        P.f1.tpz(k) = f32(s + 25);
        // Read as signed: the byte FF gives -1 here, while the generation-2 reader takes its
        // matching byte as 255. The same goes for tpair below.
        P.f1.tpsec(k) = static_cast<signed char>(s[41]);
        P.f1.tpsecdir(k) = i16(s + 42);
        P.f1.tprad(k) = i32(s + 44);
        P.f1.tpang(k) = i32(s + 48);
        P.f1.tpalt(k) = f32(s + 52);
        P.f1.tpwid(k) = f32(s + 56);
        P.f1.tphei(k) = f32(s + 60);
        P.f1.tpazi(k) = f32(s + 64);
        P.f1.tpair(k) = static_cast<signed char>(s[68]);
        // The console lists just the turnpoints in use.
        if (k < nb_wp)
            console_free(std::to_string(k) + " " + P.f2.tpnam(k) + " " + shortest_text(P.f1.tpx(k)) + " " +
                         shortest_text(P.f1.tpy(k)) + " " + shortest_text(P.f1.tpz(k)));
    }
}

// The penalty zones of a generation-3 header: all 8 records.
void c3_penalty_zones(const unsigned char* h, FileComplaints& fc, FlightPlan& P) {
    // The count limits what the plan calls used, not what is read: the 8 records have fixed places
    // and are copied whatever the count says.
    const int32_t nb_pz = report_cut(fc, "penalty-zone count", "nombre de zones de pénalité", i32(h + 1591), 0,
                                     kPzRecords);
    console_free(std::to_string(nb_pz) + " Penalty zones");
    P.f0.nb_pz = nb_pz;
    for (int m = 0; m < kPzRecords; ++m) {
        const unsigned char* z = h + 1595 + 60 * m;
        // Four corners, 12 bytes apart. The first two floats of a corner are stored and the last
        // four bytes passed over; corner 2 is read at 24 and 28. The first index of pzp starts at
        // 1, the corner and zone at 0.
        for (int c = 0; c < 4; ++c) {
            P.f1.pzp(1, c, m) = f32(z + 12 * c);
            P.f1.pzp(2, c, m) = f32(z + 12 * c + 4);
        }
        // Three floats follow the corners at 48, 52 and 56, which completes the 60-byte record.
        for (int i = 0; i < 3; ++i) P.f1.pza(i + 1, m) = f32(z + 48 + 4 * i);
    }
}

// The disabled airspace zones of a generation-3 header.
void c3_disabled_airspaces(const unsigned char* h, FileComplaints& fc, FlightPlan& P) {
    // The count decides how far the list of 16-bit indices is read, so it has to be cut before the
    // loop.
    const int32_t ndis = report_cut(fc, "disabled-airspace count", "nombre d'espaces aériens désactivés",
                                    i32(h + 2075), 0, cmaxdisabledairspaceblockscount);
    console_free(std::to_string(ndis) + " Disabled airspaces");
    // The flags start cleared and last_dis_as at -1, which stands for no zone disabled and also
    // lets index 0 win the first max below.
    P.f5.qas_disa.fill(false);
    P.f0.last_dis_as = -1;
    // The indices go to the console on one line (the first kListed of them); an index outside the
    // table disables nothing and the flight is kept: all of them are told in one warning.
    constexpr int32_t kListed = 100;
    std::string listed;
    int32_t outside = 0, first_outside = 0;
    for (int32_t i = 0; i < ndis; ++i) {
        const int32_t a = i16(h + 2079 + 2 * i);
        if (i < kListed) listed += (i ? " " : "") + std::to_string(a);
        // The upper bound is included: an index equal to cmaxdisabledairspaceblockscount is
        // accepted. The test must come before the index is used on the table.
        if (a < 0 || a > cmaxdisabledairspaceblockscount) {
            // Counts the outsiders and keeps the value of the first for the message after the
            // loop.
            if (outside++ == 0) first_outside = a;
            continue;
        }
        P.f5.qas_disa(a) = true;
        // Keeps the highest index, not the last one listed: the list 7, 3 leaves 7.
        P.f0.last_dis_as = std::max(P.f0.last_dis_as, a);
    }
    // With 130 indices the line shows 100 and ends in "... (30 more)".
    if (ndis > kListed) listed += " ... (" + std::to_string(ndis - kListed) + " more)";
    if (ndis > 0) console_free(listed);
    if (outside == 1) {
        // Called for its message; the value it returns is not needed, since the index has already
        // been skipped.
        report_cut(fc, "disabled airspace zone", "zone d'espace aérien désactivée", first_outside, 0,
                   cmaxdisabledairspaceblockscount, false);
    } else if (outside > 1) {
        const bool fr = cmndta001.qfr;
        const std::string range = " 0.." + std::to_string(cmaxdisabledairspaceblockscount);
        const std::string msg =
            fc.file + (fr ? "/Coupé : " + std::to_string(outside) + " zones d'espace aérien désactivées hors de" +
                                range + " (la première : " + std::to_string(first_outside) + "), ignorées"
                          : "/Cut: " + std::to_string(outside) + " disabled airspace zones outside" + range +
                                " (the first: " + std::to_string(first_outside) + "), skipped");
        // The file's complaint counter is shared by the header steps: the first complaint is shown
        // to the user as a warning, and later ones of this message go to the log.
        if (fc.count++ == 0) error_message_rgd(s_warning, msg);
        else log_message_f(msg);
    }
}

// The weather zones of a generation-3 header: all 8 records.
void c3_weather_zones(const unsigned char* h, FileComplaints& fc, FlightPlan& P) {
    rd_fpl_wz1_t& w1 = P.w1;
    rd_fpl_wz2_t& w2 = P.w2;
    // As with the penalty zones, the count marks the zones in use while the 8 fixed records are
    // decoded in full.
    const int32_t wzcount = report_cut(fc, "weather-zone count", "nombre de zones météo", i32(h + 18499), 0,
                                       kWzRecords);
    console_free(std::to_string(wzcount) + " Weather zones");
    w2.wzcount = wzcount;
    for (int n = 0; n < kWzRecords; ++n) {
        // Records are 340 bytes apart; the last ends at 18503 + 340 * 8 = 21223, just before the
        // byte read after the loop.
        const unsigned char* z = h + 18503 + 340 * n;
        P.f2.wznam(n) = short_string(z, 24, 32, true);
        int32_t pc = i32(z + 28);
        // A bad count in a zone the flight uses is reported and cut; in an unused record it is set
        // to 0 silently, so leftover bytes there raise no warning.
        if (pc < 0 || pc > kWzPoints) {
            if (n < wzcount)
                pc = report_cut(fc, "weather-zone point count", "nombre de points de zone météo", pc, 0, kWzPoints);
            else
                pc = 0;  // a zone the flight does not use
        }
        w2.pointcount(n) = pc;
        // The 16 points are copied even when fewer are in use, pointcount telling how many count.
        // At 12 bytes each they fill 32 to 224, where the zone's movement begins.
        for (int p = 0; p < kWzPoints; ++p) {
            P.f1.wzp(1, p, n) = f32(z + 32 + 12 * p);
            P.f1.wzp(2, p, n) = f32(z + 32 + 12 * p + 4);
        }
        w1.movespeed(n) = f32(z + 224);
        w1.borderwidth(n) = f32(z + 228);
        w1.movedir(n) = f32(z + 232);
        w1.winddir(n) = f32(z + 236);
        w1.windspeed(n) = f32(z + 240);
        w1.windupperspeed(n) = f32(z + 244);
        w2.winddirvariation(n) = i32(z + 248);
        w2.windspeedvariation(n) = i32(z + 252);
        w2.windturbulence(n) = i32(z + 256);
        // Celsius to kelvin, as for generation 2; the dew value two lines down is stored as read.
        w1.thermalstemp(n) = f32(z + 260) + 273.15f;
        w2.thermalstempvariation(n) = i32(z + 264);
        w1.thermalsdew(n) = f32(z + 268);
        w2.thermalsstrength(n) = i32(z + 272);
        w2.thermalsstrengthvariation(n) = i32(z + 276);
        w1.thermalsinversionheight(n) = f32(z + 280);
        w2.thermalsoverdevelopment(n) = f32(z + 284);
        w2.thermalswidth(n) = i32(z + 288);
        w2.thermalswidthvariation(n) = i32(z + 292);
        w2.thermalsactivity(n) = i32(z + 296);
        w2.thermalsactivityvariation(n) = i32(z + 300);
        w2.thermalsturbulence(n) = i32(z + 304);
        w2.thermalsflatsactivity(n) = i32(z + 308);
        w2.thermalsstreeting(n) = i32(z + 312);
        w2.thermalsbugs(n) = i32(z + 316);
        w2.wavesstability(n) = i32(z + 320);
        w2.wavesmoisture(n) = i32(z + 324);
        w2.highcloudscoverage(n) = i32(z + 328);
        if (n < wzcount)
            console_free("WZ " + std::to_string(n) + " " + P.f2.wznam(n) + " " + std::to_string(pc) + " " +
                         shortest_text(w1.winddir(n)) + " " + shortest_text(w1.windspeed(n)) + " " +
                         shortest_text(w1.thermalstemp(n)));
    }
    w2.randomizeweatheroneachflight = h[21224] != 0;
}

// The glider of a generation-3 header.
void c3_glider(const unsigned char* h, FlightPlan& P, FtrTrackValues& V) {
    ggg001_t& g1 = P.g1;
    g1.glclass = short_string(h + 21227, 16, 32, true);
    // The class is held twice: in the plan's glider and in the values for the reports.
    V.c.compclass = g1.glclass;
    g1.glider = short_string(h + 21244, 16, 32, true);
    // Texts follow one another without padding: 21227 + 1 + 16 = 21244 for the glider, + 17 =
    // 21261 for the skin, whose 33 bytes end just before the masses at 21295.
    g1.glskin = short_string(h + 21261, 32, 32, true);
    P.gm.wmass = static_cast<float>(i32(h + 21295));
    P.gm.fmass = static_cast<float>(i32(h + 21299));
    P.g2.cgbias = static_cast<float>(i32(h + 21303));
    P.g2.glseat = i32(h + 21307);
    P.g2.qbugwipers = h[21311] != 0;
    console_free("Glider " + g1.glider + " " + g1.glclass + " " + g1.glskin + " " + shortest_text(P.gm.wmass) + " " +
                 shortest_text(P.gm.fmass));
}

// Runs the section readers over one block of 21679 bytes, all with offsets from its start. They
// share one FileComplaints, so complaints are counted over the whole header rather than per
// section.
FtrHeader header_c3(OpenFtrTrack& track) {
    FtrHeader r;
    FlightPlan& P = track.plan;
    FtrTrackValues& V = track.values;
    const auto& d = track.data;
    FileComplaints fc{file_display_name(track.name), 0};
    if (d.size() < kHdr3) {
        log_message_f(slash_safe(track.name) + ": Incomplete flight track header");
        r.why = incomplete_header(track.name);
        close_track(track);
        return r;
    }
    const unsigned char* h = d.data();
    P.f0.fpl_vers = i32(h + 3);

    // Has to precede track_identity_for_reports, which copies the date set in here.
    c3_game_options(h, P, V);

    // Pilot, glider identity, landscape.
    set_text(V.c.pilot_name, short_string(h + 155, 16, 32, true) + " " + short_string(h + 172, 16, 32, true), 32);
    V.c.gliderid = short_string(h + 206, 7, 32, true);
    V.c.compid = short_string(h + 214, 3, 32, true);
    track_identity_for_reports(V);
    const std::string landscape = short_string(h + 223, 16, 64, true);
    console_free("Pilot " + V.c.pilot_name + " " + V.c.gliderid + " " + V.c.compid + " " + landscape);
    // Tested ahead of the task, zones and glider, so a refused track leaves those parts of the
    // plan as they were set up.
    if (!landscape_name_is_safe(landscape)) {
        r.why = report_unsafe_landscape(fc);
        close_track(track);
        return r;
    }
    P.f2.landscape = landscape;

    c3_task(h, fc, P, V);
    c3_penalty_zones(h, fc, P);
    c3_disabled_airspaces(h, fc, P);
    c3_weather_zones(h, fc, P);
    c3_glider(h, P, V);

    // Set last: until here pos is 0, and a refusal leaves it so.
    track.pos = kHdr3;
    r.npts = i32(h + 21675);
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Fixes

namespace {

// Decodes fixes from track.pos into columns 1 to nrec of pp5: row 1 the time in seconds, rows 2 to
// 5 the four floats after it. Gathers the shortest and longest time step on the way, then moves
// pos to the end of the announced fixes, however many were stored.
void read_fixes(OpenFtrTrack& track, FArray<float, 2>& pp5, int32_t& nrec, int32_t npts, bool qverb, bool v304) {
    rd_ftr_2_t& figures = track.values.s;
    console_free("QVERB= " + tf(qverb));
    if (!v304) console_free("NMAX= 10");
    nrec = 0;
    // Started at opposite extremes so that the first step replaces both; with fewer than two fixes
    // they stay at these values.
    figures.dtmin = 1.0e30f;
    figures.dtmax = -1.0e30f;
    double sum = 0.0;
    const std::size_t fs = v304 ? kFix64 : kFix40;

    // Stays 0 when the array is missing or lacks rows 1 to 5, in which case no fix is stored but
    // the announced ones are still passed over.
    int32_t room = 0;
    if (pp5.allocated() && pp5.lbound(1) <= 1 && pp5.ubound(1) >= 5 && pp5.lbound(2) <= 1)
        room = std::max(0, pp5.ubound(2));
    const int32_t limit = std::min(std::max(npts, 0), room);
    const auto& d = track.data;
    float tprev = 0.0f;
    // Stops at the wanted count, at the array's last column or before a fix that the file does not
    // hold whole, whichever comes first.
    while (track.open && nrec < limit && track.pos + fs <= d.size()) {
        const unsigned char* p = d.data() + track.pos;
        // Moved on at once; p still points at the record being decoded.
        track.pos += fs;
        float t;
        // File times are in hours: 12.5 becomes 45000 seconds. The double is multiplied before it
        // is narrowed, so it is rounded to float once.
        if (v304) t = static_cast<float>(f64(p) * 3600.0);
        else t = f32(p) * 3600.0f;
        // The four floats start right after the time, which takes 8 bytes or 4.
        const std::size_t o = v304 ? 8 : 4;
        ++nrec;
        pp5(1, nrec) = t;
        pp5(2, nrec) = f32(p + o);
        pp5(3, nrec) = f32(p + o + 4);
        pp5(4, nrec) = f32(p + o + 8);
        pp5(5, nrec) = f32(p + o + 12);
        if (nrec > 1) {
            const float dt = t - tprev;
            figures.dtmin = std::min(figures.dtmin, dt);
            figures.dtmax = std::max(figures.dtmax, dt);
            sum += dt;
        }
        tprev = t;
        // Prints the first fix, each 200th and those from the last but one of npts on.
        if (qverb && (nrec == 1 || nrec % 200 == 0 || nrec >= npts - 1)) {
            // Goes back to the file's hours, as t has already been rounded to float seconds.
            const double hours = v304 ? f64(p) : double(f32(p));
            const int32_t ms = trunc_int(hours * 3600000.0);  // saturates: a wild time prints as asterisks
            // Cuts the parts out of the milliseconds: 45296789 gives 12, then 754 % 60 = 34, then
            // 45296 % 60 = 56, then 789, printed as 12:34:56.789.
            console_free(std::to_string(nrec) + " " + fmt_i(ms / 3600000, 2, 2) + ":" + fmt_i(ms / 60000 % 60, 2, 2) +
                         ":" + fmt_i(ms / 1000 % 60, 2, 2) + "." + fmt_i(ms % 1000, 3, 3) + " " + shortest_text(t) +
                         " " + shortest_text(pp5(2, nrec)) + " " + shortest_text(pp5(3, nrec)) + " " +
                         shortest_text(pp5(4, nrec)) + " " + shortest_text(pp5(5, nrec)));
        }
    }
    // Announced fixes beyond the room given are passed over, so that what follows is read in place.
    if (nrec < track.announced) {
        // With 1000 fixes announced, 600 stored and 40 bytes each, pos moves on by 16000 bytes. If
        // the file ends earlier, pos stops at its end and the trailer will be empty.
        const std::size_t skip = std::size_t(track.announced - nrec) * fs;
        track.pos = std::min(d.size(), track.pos + skip);
    }
    // True even when no fix was stored: what counts is that pos now stands behind the fixes.
    track.fixes_read = track.open;
    if (nrec != track.announced)
        console_free("Number of fixes read does not match : " + std::to_string(nrec) + " " +
                     std::to_string(track.announced));
    if (qverb && nrec > 0) {
        const float ave = static_cast<float>(sum / nrec);
        console_free("dt min, max, ave " + shortest_text(figures.dtmin) + " " + shortest_text(figures.dtmax) + " " +
                     shortest_text(ave));
        // Steps above this are listed as gaps. The limit is at most twice the average, and lower
        // when the longest step is close to it: average 1 and longest 11 give 2, average 1 and
        // longest 1.5 give 1.25.
        const float lim = ave + std::min(ave, (figures.dtmax - ave) / 2.0f);
        // Needs a second pass, because the limit is known only after the last fix.
        for (int32_t i = 2; i <= nrec; ++i) {
            const float dt = pp5(1, i) - pp5(1, i - 1);
            if (dt > lim) {
                std::string hms;
                int32_t lb = 0;
                t2b(pp5(1, i) / 3600.0f, hms, lb);
                console_free(std::to_string(i) + " " + shortest_text(pp5(1, i)) + " " + hms + " " + shortest_text(dt));
            }
        }
    }
}

}  // namespace

namespace {

// The fixes' array of npts columns (at least one), or none when the memory cannot be had.
FtrFixes fixes_array(int32_t npts) {
    FtrFixes r;
    // A count of 0 or less still gets one column, so the array exists and an empty track is not
    // mistaken for lack of memory.
    r.no_memory = !r.pp5.allocate({1, 5}, {1, std::max(npts, 1)});
    return r;
}

}  // namespace

// For tracks with 40-byte fixes. When memory fails, the file is not touched and fixes_read stays
// false, so read_ftr_trl will then give no trailer.
FtrFixes read_ftr_fixes(OpenFtrTrack& track, int32_t npts, bool qverb) {
    FtrFixes r = fixes_array(npts);
    if (!r.no_memory) read_fixes(track, r.pp5, r.nrec, npts, qverb, false);
    return r;
}

// For tracks with 64-byte fixes, which are followed by a list of flight events. The events go to
// the console and are not stored, but they must be stepped over here, or the trailer would be read
// from inside the list.
FtrFixes read_ftr_fixes_304(OpenFtrTrack& track, int32_t npts, bool qverb) {
    FtrFixes r = fixes_array(npts);
    if (r.no_memory) return r;
    read_fixes(track, r.pp5, r.nrec, npts, qverb, true);
    const auto& d = track.data;
    // A file that ends with its fixes has no event count; the fixes already read are returned.
    if (!track.open || track.pos + 4 > d.size()) return r;
    const int32_t nev = i32(d.data() + track.pos);
    track.pos += 4;
    console_free("iNumFlightEvents " + std::to_string(nev));
    // The count is not trusted alone: a negative one runs no turn and one too large stops at the
    // last whole event. Three events move pos by 4 + 36 = 40 bytes.
    for (int32_t i = 0; i < nev && track.pos + kEvent <= d.size(); ++i) {
        const unsigned char* p = d.data() + track.pos;
        track.pos += kEvent;
        console_free(std::to_string(i + 1) + " " + std::to_string(i32(p)) + " " + shortest_text(f32(p + 4)) + " " +
                     shortest_text(f32(p + 8)));
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Trailer

void read_ftr_trl(OpenFtrTrack& track) {
    // Cleared ahead of the early returns, so these leave an empty trailer and zeros, not figures
    // of another flight.
    track.values.h.trl.clear();
    track.values.s.d_fl = track.values.s.av_s = 0.0f;
    if (!track.open) return;
    if (!track.fixes_read) {
        // The trailer lies after the fixes: before they are read, no byte of the file is the trailer.
        console_free("Trailer not read: the fixes were not read");
        close_track(track);
        return;
    }
    const auto& d = track.data;
    // Whole four-byte words are kept: 30 bytes left give 7 words, 28 bytes. The inner min keeps
    // the unsigned subtraction from wrapping if pos lay beyond the end.
    const std::size_t words = (d.size() - std::min(d.size(), track.pos)) / 4;
    const std::size_t kept = std::min(words * 4, kTrlMax);
    track.values.h.trl.assign(reinterpret_cast<const char*>(d.data() + track.pos), kept);
    if (words * 4 > kTrlMax)
        console_free("Trailer of " + std::to_string(words * 4) + " bytes: the first " + std::to_string(kTrlMax) +
                     " are kept");
    // Points into the kept copy, not the file's bytes, so the length tests below are made against
    // kept.
    const auto* t = reinterpret_cast<const unsigned char*>(track.values.h.trl.data());
    // A field is read only if the trailer reaches its end, here 20 + 4 bytes. The status is just
    // checked; the kept bytes are not altered.
    if (kept >= 24) {
        const int32_t status = i32(t + 20);
        if (status < 1 || status > 10) {
            // The rest of the trailer (distance, speed, race...) is sound: kept, the status written
            // as unknown.
            const bool fr = cmndta001.qfr;
            error_message_rgd(s_warning, file_display_name(track.name) +
                                             (fr ? "/État du pilote " : "/Player status ") + std::to_string(status) +
                                             (fr ? " hors de 1..10 : inconnu" : " outside 1..10: unknown"));
        }
    }
    // A trailer too short for these two figures leaves them at 0.
    if (kept >= 28) track.values.s.d_fl = f32(t + 24);
    if (kept >= 32) track.values.s.av_s = f32(t + 28);
    // The trailer is the last part read, so the file's memory can go now.
    close_track(track);
}

// ---------------------------------------------------------------------------------------------
// Per-second resampling

void ftr2igc(int32_t nrec, int32_t ntot, const FArray<float, 2>& pp5, FArray<float, 2>& ppsec, int32_t nsch_int,
             int32_t nvar, bool qdbg) {
    // Walks whole seconds and fixes side by side, i moving forward through the fixes, and fills a
    // column of ppsec per second: row 0 the time, rows 1 to 3 from rows 2 to 4 of pp5. nsch_int
    // chooses the method: -1 the fix before, 0 the nearest, 1 a straight line, 2 a parabola.
    // Without fixes, seconds or arrays nothing is written.
    if (nrec < 1 || ntot < 1 || !pp5.allocated() || !ppsec.allocated()) return;
    nrec = std::min(nrec, pp5.ubound(2));
    ntot = std::min(ntot, ppsec.ubound(2));
    const int32_t rows = std::min({nvar, ppsec.ubound(1), 3});
    // A first fix at 45000.4 starts the series at 45000.
    const float s0 = std::floor(pp5(1, 1));
    int32_t i = 1;  // last fix at or before the current second
    for (int32_t k = 1; k <= ntot; ++k) {
        // Computed from k instead of adding 1 each turn, so rounding does not build up.
        const float s = s0 + static_cast<float>(k - 1);
        while (i < nrec && pp5(1, i + 1) <= s) ++i;
        ppsec(0, k) = s;
        // The first second can lie before the first fix, so it takes that fix unchanged instead of
        // a value worked out backwards.
        if (k == 1) {
            for (int r = 1; r <= rows; ++r) ppsec(r, k) = pp5(r + 1, 1);
        } else {
            // From the last fix on, j equals i and both times are the same, so methods 0 and 1
            // hold the last value.
            const int32_t j = std::min(i + 1, nrec);
            const float t1 = pp5(1, i), t2 = pp5(1, j);
            for (int r = 1; r <= rows; ++r) {
                const float v1 = pp5(r + 1, i), v2 = pp5(r + 1, j);
                switch (nsch_int) {
                case -1: ppsec(r, k) = v1; break;
                // A tie goes to the earlier fix. Between fixes at 10 and 13, second 11 takes the
                // first and second 12 the other.
                case 0: ppsec(r, k) = (s - t1 <= t2 - s || j == i) ? v1 : v2; break;
                // Values 100 at time 10 and 120 at time 14 give 105 at second 11. The test on the
                // times avoids a division by zero.
                case 1: ppsec(r, k) = (t2 > t1) ? v1 + (v2 - v1) * (s - t1) / (t2 - t1) : v1; break;
                case 2: {
                    // The middle of the three fixes, held at 2..nrec-1 so that both neighbours
                    // exist; with 10 fixes it stays within 2..9. The inner max keeps the bounds in
                    // order for fewer than three fixes, as clamp requires, because this runs
                    // before the test below.
                    const int32_t m = std::clamp(i, 2, std::max(2, nrec - 1));
                    if (nrec < 3) {
                        ppsec(r, k) = v1;
                        break;
                    }
                    const float tm = pp5(1, m);
                    // Written as a negation so that a time that is not a number also ends up here.
                    if (!(pp5(1, m - 1) < tm && tm < pp5(1, m + 1))) {
                        // Two fixes share a time (or go back): no parabola through them; the line
                        // between the fixes around the second instead.
                        ppsec(r, k) = (t2 > t1) ? v1 + (v2 - v1) * (s - t1) / (t2 - t1) : v1;
                        break;
                    }
                    // Times are taken relative to the middle fix: squares of values near 45000
                    // would exceed a float's precision.
                    const std::array<float, 3> x{pp5(1, m - 1) - tm, 0.0f, pp5(1, m + 1) - tm};
                    const std::array<float, 3> y{pp5(r + 1, m - 1), pp5(r + 1, m), pp5(r + 1, m + 1)};
                    float a = 0, b = 0, c = 0;
                    parabo(x, y, a, b, c);
                    // Measured from the same middle fix as x, since the coefficients hold for that
                    // origin alone.
                    const float u = s - tm;
                    ppsec(r, k) = (a * u + b) * u + c;
                    break;
                }
                // Another method number leaves these rows as the caller gave them; row 0 and the
                // first second are still written.
                default: break;
                }
            }
        }
        // The parabola is printed ten times as often as the other methods; the last 20 seconds are
        // printed in either case.
        const int32_t every = nsch_int == 2 ? 200 : 2000;
        if (qdbg && (k % every == 0 || k > ntot - 20))
            console_free(std::to_string(k) + " " + shortest_text(ppsec(0, k)) + " " + shortest_text(ppsec(1, k)) + " " +
                         shortest_text(ppsec(2, k)) + " " + shortest_text(ppsec(3, k)));
    }
}
