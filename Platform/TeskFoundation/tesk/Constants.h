#pragma once

namespace tesk::Constants {
// Largest model dimension in millimetres; chosen to be exact as a float too.
inline constexpr double MAX_MODEL_SIZE = 1.0e9;
}  // namespace tesk::Constants
