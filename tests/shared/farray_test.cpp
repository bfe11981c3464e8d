#include "shared/farray.hpp"

#include <utility>

#include <gtest/gtest.h>

TEST(OffsetArray, IndexesFromItsLowerBound) {
    OffsetArray<int, 0, 4> a;
    for (int i = 0; i <= 4; ++i) a(i) = 10 * i;
    EXPECT_EQ(a(0), 0);
    EXPECT_EQ(a[4], 40);
    EXPECT_EQ(a.size(), 5);

    OffsetArray<float, -2, 2> b;
    b(-2) = 1.5f;
    EXPECT_EQ(b.v[0], 1.5f);
}

TEST(OffsetArray2, IsColumnMajor) {
    OffsetArray2<int, 1, 3, 0, 30> pp;
    pp(2, 0) = 7;
    pp(1, 1) = 9;
    EXPECT_EQ(pp.v[1], 7);
    EXPECT_EQ(pp.v[3], 9);
}

TEST(FArray, AllocatesWithBasesAndKeepsColumnsContiguous) {
    FArray<float, 2> ppsec;
    EXPECT_FALSE(ppsec.allocated());
    ASSERT_TRUE(ppsec.allocate(FArray<float, 2>::Range{0, 4}, FArray<float, 2>::Range{1, 3}));
    EXPECT_EQ(ppsec.lbound(1), 0);
    EXPECT_EQ(ppsec.ubound(1), 4);
    EXPECT_EQ(ppsec.lbound(2), 1);
    EXPECT_EQ(ppsec.ubound(2), 3);
    EXPECT_EQ(ppsec.size(), 15u);
    ppsec(4, 1) = 999.f;
    ppsec(0, 2) = 3600.f;
    EXPECT_EQ(ppsec.data()[4], 999.f);
    EXPECT_EQ(ppsec.data()[5], 3600.f);
    ppsec.deallocate();
    EXPECT_FALSE(ppsec.allocated());
    EXPECT_EQ(ppsec.size(), 0u);
}

TEST(FArray, EmptyAndInvalidRanges) {
    FArray<int, 1> a;
    EXPECT_TRUE(a.allocate(FArray<int, 1>::Range{1, 0}));  // zero elements is a valid allocation
    EXPECT_EQ(a.size(), 0u);
    EXPECT_FALSE(a.allocate(FArray<int, 1>::Range{1, -5}));
    EXPECT_FALSE(a.allocated());
}

// Growing or shrinking the last dimension keeps every element both ranges hold, at its indices, and
// gives the new ones their zero value; a range that cannot be changes nothing.
TEST(FArray, ResizeLastKeepsTheElementsBothRangesHold) {
    for (const int hi : {-1, 0, 2, 3, 7, 1000}) {
        SCOPED_TRACE(hi);
        FArray<int, 3> a;
        ASSERT_TRUE(a.allocate(FArray<int, 3>::Range{0, 1}, FArray<int, 3>::Range{1, 2}, FArray<int, 3>::Range{0, 3}));
        for (int k = 0; k <= 3; ++k)
            for (int j = 1; j <= 2; ++j)
                for (int i = 0; i <= 1; ++i) a(i, j, k) = 100 * k + 10 * j + i + 1;
        ASSERT_TRUE(a.resize_last(hi));
        EXPECT_EQ(a.ubound(3), hi);
        EXPECT_EQ(a.lbound(3), 0);
        EXPECT_EQ(a.size(), std::size_t(4 * (hi + 1)));
        for (int k = 0; k <= hi; ++k)
            for (int j = 1; j <= 2; ++j)
                for (int i = 0; i <= 1; ++i) EXPECT_EQ(a(i, j, k), k <= 3 ? 100 * k + 10 * j + i + 1 : 0);
    }
    // Shrunk, then grown again over the room it had: the elements it gets back are new ones, zero.
    FArray<int, 2> c;
    ASSERT_TRUE(c.allocate(FArray<int, 2>::Range{0, 1}, FArray<int, 2>::Range{0, 99}));
    c.fill(7);
    ASSERT_TRUE(c.resize_last(9));
    ASSERT_TRUE(c.resize_last(99));
    for (int k = 0; k <= 99; ++k) EXPECT_EQ(c(1, k), k <= 9 ? 7 : 0) << k;
    FArray<float, 2> none;
    EXPECT_FALSE(none.resize_last(10));
    EXPECT_FALSE(none.allocated());
    FArray<float, 2> b;
    ASSERT_TRUE(b.allocate(FArray<float, 2>::Range{0, 1}, FArray<float, 2>::Range{5, 6}));
    EXPECT_FALSE(b.resize_last(3));  // below the lower bound less one
    EXPECT_EQ(b.ubound(2), 6);
    EXPECT_EQ(b.size(), 4u);
}

// A move hands the elements, bounds and state over and leaves the source unallocated and empty, so
// that nothing reads or writes storage the move took away (its bounds as after deallocate()); the
// source can be allocated again. Copies leave their source whole.
TEST(FArray, AMoveLeavesItsSourceUnallocated) {
    using A = FArray<int, 2>;
    const auto filled = [] {
        A a;
        EXPECT_TRUE(a.allocate(A::Range{0, 2}, A::Range{-1, 1}));
        for (int j = -1; j <= 1; ++j)
            for (int i = 0; i <= 2; ++i) a(i, j) = 10 * j + i;
        return a;
    };
    const auto holds_filled = [](const A& a) {
        ASSERT_TRUE(a.allocated());
        ASSERT_EQ(a.size(), 9u);
        EXPECT_EQ(a.lbound(1), 0);
        EXPECT_EQ(a.ubound(2), 1);
        for (int j = -1; j <= 1; ++j)
            for (int i = 0; i <= 2; ++i) EXPECT_EQ(a(i, j), 10 * j + i) << i << "," << j;
    };
    const auto left_empty = [](const A& a) {
        EXPECT_FALSE(a.allocated());
        EXPECT_EQ(a.size(), 0u);
        EXPECT_EQ(a.extent(1), 0);
        EXPECT_EQ(a.extent(2), 0);
        EXPECT_LT(a.ubound(2), a.lbound(2));
    };
    enum class How { construct, assign_to_new, assign_over_allocated };
    for (const How how : {How::construct, How::assign_to_new, How::assign_over_allocated}) {
        SCOPED_TRACE(int(how));
        A from = filled();
        A to;
        if (how == How::assign_over_allocated) {
            ASSERT_TRUE(to.allocate(A::Range{1, 40}, A::Range{1, 40}));
        }
        if (how == How::construct) {
            A made(std::move(from));
            holds_filled(made);
        } else {
            to = std::move(from);
            holds_filled(to);
        }
        left_empty(from);  // NOLINT(bugprone-use-after-move): what a move leaves is the point
        ASSERT_TRUE(from.allocate(A::Range{1, 2}, A::Range{1, 1}));
        EXPECT_EQ(from(2, 1), 0);
    }
    A self = filled();
    A& alias = self;
    self = std::move(alias);
    holds_filled(self);
    const A original = filled();
    A copy = original;
    copy(0, 0) = -5;
    holds_filled(original);
    FArray<bool, 1> flags;
    ASSERT_TRUE(flags.allocate(FArray<bool, 1>::Range{1, 3}));
    flags(2) = true;
    const FArray<bool, 1> taken(std::move(flags));
    EXPECT_TRUE(taken(2));
    EXPECT_FALSE(flags.allocated());  // NOLINT(bugprone-use-after-move)
}

#ifdef RG_BOUNDS_CHECK
TEST(FArrayDeathTest, OutOfRangeIndexAbortsInCheckedBuilds) {
    FArray<int, 2> a;
    a.allocate(FArray<int, 2>::Range{0, 4}, FArray<int, 2>::Range{1, 2});
    EXPECT_DEATH(a(5, 1), "outside 0:4");
    EXPECT_DEATH(a(0, 0), "outside 1:2");
}
#endif
