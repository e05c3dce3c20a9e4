// The five built-in page pictures, embedded by the build from src/data/pages.bin.
#pragma once

#include "relief/page_relief.h"

namespace glasspane {

PagePictures builtInPages();

}  // namespace glasspane
