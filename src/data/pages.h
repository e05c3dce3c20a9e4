// The five built-in page pictures, embedded by the build from src/data/pages.bin.
#pragma once

#include "shapes/buffers.h"

namespace glasspane {

PagePictures builtInPages();

}  // namespace glasspane
