#include "HardCaseSearch.h"

#include <cinttypes>
#include <cstdio>
#include <random>
// MPFR declares its intmax_t functions only after <cstdint>.
#include <mpfr.h>

namespace ortalvin::test {
namespace {

// Enough for the distance to a halfway point down to 2^-120 of a unit in the
// last place, far below any this search meets.
constexpr mpfr_prec_t measuring = 192;

class Number {
  public:
    explicit Number(mpfr_prec_t precision) { mpfr_init2(value_, precision); }
    ~Number() { mpfr_clear(value_); }
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;

    mpfr_ptr operator*() { return value_; }

  private:
    mpfr_t value_;
};

// The x87's fields of a nonzero value held with 64 bits.
void fieldsOf(mpfr_srcptr value, std::uint16_t& signAndExponent, std::uint64_t& significand) {
    const mpfr_exp_t exponent = mpfr_get_exp(value); // value = 0.1… · 2^exponent
    signAndExponent =
        static_cast<std::uint16_t>((mpfr_signbit(value) ? 0x8000 : 0) | (exponent - 1 + 16383));
    Number scaled(64);
    mpfr_abs(*scaled, value, MPFR_RNDN);
    mpfr_mul_2si(*scaled, *scaled, 64 - exponent, MPFR_RNDN);
    significand = mpfr_get_uj(*scaled, MPFR_RNDN);
}

// Holds the argument nearest a halfway point of those it has been shown.
class Nearest {
  public:
    Nearest() : best_(64), bestDistance_(measuring), distance_(measuring), power_(measuring) {}

    void consider(mpfr_srcptr x) {
        distanceToHalfway(x);
        if (!found_ || mpfr_less_p(*distance_, *bestDistance_)) {
            found_ = true;
            mpfr_set(*best_, x, MPFR_RNDN);
            mpfr_set(*bestDistance_, *distance_, MPFR_RNDN);
        }
    }

    HardArgument argument() {
        HardArgument found{};
        fieldsOf(*best_, found.signAndExponent, found.significand);
        Number result(64);
        mpfr_exp(*result, *best_, MPFR_RNDN);
        fieldsOf(*result, found.resultSignAndExponent, found.resultSignificand);
        mpfr_log2(*distance_, *bestDistance_, MPFR_RNDN);
        found.log2Distance = mpfr_get_d(*distance_, MPFR_RNDN);
        return found;
    }

  private:
    // |e^x · 2^(64 − E) mod 1 − 1/2|, where 2^(E−1) ≤ e^x < 2^E: in units of
    // the last place of a 64-bit significand, how far e^x lies from the
    // nearest point halfway between two of them.
    void distanceToHalfway(mpfr_srcptr x) {
        mpfr_exp(*power_, x, MPFR_RNDN);
        mpfr_mul_2si(*power_, *power_, 64 - mpfr_get_exp(*power_), MPFR_RNDN);
        mpfr_frac(*distance_, *power_, MPFR_RNDN);
        mpfr_sub_d(*distance_, *distance_, 0.5, MPFR_RNDN);
        mpfr_abs(*distance_, *distance_, MPFR_RNDN);
    }

    bool found_ = false;
    Number best_;
    Number bestDistance_;
    Number distance_;
    Number power_;
};

} // namespace

std::uint64_t nearOneSeed(int exponent, bool negative) {
    return static_cast<std::uint64_t>(-exponent) * 2 + (negative ? 1 : 0);
}

HardArgument nearestHalfwayInPlotBlock(std::uint64_t block) {
    std::mt19937_64 draws(block);
    Nearest nearest;
    Number x(64);
    for (int i = 0; i < drawsPerBlock; ++i) {
        mpfr_set_uj(*x, draws(), MPFR_RNDN);
        mpfr_mul_ui(*x, *x, 600, MPFR_RNDN);
        mpfr_div_2ui(*x, *x, 64, MPFR_RNDN);
        mpfr_neg(*x, *x, MPFR_RNDN);
        if (!mpfr_zero_p(*x)) {
            nearest.consider(*x);
        }
    }
    return nearest.argument();
}

// For x > 0, e^x lies in [1, 2), where a last place is 2^-63; for x < 0 in
// [1/2, 1), where it is 2^-64. The k-th halfway point away from 1 is
// 1 ± (k + 1/2) · that place, and its x is log1p(±(k + 1/2) · place). The k
// of consecutive points give x whose rounding to 64 bits varies slowly, so
// they are drawn over the first half of the points past e^(±2^exponent).
HardArgument nearestHalfwayNearOne(int exponent, bool negative, int tries) {
    constexpr mpfr_prec_t exact = 256;
    const long placeExponent = negative ? -64 : -63;
    const int sign = negative ? -1 : 1;
    Number start(exact);
    mpfr_set_si_2exp(*start, sign, exponent, MPFR_RNDN);
    mpfr_expm1(*start, *start, MPFR_RNDN);
    mpfr_abs(*start, *start, MPFR_RNDN);
    mpfr_mul_2si(*start, *start, -placeExponent, MPFR_RNDN);
    mpfr_ceil(*start, *start);
    std::mt19937_64 draws(nearOneSeed(exponent, negative));
    const long spread = 65 + placeExponent - exponent;
    Nearest nearest;
    Number halfway(exact);
    Number x(64);
    for (int i = 0; i < tries; ++i) {
        mpfr_set_uj(*halfway, draws() >> spread, MPFR_RNDN);
        mpfr_add(*halfway, *halfway, *start, MPFR_RNDN);
        mpfr_add_d(*halfway, *halfway, 0.5, MPFR_RNDN);
        mpfr_mul_2si(*halfway, *halfway, placeExponent, MPFR_RNDN);
        mpfr_mul_si(*halfway, *halfway, sign, MPFR_RNDN);
        mpfr_log1p(*halfway, *halfway, MPFR_RNDN);
        mpfr_set(*x, *halfway, MPFR_RNDN);
        nearest.consider(*x);
    }
    return nearest.argument();
}

std::vector<SearchedRow> searchedRows(int blocks) {
    std::vector<SearchedRow> rows;
    for (int block = 0; block < blocks; ++block) {
        rows.push_back({"plotHalfwayInBlock" + std::to_string(block),
                        nearestHalfwayInPlotBlock(static_cast<std::uint64_t>(block))});
    }
    for (const int exponent : nearOneExponents) {
        for (const bool negative : {false, true}) {
            rows.push_back({(negative ? "nearOneHalfwayNegative" : "nearOneHalfwayPositive") +
                                std::to_string(-exponent),
                            nearestHalfwayNearOne(exponent, negative, nearOneTries)});
        }
    }
    return rows;
}

std::string tableRow(const SearchedRow& row) {
    char text[160];
    const HardArgument& found = row.argument;
    std::snprintf(text, sizeof text,
                  "{\"%s\", 0x%04" PRIx16 ", 0x%016" PRIx64 ", 0x%04" PRIx16 ", 0x%016" PRIx64 "},",
                  row.name.c_str(), found.signAndExponent, found.significand,
                  found.resultSignAndExponent, found.resultSignificand);
    return text;
}

} // namespace ortalvin::test
