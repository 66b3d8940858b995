#pragma once
// A JPEG file read through from start to end without decoding its pixels: the headers, the
// structure of the segments, and the Huffman-coded data of every scan. For a decoder that
// conceals damage (the Windows one fills in whatever it cannot read), this is how damage is
// seen before it decodes. Neither toolkit nor codec is involved, so it runs everywhere alike.

#include "picture/JPEGDecoder.h"

#include <cstdint>
#include <span>
#include <string>

// Reads the size and colour model from the headers before the first scan. Returns false,
// with problem set to a short English phrase, when they are not those of a picture with 8-bit
// samples in baseline, extended or progressive Huffman coding.
bool ReadJpegFrameHeader(std::span<const std::uint8_t> data, TJpegHeader& header, std::string& problem);

// Checks the whole file: every segment in bounds, only the markers allowed where they appear,
// at most MaxJpegScans scans, the end marker as the last two bytes, and in every scan each
// block of every component decodable with the Huffman tables in force, restart markers in
// order after each restart interval, nothing left over at the end of an interval or a scan.
// Progressive scans are followed with their own rules (DC and AC scans, first and refining
// passes, runs of empty blocks), including the order in which they refine each coefficient.
// Runs in time linear in the data (plus one pass over the blocks for each progressive
// refinement scan) and in memory proportional to the number of blocks of a progressive
// picture. Returns false with problem set as ReadJpegFrameHeader does; header is set on
// success.
bool CheckJpegFile(std::span<const std::uint8_t> data, TJpegHeader& header, std::string& problem);
