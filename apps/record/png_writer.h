// PNG stills through libpng: no time stamp or other varying chunk, so the same picture gives
// the same bytes.
#pragma once

#include <string>

#include "platform/pc/emulated_pc.h"
#include "platform/pc/look.h"

namespace glasspane::record {

// The picture as an 8-bit indexed PNG with the DAC's 256 colours, exact. Throws RecordError.
void writeIndexedPng(const std::string& path, const pc::Picture& picture);
// An RGB image (the blend look). Throws RecordError.
void writeRgbPng(const std::string& path, const pc::RgbImage& image);

}  // namespace glasspane::record
