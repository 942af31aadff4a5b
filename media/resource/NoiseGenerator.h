#pragma once
// The two noise pictures the random-number filters sample: 256 x 256 floats
// from a fixed-seed generator, so that every run gets the same pictures.
#include <cstdint>
#include <vector>

namespace Resource::Noise {

constexpr uint32_t size = 256;
constexpr uint32_t texelCount = size * size;
constexpr uint64_t seed = 0xe6664c4f32c445c6ull;

// One step of the shared generator; the new state is also the output.
uint64_t advance(uint64_t& state);

// Every value i / 65535 exactly once, shuffled.
std::vector<float> permutation();
// Smoothed random values spread over [-0.5, 0.5] exactly.
std::vector<float> smooth();

}  // namespace Resource::Noise
