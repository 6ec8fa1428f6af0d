// The analysis block of the record trailer (offsets 258..980), written by
// the recording loader from the rhythm analysis at every opening.
//
//   258  mean heart rate          269  same as 258
//   259  rhythm finding 0/1       270  irregular rhythm 0/1
//   260  waveform finding         271  0
//   261  0 unanalysable, 1 unstable, else ectopy grade + 1
//   262  same as 259              272  any counted beat of class 5
//   263  ectopy grade             273  any counted beat of class 5 or 8
//   264  counted beats of class neither 0 nor 1
//   265  counted beats of class 1 274  pause finding 0/1
//   266  beat count, low 8 bits   275, 276  0
//   267  60000 / shortest qualifying interval, low 8 bits (0: none)
//   268  60000 / longest qualifying interval, low 8 bits (0: none)
//   277  128, unsigned 16-bit
//   279  R-peak positions of slots 0..99, signed 32-bit
//   679  beat classes of slots 0..99
//   779  beat count sign-extended from 8 to 16 bits
//   781  intervals in ms of slots 0..99, signed 16-bit
//
// Counted beats run from the first analysed beat while the index is below
// the beat count taken as a signed 8-bit number, so 0 or 128 and more
// count none. A qualifying interval is non-zero, below 3000 ms, and belongs
// to a counted beat after the first beat past the third second.
#pragma once

#include "analysis/analysis_result.h"
#include "util/bytes.h"

namespace halvaro::records {

void WriteAnalysisBlock(const analysis::AnalysisResult& result, MutableByteSpan trailer);

}  // namespace halvaro::records
