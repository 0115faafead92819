// What a section variant runs where its number alone says so, stated once: the models that
// build the variant read it, and so does the fill that writes the input records from it.
#pragma once

#include <cstdint>

// The line rectifier diodes D0..D7 that each model case stamps (bit n: diode n): 0 none;
// 1-3 half wave on one to three phases D0, D4, D6; 4 the bridge D0-D3; 5 the doubler D0, D1;
// 6, 7 on two phases D0, D1, D4, D5; 8, 9 on three phases D0, D1, D4-D7 (AnalMLrc.h).
inline constexpr uint32_t kLineCaseDiodes[] = {0x00, 0x01, 0x11, 0x51, 0x0F, 0x03, 0x33, 0x33, 0xF3, 0xF3};
inline constexpr int32_t kLineCaseCount = int32_t(sizeof kLineCaseDiodes / sizeof kLineCaseDiodes[0]);
// 0 for a case outside 0..9.
inline constexpr uint32_t LineCaseDiodes(int32_t rectifierCase) {
    return rectifierCase >= 0 && rectifierCase < kLineCaseCount ? kLineCaseDiodes[rectifierCase] : 0u;
}

// The control modes (ControlInputRec::controlMode) that sense a current, peak (0), hysteretic
// (3) and average (4) current control: the feedback current source VIS and the current-loop
// injection UI take part. Feed forward ramps on the bulk, voltage mode senses nothing.
inline constexpr bool ControlModeSensesCurrent(int32_t mode) { return mode == 0 || mode == 3 || mode == 4; }
