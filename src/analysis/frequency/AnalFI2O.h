// Input-to-output analysis: a sine on the line, measured on the line (phase 1), the bulk input
// capacitor and a chosen output.
//   1 "Input Filter Gain" |V_in|/|V_line|    2 its phase
//   3 "Input to Output Gain" |V_out|/|V_in|  4 its phase
//   5 "Line to Output Gain" |V_out|/|V_line| 6 its phase
// On a DC line (or an AC line without a rectifier) the sine is added to the line's voltage and
// V_line is that voltage; the window is whole sine periods spanning 100 switching periods.
// A sine added to a rectified AC line reaches the bulk with the line's polarity: over whole
// line periods its own frequency cancels there, and what the windows would find at it is the
// ripple. There the sine rides on the line's peak magnitude instead (the line's amplitude is
// modulated, which reaches the rectified side with one sign) and V_line is that magnitude. Each
// window then holds whole line periods and whole sine periods, the line moved by up to 10 % so
// that the sine falls on no harmonic of the line (its ripple's included), and the ripple and
// the sidebands the rectifier folds about the sine integrate out of the sums.
#pragma once

#include <cstdint>

int32_t RunLineToOutputAnalysis();
