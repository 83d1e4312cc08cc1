#pragma once
#include <cstdint>
#include <random>

namespace platform {

// Uniform random numbers; seedable so runs and tests repeat.
class Random {
public:
    explicit Random(std::uint64_t seed = std::random_device{}()) : gen_(seed) {}
    void Seed(std::uint64_t seed) { gen_.seed(seed); }
    // [min, max) for integers (min when max <= min), [min, max] for floats.
    int Range(int min, int max) {
        if (max <= min) return min;
        return std::uniform_int_distribution<int>(min, max - 1)(gen_);
    }
    float Range(float min, float max) {
        if (max <= min) return min;
        return std::uniform_real_distribution<float>(min, max)(gen_);
    }
    float Value() { return Range(0.f, 1.f); }

private:
    std::mt19937_64 gen_;
};

}  // namespace platform
