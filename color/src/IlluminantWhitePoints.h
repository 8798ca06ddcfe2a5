#pragma once
// White points (X, Y, Z with Y = 1) of the 16 illuminant/observer pairs, one row per
// IlluminantType, one table per ObserverType. Values as the instrument's colorimetry defines
// them (D65/2 degree from chromaticity 0.31271, 0.32902), not rounded to the textbook ones.

namespace huemetry {
namespace white_points {

constexpr int kIlluminantCount = 8;
constexpr int kObserverCount = 2;

constexpr double kWhite[kObserverCount][kIlluminantCount][3] = {
    // 2 degree
    {{1.09846607, 1.0, 0.3558228},    // A
     {0.9807, 1.0, 1.1822},           // C
     {0.96421199, 1.0, 0.82518828},   // D50
     {0.95679705, 1.0, 0.92148059},   // D55
     {0.95042855, 1.0, 1.08890037},   // D65
     {0.99186927, 1.0, 0.67394434},   // F2
     {0.95039188, 1.0, 1.08745975},   // F7
     {1.00963095, 1.0, 0.64352233}},  // F11
    // 10 degree
    {{1.1114, 1.0, 0.352},    // A
     {0.9729, 1.0, 1.1614},   // C
     {0.9672, 1.0, 0.8143},   // D50
     {0.958, 1.0, 0.9093},    // D55
     {0.9481, 1.0, 1.0732},   // D65
     {1.0328, 1.0, 0.6903},   // F2
     {0.9579, 1.0, 1.0769},   // F7
     {1.0386, 1.0, 0.6561}},  // F11
};

}  // namespace white_points
}  // namespace huemetry
