/*
 * Grows the packed route store by copying its columns into a larger array, which replaces the old
 * one last.
 */
#include "check/store_ppp.hpp"

namespace rg_check {

void grow_store(FArray<float, 2>& pppstore, int32_t need) {
    const int32_t old_hi = pppstore.allocated() ? pppstore.ubound(2) : 0;
    // Growing by half keeps repeated copying rare: 1000 columns with need 1001 become 1500.
    const int32_t new_hi = std::max(need, old_hi + std::max(old_hi / 2, 256));
    FArray<float, 2> bigger;
    if (!bigger.allocate({1, 3}, {1, new_hi})) throw std::bad_alloc();
    for (int32_t c = 1; c <= old_hi; ++c)
        for (int32_t k = 1; k <= 3; ++k) bigger(k, c) = pppstore(k, c);
    pppstore = std::move(bigger);
}

}  // namespace rg_check
