#include "plot/ExpiryModel.h"

#include "arithmetic/Extended.h"
#include "arithmetic/ExtendedPrecision.h"
#include "plot/FloatingPoint.h"
#include "surface/Error.h"

#include <string>

namespace ortalvin {

inline namespace ORTALVIN_EXTENDED_NAMESPACE {

// Every expression below is evaluated in Extended and rounded to double
// exactly where the result is held; the order of operations is part of the
// result, as it decides the last pixel in rare cases. τ_i reaches up to
// 58τ/30, so a τ near the top of the double range overflows where it is held.

namespace {

ExpiryComponent uniformComponent(std::int32_t i, double expiryTime) {
    const double expiry = roundedToDoubleOrOverflow(Extended(i) * expiryTime / componentCount);
    const double weight = roundedToDouble(Extended(1) / componentCount);
    return {expiry, weight};
}

ExpiryComponent linearComponent(std::int32_t i, double expiryTime) {
    const double expiry = roundedToDoubleOrOverflow(Extended(2 * i) * expiryTime / componentCount);
    const double weight =
        roundedToDouble((Extended(1) - Extended(i) / componentCount) * 2 / componentCount);
    return {expiry, weight};
}

ExpiryComponent quarterCircleComponent(std::int32_t i, double expiryTime) {
    const double expiry =
        roundedToDoubleOrOverflow(Extended(4 * i) * expiryTime / (componentCount * extendedPi));
    const Extended q = extendedPi * expiry / (4 * Extended(expiryTime));
    const double oneMinusQSquared = roundedToDouble(Extended(1) - q * q);
    // A subnormal τ rounds τ_i so coarsely that q can pass 1, and a negative
    // number has no square root.
    if (oneMinusQSquared < 0) [[unlikely]] {
        throw Error(invalidOperationMessage);
    }
    const double weight =
        roundedToDouble(sqrt(Extended(oneMinusQSquared)) * 4 / (componentCount * extendedPi));
    return {expiry, weight};
}

[[noreturn]] void refuseItemIndex(std::int32_t itemIndex) {
    throw Error("List index out of bounds (" + std::to_string(itemIndex) + ")");
}

} // namespace

ExpiryModel expiryModelAt(std::int32_t itemIndex) {
    if (itemIndex < static_cast<std::int32_t>(ExpiryModel::Calibrate) ||
        itemIndex > static_cast<std::int32_t>(ExpiryModel::QuarterCircle)) {
        refuseItemIndex(itemIndex);
    }
    return static_cast<ExpiryModel>(itemIndex);
}

namespace {

double hundredthOf(std::int32_t spinValue) {
    return roundedToDouble(Extended(spinValue) / Extended(100));
}

std::vector<ExpiryComponent> componentsOf(ExpiryModel model, double expiryTime) {
    checkExpiryTime(expiryTime);
    std::vector<ExpiryComponent> components;
    switch (model) {
    case ExpiryModel::Uniform:
        for (std::int32_t i = 1; i <= componentCount; ++i) {
            components.push_back(uniformComponent(i, expiryTime));
        }
        break;
    case ExpiryModel::Linear:
        for (std::int32_t i = 1; i <= componentCount - 1; ++i) {
            components.push_back(linearComponent(i, expiryTime));
        }
        break;
    case ExpiryModel::QuarterCircle:
        for (std::int32_t i = 1; i <= componentCount - 1; ++i) {
            components.push_back(quarterCircleComponent(i, expiryTime));
        }
        break;
    case ExpiryModel::Calibrate:
    case ExpiryModel::Single:
        break;
    }
    return components;
}

double sumAt(const std::vector<ExpiryComponent>& components, double t) {
    double a = 0.0;
    for (const ExpiryComponent& component : components) {
        // τ_i of a subnormal τ can round to zero.
        checkDivisor(t, component.expiry);
        // Before the start (t < 0) the exponentials grow past any double.
        a = roundedToDoubleOrOverflow(a + (Extended(1) - exp(-Extended(t) / component.expiry)) *
                                              component.weight);
    }
    return a;
}

double heightOnCurve(ExpiryModel model, double t, double expiryTime) {
    checkExpiryTime(expiryTime);
    switch (model) {
    case ExpiryModel::Calibrate:
        return t;
    case ExpiryModel::Single:
        return roundedToDoubleOrOverflow(Extended(1) - exp(-Extended(t) / expiryTime));
    case ExpiryModel::Uniform:
    case ExpiryModel::Linear:
    case ExpiryModel::QuarterCircle:
        return sumAt(componentsOf(model, expiryTime), t);
    }
    // Only a cast, never expiryModelAt, makes another value.
    refuseItemIndex(static_cast<std::int32_t>(model));
}

} // namespace

double expiryTimeOf(std::int32_t spinValue) {
    return underExtendedPrecision(hundredthOf, spinValue);
}

std::vector<ExpiryComponent> expiryComponents(ExpiryModel model, double expiryTime) {
    return underExtendedPrecision(componentsOf, model, expiryTime);
}

double componentSum(const std::vector<ExpiryComponent>& components, double t) {
    return underExtendedPrecision(sumAt, components, t);
}

double curveValue(ExpiryModel model, double t, double expiryTime) {
    return underExtendedPrecision(heightOnCurve, model, t, expiryTime);
}

} // namespace ORTALVIN_EXTENDED_NAMESPACE

} // namespace ortalvin
