// Arrays with explicit index ranges, so that code indexes them as the records declare them:
// OffsetArray<float, 0, 30> tpx reads tpx(0) .. tpx(30); FArray<float, 2> ppsec is allocated as
// ppsec.allocate({0, 4}, {1, n}) and read ppsec(row, fix). Storage is column-major (the first index
// runs fastest), so one column of ppsec (one fix) is contiguous.
// Bounds are checked when RG_BOUNDS_CHECK is defined (debug and sanitizer builds).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace rg_detail {
[[noreturn]] inline void index_out_of_range(long i, long lo, long hi) {
    std::fprintf(stderr, "index %ld outside %ld:%ld\n", i, lo, hi);
    std::abort();
}
// One logical element of an allocatable array: std::vector<bool> packs bits and hands out proxies,
// so logical arrays keep one addressable byte per element.
struct BoolCell {
    bool b = false;
};
static_assert(sizeof(BoolCell) == sizeof(bool));
// Allocator whose elements of a trivial type made without a value are left as they are (other types
// are value-initialised as usual), so that an array about to be overwritten whole is not filled first.
template <class U>
struct DefaultInitAllocator : std::allocator<U> {
    template <class V>
    struct rebind {
        using other = DefaultInitAllocator<V>;
    };
    DefaultInitAllocator() = default;
    template <class V>
    DefaultInitAllocator(const DefaultInitAllocator<V>&) noexcept {}
    template <class V>
    void construct(V* p) noexcept(std::is_nothrow_default_constructible_v<V>) {
        if constexpr (std::is_trivially_default_constructible_v<V>)
            ::new (static_cast<void*>(p)) V;
        else
            ::new (static_cast<void*>(p)) V();
    }
    template <class V, class... Args>
    void construct(V* p, Args&&... args) {
        ::new (static_cast<void*>(p)) V(std::forward<Args>(args)...);
    }
};
}  // namespace rg_detail

#ifdef RG_BOUNDS_CHECK
#define RG_CHECK_INDEX(i, lo, hi) \
    do { if ((i) < (lo) || (i) > (hi)) ::rg_detail::index_out_of_range((i), (lo), (hi)); } while (0)
#else
#define RG_CHECK_INDEX(i, lo, hi) ((void)0)
#endif

// Fixed-size array indexed Lo..Hi.
template <class T, int Lo, int Hi>
struct OffsetArray {
    static_assert(Hi >= Lo, "empty index range");
    static constexpr int lo = Lo;
    static constexpr int hi = Hi;
    static constexpr int count = Hi - Lo + 1;
    std::array<T, count> v{};

    T& operator()(int i) { RG_CHECK_INDEX(i, Lo, Hi); return v[std::size_t(i - Lo)]; }
    const T& operator()(int i) const { RG_CHECK_INDEX(i, Lo, Hi); return v[std::size_t(i - Lo)]; }
    T& operator[](int i) { return (*this)(i); }
    const T& operator[](int i) const { return (*this)(i); }
    void fill(const T& x) { v.fill(x); }
    T* data() { return v.data(); }
    const T* data() const { return v.data(); }
    static constexpr int size() { return count; }
    auto begin() { return v.begin(); }
    auto end() { return v.end(); }
    auto begin() const { return v.begin(); }
    auto end() const { return v.end(); }
};

// Fixed-size 2-D array (Lo1:Hi1, Lo2:Hi2), column-major.
template <class T, int Lo1, int Hi1, int Lo2, int Hi2>
struct OffsetArray2 {
    static constexpr int n1 = Hi1 - Lo1 + 1;
    static constexpr int n2 = Hi2 - Lo2 + 1;
    std::array<T, std::size_t(n1) * n2> v{};

    T& operator()(int i, int j) {
        RG_CHECK_INDEX(i, Lo1, Hi1);
        RG_CHECK_INDEX(j, Lo2, Hi2);
        return v[std::size_t(i - Lo1) + std::size_t(n1) * std::size_t(j - Lo2)];
    }
    const T& operator()(int i, int j) const { return const_cast<OffsetArray2&>(*this)(i, j); }
    void fill(const T& x) { v.fill(x); }
    T* data() { return v.data(); }
};

// Fixed-size 3-D array, column-major.
template <class T, int Lo1, int Hi1, int Lo2, int Hi2, int Lo3, int Hi3>
struct OffsetArray3 {
    static constexpr int n1 = Hi1 - Lo1 + 1;
    static constexpr int n2 = Hi2 - Lo2 + 1;
    static constexpr int n3 = Hi3 - Lo3 + 1;
    std::array<T, std::size_t(n1) * n2 * n3> v{};

    T& operator()(int i, int j, int k) {
        RG_CHECK_INDEX(i, Lo1, Hi1);
        RG_CHECK_INDEX(j, Lo2, Hi2);
        RG_CHECK_INDEX(k, Lo3, Hi3);
        return v[std::size_t(i - Lo1) + std::size_t(n1) * (std::size_t(j - Lo2) + std::size_t(n2) * std::size_t(k - Lo3))];
    }
    const T& operator()(int i, int j, int k) const { return const_cast<OffsetArray3&>(*this)(i, j, k); }
    void fill(const T& x) { v.fill(x); }
};

// Index range lo:hi of one dimension of an allocatable array (the same type for every FArray).
struct FRange {
    int lo;
    int hi;
};

// Allocatable array of rank R (1 to 3) with per-dimension bases, column-major. Unallocated until
// allocate().
template <class T, int R>
class FArray {
    static_assert(R >= 1 && R <= 3, "ranks 1 to 3");
public:
    using Range = FRange;

    FArray() = default;
    FArray(const FArray&) = default;
    FArray& operator=(const FArray&) = default;
    // A move leaves the source unallocated and empty, as deallocate() leaves an array: it never says
    // it holds elements whose storage went with the move.
    FArray(FArray&& o) noexcept { take(o); }
    FArray& operator=(FArray&& o) noexcept {
        if (this != &o) take(o);
        return *this;
    }
    ~FArray() = default;

    // allocate({lo1, hi1}, {lo2, hi2}, ...): previous contents are dropped; elements are value-initialised.
    // Returns false (and stays unallocated) when the size is negative or the memory cannot be had.
    bool allocate(Range r1) requires(R == 1) { const Range r[] = {r1}; return allocate_ranges(r); }
    bool allocate(Range r1, Range r2) requires(R == 2) { const Range r[] = {r1, r2}; return allocate_ranges(r); }
    bool allocate(Range r1, Range r2, Range r3) requires(R == 3) {
        const Range r[] = {r1, r2, r3};
        return allocate_ranges(r);
    }
    // The same, with the elements left unset: for an array the caller overwrites whole at once.
    bool allocate_for_overwrite(Range r1, Range r2) requires(R == 2) {
        const Range r[] = {r1, r2};
        return allocate_ranges(r, false);
    }
    bool allocate_for_overwrite(Range r1, Range r2, Range r3) requires(R == 3) {
        const Range r[] = {r1, r2, r3};
        return allocate_ranges(r, false);
    }
    // Moves the upper bound of the last dimension to hi, keeping every element that both the old and
    // the new ranges hold (column-major: the other dimensions' elements stay where they are); the
    // new elements are value-initialised. False, with the array unchanged, when it is not allocated,
    // hi is below its lower bound less one, or the memory cannot be had.
    bool resize_last(int hi) {
        constexpr int d = R - 1;
        if (!allocated_ || hi < lo_[d] - 1) return false;
        std::size_t slab = 1;
        for (int k = 0; k < d; ++k) slab *= ext_[k];
        const std::size_t ext = std::size_t(hi - lo_[d] + 1);
        const std::size_t old = v_.size();
        try {
            v_.resize(slab * ext);
        } catch (...) {
            return false;
        }
        if constexpr (std::is_trivially_default_constructible_v<Elem>)
            if (v_.size() > old) std::fill(v_.begin() + std::ptrdiff_t(old), v_.end(), Elem{});
        hi_[d] = hi;
        ext_[d] = ext;
        return true;
    }
    void deallocate() {
        std::vector<Elem, Alloc>().swap(v_);
        allocated_ = false;
        for (int d = 0; d < R; ++d) { lo_[d] = 1; hi_[d] = 0; ext_[d] = 0; }
    }
    bool allocated() const { return allocated_; }
    int lbound(int dim = 1) const { return lo_[dim - 1]; }
    int ubound(int dim = 1) const { return hi_[dim - 1]; }
    int extent(int dim = 1) const { return int(ext_[dim - 1]); }
    std::size_t size() const { return v_.size(); }
    void fill(const T& x) { for (auto& e : v_) ref(e) = x; }
    T* data() {
        if constexpr (is_bool) return reinterpret_cast<bool*>(v_.data());
        else return v_.data();
    }
    const T* data() const {
        if constexpr (is_bool) return reinterpret_cast<const bool*>(v_.data());
        else return v_.data();
    }

    template <class... Is>
    T& operator()(Is... is) {
        static_assert(sizeof...(Is) == R, "one index per dimension");
        return ref(v_[offset({int(is)...})]);
    }
    template <class... Is>
    const T& operator()(Is... is) const {
        static_assert(sizeof...(Is) == R, "one index per dimension");
        return ref(v_[offset({int(is)...})]);
    }

private:
    static constexpr bool is_bool = std::is_same_v<T, bool>;
    using Elem = std::conditional_t<is_bool, rg_detail::BoolCell, T>;
    using Alloc = rg_detail::DefaultInitAllocator<Elem>;
    static T& ref(Elem& e) {
        if constexpr (is_bool) return e.b;
        else return e;
    }
    static const T& ref(const Elem& e) {
        if constexpr (is_bool) return e.b;
        else return e;
    }

    // Takes o's elements, bounds and state; o is left as deallocate() leaves an array.
    void take(FArray& o) noexcept {
        v_ = std::move(o.v_);
        std::vector<Elem, Alloc>().swap(o.v_);
        allocated_ = o.allocated_;
        o.allocated_ = false;
        for (int d = 0; d < R; ++d) {
            lo_[d] = o.lo_[d];
            hi_[d] = o.hi_[d];
            ext_[d] = o.ext_[d];
            o.lo_[d] = 1;
            o.hi_[d] = 0;
            o.ext_[d] = 0;
        }
    }

    bool allocate_ranges(const Range (&r)[R], bool value_init = true) {
        std::size_t total = 1;
        for (int d = 0; d < R; ++d) {
            if (r[d].hi < r[d].lo - 1) { deallocate(); return false; }
            lo_[d] = r[d].lo;
            hi_[d] = r[d].hi;
            ext_[d] = std::size_t(r[d].hi - r[d].lo + 1);
            total *= ext_[d];
        }
        try {
            std::vector<Elem, Alloc>(total).swap(v_);
            if constexpr (std::is_trivially_default_constructible_v<Elem>) {
                if (value_init) std::fill(v_.begin(), v_.end(), Elem{});
            }
        } catch (...) {
            deallocate();
            return false;
        }
        allocated_ = true;
        return true;
    }

    std::size_t offset(std::initializer_list<int> il) const {
        std::size_t off = 0, stride = 1;
        int d = 0;
        for (int i : il) {
            RG_CHECK_INDEX(i, lo_[d], hi_[d]);
            off += std::size_t(i - lo_[d]) * stride;
            stride *= ext_[d];
            ++d;
        }
        return off;
    }

    std::vector<Elem, Alloc> v_;
    int lo_[R] = {};
    int hi_[R] = {};
    std::size_t ext_[R] = {};
    bool allocated_ = false;
};
