/*
 * Tests the records that the program shares as globals, together with the constants and the text
 * helper that go with them. The main path is a table of cases: one function dirties a record,
 * reset_shared_state() runs, and a second function tells whether the values are back to zero,
 * empty or unallocated. Other tests cover what the reset has to put back, the second names that
 * reach a field through a method, the index ranges of the arrays and their storage order. The
 * tests on records use a fixture that resets the state before and after the test body, because
 * they work on the same global objects. The tests on constants and text fields touch no record and
 * do without it.
 */
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using R1 = FRange;

class Records : public ::testing::Test {
protected:
    // The records outlive a test, so a value left by an earlier one would still be there; starting
    // from a reset makes the result independent of the order in which the tests run.
    void SetUp() override { reset_shared_state(); }
    // Runs after a failed ASSERT as well, so a test that stops half-way does not leave its arrays
    // allocated for the next one.
    void TearDown() override { reset_shared_state(); }
};

// One entry per record: how to dirty its first and last members, and whether they are clean again.
struct RecordCase {
    // Goes into the failure messages. One entry may cover several records, as "rd_fpl_4/5/6" does,
    // so the name lists them.
    const char* name;
    // Writes values that differ from the reset state; a zero, an empty string or false would prove
    // nothing here.
    std::function<void()> dirty;
    // True when the members that dirty() wrote are back at their reset values. One changed member
    // is enough to make it false, so a member added to dirty() needs its own term here, or its
    // reset goes unchecked.
    std::function<bool()> clean;
};

// The functions capture nothing and act on the globals, so building the table changes no record
// and the cases can run in any order. Array members are mostly touched at an end of their range,
// such as tpid(maxtp), which is index 30 of 0 to 30, or schem(-2), the first of -2 to 3: a reset
// that stopped short of an end would show.
std::vector<RecordCase> record_cases() {
    return {
        {"cmndta000", [] { cmndta000.app_path = "/opt/rg/"; cmndta000.text_editor = "x"; },
         [] { return cmndta000.app_path.empty() && cmndta000.text_editor.empty(); }},
        {"cmndta001", [] { cmndta001.qfr = true; cmndta001.nberr = 3; cmndta001.qdebug0 = true; },
         [] { return !cmndta001.qfr && cmndta001.nberr == 0 && !cmndta001.qdebug0; }},
        {"verdbg00", [] { verdbg00.qdbg_l = true; verdbg00.qdis_wrn = true; },
         [] { return !verdbg00.qdbg_l && !verdbg00.qdis_wrn; }},
        {"rguard00", [] { rguard00.qlocal = true; rguard00.gotfile = 1.0f; rguard00.keyfcoeff_m = 52;
                          rguard00.colwxz = 0x7EC0FF; rguard00.qnav = true; },
         [] { return !rguard00.qlocal && rguard00.gotfile == 0.0f && rguard00.keyfcoeff_m == 0 &&
                     rguard00.colwxz == 0 && !rguard00.qnav; }},
        {"rguard01", [] { rguard01.cupfile(10) = "a.cup"; rguard01.aspurl = "https://x"; },
         [] { return rguard01.cupfile(10).empty() && rguard01.aspurl.empty(); }},
        {"rguard02", [] { rguard02.qbatch = true; rguard02.wpos_x = -999999; rguard02.qdelasc = true; },
         [] { return !rguard02.qbatch && rguard02.wpos_x == 0 && !rguard02.qdelasc; }},
        {"keydef_cndr", [] { keydef_cndr.scnchato = 20; keydef_cndr.keychato = 1; },
         [] { return keydef_cndr.scnchato == 0 && keydef_cndr.keychato == 0; }},
        {"loca00", [] { loca00.dt_chk = 60.0f; },
         [] { return loca00.dt_chk == 0.0f; }},
        {"loca02", [] { loca02.npt_mx = 20000; loca02.ndeg_mx = 10000; },
         [] { return loca02.npt_mx == 0 && loca02.ndeg_mx == 0; }},
        {"loca_c", [] { loca_c.msg_tit = "Rangeguard"; }, [] { return loca_c.msg_tit.empty(); }},
        {"relsh001", [] { relsh001.relsh_smin = 10.0f; relsh001.annee = 2024; relsh001.autoupdatewindshading = true; },
         [] { return relsh001.relsh_smin == 0.0f && relsh001.annee == 0 && !relsh001.autoupdatewindshading; }},
        {"mapmap01/02", [] { mapmap01.kkk32(32) = 7; mapmap01.nb_suff = 1; mapmap02.max_lon_map = 6.5f; },
         [] { return mapmap01.kkk32(32) == 0 && mapmap01.nb_suff == 0 && mapmap02.max_lon_map == 0.0f; }},
        {"rd_ftr_c/h/2", [] { rd_ftr_c.pilot_name = "P"; rd_ftr_c.c_date = "010124"; rd_ftr_h.schem(-2) = "s";
                              rd_ftr_h.trl = "bytes"; rd_ftr_2.start_rec = 10.5f; rd_ftr_2.qhdr = true; },
         [] { return rd_ftr_c.pilot_name.empty() && rd_ftr_c.c_date.empty() && rd_ftr_h.schem(-2).empty() &&
                     rd_ftr_h.trl.empty() && rd_ftr_2.start_rec == 0.0f && !rd_ftr_2.qhdr; }},
        {"rdigc000/001", [] { rdigc000.lnd = "L"; rdigc000.fldate = "010124"; rdigc001.wp_pp(3, maxtp) = 500.0f; },
         [] { return rdigc000.lnd.empty() && rdigc000.fldate.empty() && rdigc001.wp_pp(3, maxtp) == 0.0f; }},
        {"rd_fpl_0/1/2", [] { rd_fpl_0.fpl_vers = 3040; rd_fpl_0.last_dis_as = 5; rd_fpl_1.wzp(2, maxwzpt, maxwz) = 1.0f;
                              rd_fpl_1.tpid(maxtp) = 9; rd_fpl_2.tpnam(maxtp) = "Finish"; rd_fpl_2.fpl_000 = "x.fpl"; },
         [] { return rd_fpl_0.fpl_vers == 0 && rd_fpl_0.last_dis_as == 0 && rd_fpl_1.wzp(2, maxwzpt, maxwz) == 0.0f &&
                     rd_fpl_1.tpid(maxtp) == 0 && rd_fpl_2.tpnam(maxtp).empty() && rd_fpl_2.fpl_000.empty(); }},
        {"rd_fpl_4/5/6", [] { rd_fpl_4.cloudbase = 1500; rd_fpl_4.dist_tot = 1e5f;
                              // The array runs from 0 to 8192 inclusive, so the constant itself is
                              // a valid index and names the last of 8193 elements.
                              rd_fpl_5.qas_disa(cmaxdisabledairspaceblockscount) = true;
                              rd_fpl_6.taskdate = 45000; rd_fpl_6.maxwingloading = 50; },
         [] { return rd_fpl_4.cloudbase == 0 && rd_fpl_4.dist_tot == 0.0f &&
                     !rd_fpl_5.qas_disa(cmaxdisabledairspaceblockscount) && rd_fpl_6.taskdate == 0 &&
                     rd_fpl_6.maxwingloading == 0; }},
        {"rd_fpl_wz1/wz2", [] { rd_fpl_wz1.movedir(0) = 90.0f; rd_fpl_wz1.thermalsinversionheight(maxwz) = 2000.0f;
                                rd_fpl_wz2.pointcount(0) = 4; rd_fpl_wz2.wzcount = 2; },
         [] { return rd_fpl_wz1.movedir(0) == 0.0f && rd_fpl_wz1.thermalsinversionheight(maxwz) == 0.0f &&
                     rd_fpl_wz2.pointcount(0) == 0 && rd_fpl_wz2.wzcount == 0; }},
        {"rd_cup_0/1/2", [] { rd_cup_0.nb_cup = 3; rd_cup_1.cupline(maxtp) = true; rd_cup_2.cupdesc = "task"; },
         [] { return rd_cup_0.nb_cup == 0 && !rd_cup_1.cupline(maxtp) && rd_cup_2.cupdesc.empty(); }},
        {"glider", [] { ggg001.glider = "ASW28"; ggg002.qbugwipers = true; gggmas.balmax = 100.0f;
                        gggpol.vap(1) = 20.0f; gggpol.gforce = 1.0f; misc00.fconv_def(6) = 1.0f; misc00.qpolar = true; },
         [] { return ggg001.glider.empty() && !ggg002.qbugwipers && gggmas.balmax == 0.0f && gggpol.vap(1) == 0.0f &&
                     gggpol.gforce == 0.0f && misc00.fconv_def(6) == 0.0f && !misc00.qpolar; }},
        {"inst00", [] { inst00.condor_1_path = "C:/Condor"; inst00.condor_version = 3; inst00.qc3 = true; },
         [] { return inst00.condor_1_path.empty() && inst00.condor_version == 0 && !inst00.qc3; }},
        {"terrain", [] { trn001.x_scn_mx = 1.0f; trn001.nj_trn = 5; trn002.qrect(50, 50) = true;
                         trn002.qshow_unreach = true; trn00c.trnfile = "a.trn"; bmp_mod.big_endian = true; },
         [] { return trn001.x_scn_mx == 0.0f && trn001.nj_trn == 0 && !trn002.qrect(50, 50) &&
                     !trn002.qshow_unreach && trn00c.trnfile.empty() && !bmp_mod.big_endian; }},
        {"airspace", [] { as0001.as_lim.allocate({1, 13}, {0, 9}); as0001.as_lim(13, 9) = 1.0f;
                          // as_lim is allocated at run time and given up by the reset. Its clean
                          // test therefore asks allocated() and does not read element (13, 9),
                          // which no longer exists by then.
                          as0001.as_gridsize = 1; as0002.as_near_lis_dist = 1e4f;
                          as0003.qcheckas = true; as0003.qfplinfobox = true; as000c.aspfile = "a.txt";
                          as000c.asp_d_file = "b"; },
         [] { return !as0001.as_lim.allocated() && as0001.as_gridsize == 0 && as0002.as_near_lis_dist == 0.0f &&
                     !as0003.qcheckas && !as0003.qfplinfobox && as000c.aspfile.empty() && as000c.asp_d_file.empty(); }},
        {"reach", [] { rch001.s_tim_0 = 1.0f; rch001.jj_0 = 1; posi00.x_rch = 1.0f; posi00.nav_tim = 1.0f; },
         [] { return rch001.s_tim_0 == 0.0f && rch001.jj_0 == 0 && posi00.x_rch == 0.0f && posi00.nav_tim == 0.0f; }},
        {"lz0000", [] { lz0000.apt(maxlnd).nam = "Field"; lz0000.apt(maxlnd).sel = true; lz0000.nb_lnd = 3;
                        lz0000.quse(4) = true; },
         [] { return lz0000.apt(maxlnd).nam.empty() && !lz0000.apt(maxlnd).sel && lz0000.nb_lnd == 0 &&
                     !lz0000.quse(4); }},
        {"utm000/001", [] { utm000.xmax = 1e5; utm000.zlat.assign(1, 'N'); utm001.initialized = true; utm001.debug = true; },
         [] { return utm000.xmax == 0.0 && utm000.zlat.empty() && !utm001.initialized && !utm001.debug; }},
        {"units/unitc", [] { units.fcvalt = one_foot_inv; units.nunitv_z = 1; unitc.cunitalt = "ft"; unitc.cunitv_z = "kt"; },
         [] { return units.fcvalt == 0.0f && units.nunitv_z == 0 && unitc.cunitalt.empty() && unitc.cunitv_z.empty(); }},
    };
}

// Each turn of the loop ends with a reset, so a case starts from clean records whatever the one
// before it wrote.
TEST_F(Records, ResetClearsFirstAndLastMembersOfEveryRecord) {
    for (const auto& c : record_cases()) {
        c.dirty();
        // Guards against an empty proof: if dirty() changed nothing that clean() looks at, the
        // check after the reset would pass without showing anything. It is an ASSERT because the
        // table itself is then wrong, while a record that keeps a value is reported below and the
        // loop goes on.
        ASSERT_FALSE(c.clean()) << c.name << ": the case does not change the record";
        reset_shared_state();
        EXPECT_TRUE(c.clean()) << c.name << " keeps a value after reset_shared_state()";
    }
}

// Arrays sized at run time need more than zeroed elements: the reset has to release them, so that
// they report themselves unallocated with a size of 0.
TEST_F(Records, ResetDeallocatesEveryAllocatableArray) {
    const int n = 12;
    // A range is a pair of inclusive bounds, so {1, 2} holds two elements and {0, 99} further down
    // holds a hundred. The allocations are ASSERTs because the writes that follow need the storage
    // to exist.
    ASSERT_TRUE(rangeguard_mod.trn_list.allocate(R1{1, 2}));
    ASSERT_TRUE(rangeguard_mod.trn_coord.allocate(R1{1, 4}, R1{1, n}));
    ASSERT_TRUE(altitude.zp.allocate(R1{1, 64}, R1{1, 128}));
    ASSERT_TRUE(airspace_mod.as_pp.allocate(R1{0, 1}, R1{0, 99}));
    ASSERT_TRUE(airspace_mod.as_nb.allocate(R1{0, 2}, R1{0, 9}));
    ASSERT_TRUE(airspace_mod.as_nm.allocate(R1{1, 10}));
    ASSERT_TRUE(airspace_mod.as_nm_act.allocate(R1{1, 10}));
    ASSERT_TRUE(airspace_mod.as_act.allocate(R1{1, 10}));
    ASSERT_TRUE(airspace_mod.as_near.allocate(R1{1, 10}));
    ASSERT_TRUE(airspace_mod.as_in.allocate(R1{1, 10}));
    ASSERT_TRUE(airspace_mod.as_is_derog.allocate(R1{1, 10}));
    ASSERT_TRUE(reachable_mod.l_connect.allocate(R1{1, 9}, R1{1, 9}));
    // Writes to the last element of two arrays, so that the reset meets arrays that hold data and
    // not just bounds.
    rangeguard_mod.trn_coord(4, n) = 45.0f;
    altitude.zp(64, 128) = 1234.0f;

    reset_shared_state();

    // Gathers the arrays allocated above in one flag; an array added to the list above has to be
    // added here too, or its release is not checked.
    const bool any_allocated =
        rangeguard_mod.trn_list.allocated() || rangeguard_mod.trn_coord.allocated() || altitude.zp.allocated() ||
        airspace_mod.as_pp.allocated() || airspace_mod.as_nb.allocated() || airspace_mod.as_nm.allocated() ||
        airspace_mod.as_nm_act.allocated() || airspace_mod.as_act.allocated() ||
        airspace_mod.as_near.allocated() || airspace_mod.as_in.allocated() ||
        airspace_mod.as_is_derog.allocated() || reachable_mod.l_connect.allocated();
    EXPECT_FALSE(any_allocated);
    // The size is checked apart from the allocated state, since code that loops up to size() must
    // find 0 and not the old 4 x 12 = 48.
    EXPECT_EQ(rangeguard_mod.trn_coord.size(), 0u);
    EXPECT_EQ(altitude.zp.size(), 0u);

    // A reference taken before the reset still names the live array.
    auto& trn_coord = rangeguard_mod.trn_coord;
    // This reset runs while the reference is held. It has to clear the array in place: were the
    // array object destroyed and built elsewhere, the reference would dangle.
    reset_shared_state();
    // Allocating through the reference and then asking the record by its full name shows that both
    // are one object. It also shows that a reset array can be allocated again with other bounds.
    ASSERT_TRUE(trn_coord.allocate(R1{1, 4}, R1{1, 2}));
    EXPECT_TRUE(rangeguard_mod.trn_coord.allocated());
}

// The class names are the exception to "empty after a reset": they are a table of defaults that
// has to be filled in again, not blanked.
TEST_F(Records, AirspaceClassNamesSurviveTheReset) {
    // Overwriting a name first tells a reset that restores the table from one that merely leaves
    // it alone; the latter would still hold "changed".
    as000c.typ0(0) = "changed";
    reset_shared_state();
    EXPECT_EQ(as000c.typ0(0), "A");
    EXPECT_EQ(as000c.typ0(typ_g), "G");
    EXPECT_EQ(as000c.typ0(typ_gsec), "GSEC");
    EXPECT_EQ(as000c.typ0(11), "GP");
    EXPECT_EQ(as000c.typ0(12), "CTR");
    EXPECT_EQ(as000c.typ0(typ_unc), "UNC");
    // The table has mxtyp = 20 slots, 0 to 19, and the last named one is typ_unc = 13, so slots 14
    // to 19 must be empty.
    for (int i = typ_unc + 1; i < mxtyp; ++i) EXPECT_TRUE(as000c.typ0(i).empty()) << i;
}

// The second names are methods that return a reference to the field, so they can stand on the left
// of an assignment. Several pairs are checked in both directions: a write through the method must
// show in the field, and a write to the field must show through the method.
TEST_F(Records, SecondNamesShareTheirStorage) {
    rd_fpl_0.nvcnd() = 3040;
    EXPECT_EQ(rd_fpl_0.fpl_vers, 3040);
    rd_fpl_0.fpl_vers = 3;
    EXPECT_EQ(rd_fpl_0.nvcnd(), 3);

    inst00.cndrvers() = 2;
    EXPECT_EQ(inst00.condor_version, 2);
    inst00.pilot_path() = "/home/p/Pilots/Me";
    EXPECT_EQ(inst00.cndrpilpath, "/home/p/Pilots/Me");

    ggg001.glnam() = "LS8";
    EXPECT_EQ(ggg001.glider, "LS8");

    rd_fpl_6.start_max_speed() = 170;
    EXPECT_EQ(rd_fpl_6.maxstartgroundspeed, 170);
    rd_fpl_6.maxstartgroundspeed = 150;
    EXPECT_EQ(rd_fpl_6.start_max_speed(), 150);
    rd_fpl_6.t_aat() = 5400.0f;
    EXPECT_EQ(rd_fpl_6.aattime, 5400.0f);
    rd_fpl_6.qpda() = true;
    EXPECT_TRUE(rd_fpl_6.allowpda);
    rd_fpl_6.qmidair() = true;
    EXPECT_TRUE(rd_fpl_6.allowmidaircollisionrecovery);
    rd_fpl_6.cloudpen() = 2;
    EXPECT_EQ(rd_fpl_6.penaltycloudflying, 2);

    // A copy carries its own storage: the second name of the copy follows the copy.
    rd_fpl_6_t saved = rd_fpl_6;
    // The original still holds 150 from above. If the second name were a pointer or reference
    // stored in the record, the copy's would still lead to the original, and this 99 would land
    // there.
    saved.start_max_speed() = 99;
    EXPECT_EQ(saved.maxstartgroundspeed, 99);
    EXPECT_EQ(rd_fpl_6.maxstartgroundspeed, 150);
    // A class with a reference member has no copy assignment, so turning a second name into such a
    // member stops the build here.
    static_assert(std::is_copy_assignable_v<rd_fpl_0_t> && std::is_copy_assignable_v<inst00_t> &&
                  std::is_copy_assignable_v<ggg001_t> && std::is_copy_assignable_v<rd_fpl_6_t>);
}

TEST_F(Records, FixedArraysHaveTheirIndexRanges) {
    // The bounds are read from the array types at compile time through decltype, so no element is
    // touched and no record has to be filled. Both ends are inclusive: 0 to 30 is 31 elements, 1
    // to 10 is ten.
    struct Range { const char* name; int lo; int hi; int expect_lo; int expect_hi; };
    const Range ranges[] = {
        {"tpx", decltype(rd_fpl_1.tpx)::lo, decltype(rd_fpl_1.tpx)::hi, 0, 30},
        {"tpnam", decltype(rd_fpl_2.tpnam)::lo, decltype(rd_fpl_2.tpnam)::hi, 0, 30},
        {"fpldesc", decltype(rd_fpl_2.fpldesc)::lo, decltype(rd_fpl_2.fpldesc)::hi, 1, 16},
        {"qas_disa", decltype(rd_fpl_5.qas_disa)::lo, decltype(rd_fpl_5.qas_disa)::hi, 0, 8192},
        {"windspeed", decltype(rd_fpl_wz1.windspeed)::lo, decltype(rd_fpl_wz1.windspeed)::hi, 0, 16},
        {"cupfile", decltype(rguard01.cupfile)::lo, decltype(rguard01.cupfile)::hi, 1, 10},
        {"igc_hdr", decltype(LoadedFlight::igc_hdr)::lo, decltype(LoadedFlight::igc_hdr)::hi, 1, 100},
        {"schem", decltype(rd_ftr_h.schem)::lo, decltype(rd_ftr_h.schem)::hi, -2, 3},
        {"apt", decltype(lz0000.apt)::lo, decltype(lz0000.apt)::hi, 1, 2000},
        {"quse", decltype(lz0000.quse)::lo, decltype(lz0000.quse)::hi, 0, 4},
        {"qseltyp", decltype(as0001.qseltyp)::lo, decltype(as0001.qseltyp)::hi, 0, 19},
        {"typ0", decltype(as000c.typ0)::lo, decltype(as000c.typ0)::hi, 0, 19},
        {"kkk32", decltype(mapmap01.kkk32)::lo, decltype(mapmap01.kkk32)::hi, 1, 32},
        {"fconv_def", decltype(misc00.fconv_def)::lo, decltype(misc00.fconv_def)::hi, 0, 6},
        {"vap", decltype(gggpol.vap)::lo, decltype(gggpol.vap)::hi, 1, 3},
        {"pol_a", decltype(gggpol.pol_a)::lo, decltype(gggpol.pol_a)::hi, 1, 2},
    };
    for (const auto& r : ranges) {
        EXPECT_EQ(r.lo, r.expect_lo) << r.name;
        EXPECT_EQ(r.hi, r.expect_hi) << r.name;
    }

    // The zone limits grow with the zones of a read: 13 values per zone from zone 0, the zones' values
    // kept as it grows.
    ASSERT_TRUE(as0001.as_lim.allocate({1, 13}, {0, 1999}));
    // Marks the first and the last element of the first allocation, so that growth which lost or
    // shifted values at either end would be seen.
    as0001.as_lim(1, 0) = 1.0f;
    as0001.as_lim(13, 1999) = 2.0f;
    // The argument is the new upper bound, not a count: with the lower bound 0, 4999 makes 5000
    // zones out of 2000.
    ASSERT_TRUE(as0001.as_lim.resize_last(4999));
    as0001.as_lim(13, 4999) = 3.0f;
    // The first index runs fastest in storage, so (1, 0) sits at offset 0. The new last element
    // (13, 4999) sits at 12 + 13 * 4999 = 64999, which is size() - 1.
    EXPECT_EQ(as0001.as_lim.data()[0], 1.0f);
    EXPECT_EQ(as0001.as_lim(13, 1999), 2.0f);
    EXPECT_EQ(as0001.as_lim.data()[as0001.as_lim.size() - 1], 3.0f);
    EXPECT_EQ(as0001.as_lim.size(), 13u * 5000u);
    // Multi-dimensional fixed arrays: the corners are distinct elements at the expected extents.
    EXPECT_EQ((decltype(rdigc001.wp_pp)::n1), 3);
    // n1, n2 and n3 are element counts, not upper bounds: a dimension indexed 0 to 30 has 31, and
    // one indexed 0 to 16 has 17.
    EXPECT_EQ((decltype(rdigc001.wp_pp)::n2), 31);
    EXPECT_EQ((decltype(trn002.qrect)::n1), 50);
    EXPECT_EQ((decltype(trn002.qrect)::n2), 50);
    EXPECT_EQ((decltype(rd_fpl_1.wzp)::n1), 2);
    EXPECT_EQ((decltype(rd_fpl_1.wzp)::n2), 17);
    EXPECT_EQ((decltype(rd_fpl_1.wzp)::n3), 17);
    EXPECT_EQ((decltype(rd_fpl_1.pzp)::n2), 4);
    EXPECT_EQ((decltype(rd_fpl_1.pzp)::n3), 11);
    EXPECT_EQ((decltype(rd_fpl_1.pza)::n1), 3);
    EXPECT_EQ((decltype(rd_fpl_1.pza)::n2), 11);
}

TEST_F(Records, FlightArraysTakeTheirBasesAndLogicalArraysAreAddressable) {
    auto& m = rangeguard_mod;
    // The flight and the escape track are local objects here, so their arrays go away with the
    // test and do not depend on the reset.
    LoadedFlight f;
    ASSERT_TRUE(f.ppsec.allocate({0, 4}, {1, 50}));
    EXPECT_EQ(f.ppsec.lbound(1), 0);
    EXPECT_EQ(f.ppsec.ubound(1), 4);
    EXPECT_EQ(f.ppsec.lbound(2), 1);
    EXPECT_EQ(f.ppsec.ubound(2), 50);
    EscapeTrack e;
    ASSERT_TRUE(e.deg_pos.allocate(R1{1, 3}, R1{1, ldegmax}, R1{1, 7}));
    // With a lower bound of 1 the extent equals the upper bound, ldegmax = 75.
    EXPECT_EQ(e.deg_pos.extent(2), 75);
    e.deg_pos(3, ldegmax, 7) = 812.0f;
    // Column-major order puts the element with the highest index in each dimension last: 2 + 3 *
    // 74 + 3 * 75 * 6 = 1574, and the size is 3 * 75 * 7 = 1575.
    EXPECT_EQ(e.deg_pos.data()[e.deg_pos.size() - 1], 812.0f);
    ASSERT_TRUE(m.trn_list.allocate(R1{1, 3}));
    m.trn_list(3) = "/data/Landscapes/AA3/AA3.trn";
    EXPECT_EQ(m.trn_list(3), "/data/Landscapes/AA3/AA3.trn");

    // Logical allocatables hand out real references, one byte per element.
    ASSERT_TRUE(airspace_mod.as_act.allocate(R1{1, 5}));
    // Binding a plain bool& needs a real bool in storage. A bit-packed container such as
    // std::vector<bool> returns a proxy object, and this line would not compile.
    bool& act5 = airspace_mod.as_act(5);
    act5 = true;
    EXPECT_TRUE(airspace_mod.as_act(5));
    EXPECT_FALSE(airspace_mod.as_act(4));
    // Elements 1 and 5 must lie four bools apart, which holds only if the elements are stored side
    // by side as whole objects. Code that walks data() with a pointer relies on this.
    EXPECT_EQ(&airspace_mod.as_act(5) - &airspace_mod.as_act(1), 4);
    airspace_mod.as_act.fill(true);
    // data()[0] is element 1, which was not set by hand above, so a true here comes from fill().
    EXPECT_TRUE(airspace_mod.as_act.data()[0]);
}

// The expected numbers are written out rather than derived, so that a changed constant is noticed.
// Several of them set array bounds checked above: maxtp = 30 goes with the range 0 to 30, for
// example.
TEST(Constants, NamedValues) {
    struct IntCase { const char* name; int32_t value; int32_t expected; };
    const IntCase ints[] = {
        {"maxtp", maxtp, 30}, {"maxpz", maxpz, 10}, {"maxwz", maxwz, 16}, {"maxwzpt", maxwzpt, 16},
        {"maxhdr", maxhdr, 100}, {"maxcup", maxcup, 10}, {"maxlnd", maxlnd, 2000}, {"namlen", namlen, 36},
        {"mxtyp", mxtyp, 20}, {"typ_g", typ_g, 6}, {"typ_gsec", typ_gsec, 10},
        {"typ_unc", typ_unc, 13}, {"ldegmax", ldegmax, 75}, {"mxthrds", mxthrds, 32}, {"maxopt", maxopt, 200},
        {"cmaxdisabledairspaceblockscount", cmaxdisabledairspaceblockscount, 8192},
        {"s_info", s_info, 0}, {"s_error", s_error, 1}, {"s_warning", s_warning, 2}, {"s_yesno", s_yesno, 3},
        {"s_okcancel", s_okcancel, 4}, {"s_yesnocancel", s_yesnocancel, 5},
        {"eprf_auto", eprf_auto, 0}, {"eprf_fix", eprf_fix, 1}, {"eprf_agl", eprf_agl, 2},
        {"eprf_bas", eprf_bas, 3}, {"eprf_cur", eprf_cur, 4}, {"program_version", program_version, 4120},
    };
    for (const auto& c : ints) EXPECT_EQ(c.value, c.expected) << c.name;

    struct RealCase { const char* name; float value; float expected; };
    const RealCase reals[] = {
        {"dxy_c", dxy_c, 90.0f}, {"one_foot", one_foot, 0.3048f}, {"one_foot_inv", one_foot_inv, 3.28084f},
        {"one_n_mile", one_n_mile, 1852.0f}, {"one_s_mile", one_s_mile, 1609.344f},
        {"one_knot_km", one_knot_km, 1.852f}, {"one_mph_km", one_mph_km, 1.609344f}, {"t_0", t_0, 288.15f},
        {"p_0", p_0, 101325.0f}, {"rho_0", rho_0, 1.2247922f}, {"rgaz", rgaz, 8.3144617f},
        {"mair", mair, 0.02896f}, {"grav", grav, 9.80665f}, {"tiny", tiny, 1e-6f},
    };
    // Exact comparison is right here: the same decimal literal with the f suffix rounds to the
    // same float on both sides, so no tolerance is needed.
    for (const auto& c : reals) EXPECT_EQ(c.value, c.expected) << c.name;
    // The table stores its values as float, so a constant turned into a double would be rounded on
    // the way in and could still compare equal above. The type therefore has its own check, made
    // on one_foot.
    static_assert(std::is_same_v<decltype(one_foot), const float>, "reals are single precision");

    // The number 4120 and this text state the same version separately, so they have to be changed
    // together.
    EXPECT_STREQ(program_version_text, "4.1.2.0");
    // Versions compare on major and minor only.
    EXPECT_EQ(4199 / 100, program_version / 100);
    // Integer division drops the last two digits: 4120 and 4199 both give 41 and count as equal,
    // while 4099 gives 40 and counts as older.
    EXPECT_LT(4099 / 100, program_version / 100);
}

}  // namespace

// A text field of n characters keeps n characters whatever their UTF-8 length, never a part of one;
// a byte that starts no whole character counts as one.
TEST(TextField, CutsAfterTheNthCharacter) {
    struct Case {
        const char* name;
        std::string src;
        // Counts characters, not bytes: the competition id with an accented letter below is 4
        // bytes long and still fits whole in 3.
        std::size_t n;
        std::string want;
    };
    // A hex escape takes in every hex digit that follows it, so a letter such as A or B after one
    // has to start a new literal; "\xACA" would be read as a single escape. In the blanks case the
    // cut after 4 characters leaves "AB" and two blanks, and those blanks are then dropped.
    const std::vector<Case> cases = {
        {"ascii shorter", "RL", 3, "RL"},
        {"ascii cut", "ABCD", 3, "ABC"},
        {"accented competition id", "\xC3\x89L1", 3, "\xC3\x89L1"},  // 4 bytes, 3 characters
        {"accented cut", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"three-byte characters", "\xE2\x82\xAC\xE2\x82\xAC" "A", 2, "\xE2\x82\xAC\xE2\x82\xAC"},
        {"four-byte character", "\xF0\x9F\x98\x80" "AB", 2, "\xF0\x9F\x98\x80" "A"},
        {"stray Latin-1 byte is one", "\xE9" "AB", 2, "\xE9" "A"},
        {"lead byte cut off at the end", "A\xC3", 2, "A\xC3"},
        {"trailing blanks go", "AB   C", 4, "AB"},
        {"zero", "ABC", 0, ""},
    };
    for (const Case& c : cases) {
        // The field starts with other text so that the call is seen to replace it and not append
        // to it; with n = 0 it has to end up empty.
        std::string dst = "old";
        set_text(dst, c.src, c.n);
        EXPECT_EQ(dst, c.want) << c.name;
    }
}
